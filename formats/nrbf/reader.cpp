// The frame of a stream: its header, then (records.cpp) the records of its top level up to the
// message end, then the check that every reference found its object.
#include "formats/nrbf/reader.h"

#include <new>
#include <string>

#include "formats/nrbf/reader_internal.h"

namespace rp::nrbf {

const char* PrimitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
  }
  // Reached only by a value that is none of the listed enumerators, which a cast from a raw byte
  // could produce.
  return "unknown";
}

namespace internal {

bool Reader::Run(std::string& error) {
  // Moves the last read's classes to the spare list before the graph is cleared, so their memory
  // can serve this read.
  for (auto& info : graph_.classes) spareClasses_.push_back(std::move(info));
  graph_.Clear();
  // A read that failed midway leaves entries behind. Stale references would be checked against
  // this stream's objects and refuse a good file.
  references_.clear();
  scratch_.clear();
  plans_.clear();
  codes_.clear();
  graph_.byId.Reserve(bytes_.size() + 1024);
  // Sized for a level file, where most records are small objects; they grow past it if needed.
  graph_.objects.reserve(bytes_.size() / 16);
  // Every reserve follows the bytes really present, not a count the stream claims: 6,400 bytes
  // give 400 objects, 800 values and 200 references.
  graph_.values.reserve(bytes_.size() / 8);
  graph_.arrays.reserve(bytes_.size() / 64);
  graph_.lengths.reserve(bytes_.size() / 64);
  references_.reserve(bytes_.size() / 32);
  // The order matters: a reference may come before its object, so references can be checked only
  // once the top level has been read to its end.
  if (ReadHeader() && ReadTopLevel() && CheckReferences()) return true;
  // The parameter hides the method of the same name, hence `this->`.
  error = this->error();
  return false;
}

bool Reader::ReadHeader() {
  uint8_t type = 0;
  if (!U8(type, "header record")) return false;
  if (type != kHeader)
    return Failf("stream does not start with a header record (found record type ", type, ")");
  int32_t headerId = 0, major = 0, minor = 0;
  // Only the root id is kept, for CheckReferences; the header id is read just to move past it.
  if (!I32(graph_.rootId, "root id") || !I32(headerId, "header id") || !I32(major, "major version") ||
      !I32(minor, "minor version"))
    return false;
  if (major != 1 || minor != 0)
    return Failf("unsupported stream version ", major, ".", minor);
  return true;
}

bool Reader::CheckReferences() {
  // `at` is the offset of the reference's record type byte, kept so the message can point to it.
  for (auto [id, at] : references_)
    if (!graph_.Find(id))
      return Failf("reference at offset ", at, " to missing object ", id);
  // The header names the root without a reference record, so the loop above does not cover it.
  if (!graph_.Find(graph_.rootId)) return Failf("root object ", graph_.rootId, " is not in the stream");
  return true;
}

}  // namespace internal

bool ReadGraphInto(std::span<const uint8_t> bytes, std::span<const KnownMember> known, Graph& graph,
                   ReadBuffers& buffers, std::string& error) {
  try {
    // The reader is a temporary that works in the caller's graph and buffers. After a failure the
    // graph may hold a partial read, which the next Run clears.
    return internal::Reader(bytes, known, graph, buffers).Run(error);
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading the stream";
    return false;
  }
}

Result<Graph> ReadGraph(std::span<const uint8_t> bytes, std::span<const KnownMember> known) {
  Graph graph;
  ReadBuffers buffers;
  std::string error;
  if (!ReadGraphInto(bytes, known, graph, buffers, error)) return Error{error};
  return graph;
}

}  // namespace rp::nrbf
