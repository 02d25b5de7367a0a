#pragma once
// Reads one binary object stream (the .NET serializer's format) into an object graph. The bytes
// are untrusted: every malformed stream becomes an error value, never a crash or a huge allocation.
#include <cstdint>
#include <span>

#include "formats/nrbf/graph.h"
#include "formats/nrbf/result.h"

namespace rp::nrbf {

// Records written without member types leave primitives untagged, and only the type itself says
// how to read them, as the real deserializer learns from the assembly. Name such members here.
struct KnownMember {
  std::string_view className;  // without namespace
  std::string_view memberName;
  PrimitiveType type;
};

Result<Graph> ReadGraph(std::span<const uint8_t> bytes, std::span<const KnownMember> known = {});

}  // namespace rp::nrbf
