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
  // Per class of the graph, how its members are read, worked out once from the class record:
  // memberCodes[firstCode + i] is member i's primitive type, or 0 where a record holds it.
  struct ClassPlan {
    uint32_t members = 0;
    uint32_t firstCode = 0;
    // Bytes of the members when every one is a primitive of fixed size, else 0 (not fixed).
    uint32_t fixedBytes = 0;
    // The type of every member when they are all of one fixed-size type, else Null.
    PrimitiveType uniform = PrimitiveType::Null;
  };
  std::vector<ClassPlan> plans;
  std::vector<uint8_t> memberCodes;
};

// The same read into a graph whose memory is reused; false with the message on a malformed stream.
bool ReadGraphInto(std::span<const uint8_t> bytes, std::span<const KnownMember> known, Graph& graph,
                   ReadBuffers& buffers, std::string& error);

}  // namespace rp::nrbf
