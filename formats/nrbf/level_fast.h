#pragma once
// A direct read, with no graph, of the stream shapes the reference serializer gives a level: with
// member types or without, vials with equal contents as one array, types bound to another
// library and namespace.
#include <cstdint>
#include <span>

#include "formats/nrbf/level.h"

namespace rp::nrbf {

// True with the level when the bytes are exactly that shape and hold a valid level; false on
// anything else, valid or not, which the general reader then reads or refuses with its message.
// A true answer always equals what the general reader gives for the same bytes; after a false
// one, `level` may hold a partial read and is to be discarded.
bool ReadLevelFast(std::span<const uint8_t> bytes, Level& level);

}  // namespace rp::nrbf
