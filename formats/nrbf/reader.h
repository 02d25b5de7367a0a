#pragma once
// Reads one binary object stream (the .NET serializer's format) into an object graph. The bytes
// are untrusted: every malformed stream becomes an error value, never a crash or a huge allocation.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/nrbf/graph.h"
#include "engine/core/result.h"

namespace rp::nrbf {

// Records written without member types leave primitives untagged, and only the type itself says
// how to read them, as the real deserializer learns from the assembly. Name such members here.
struct KnownMember {
  std::string_view className;  // without namespace
  std::string_view memberName;
  PrimitiveType type;
};

Result<Graph> ReadGraph(std::span<const uint8_t> bytes, std::span<const KnownMember> known = {});

// Working memory of a read, kept between reads by callers that read many streams.
struct ReadBuffers {
  std::vector<std::pair<int32_t, size_t>> references;
  std::vector<Value> scratch;
  std::vector<ClassInfo> spareClasses;
};

// The same read into a graph whose memory is reused; false with the message on a malformed stream.
bool ReadGraphInto(std::span<const uint8_t> bytes, std::span<const KnownMember> known, Graph& graph,
                   ReadBuffers& buffers, std::string& error);

}  // namespace rp::nrbf
