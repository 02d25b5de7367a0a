#pragma once
// Reads one binary object stream (the .NET serializer's format) into an object graph. The bytes
// are untrusted: every malformed stream becomes an error value, never a crash or a huge allocation.
#include <cstdint>
#include <span>

#include "formats/nrbf/graph.h"
#include "formats/nrbf/result.h"

namespace rp::nrbf {

Result<Graph> ReadGraph(std::span<const uint8_t> bytes);

}  // namespace rp::nrbf
