#pragma once
// Holds ReadLevel, with its direct path, to the general reader through the object graph.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "formats/nrbf/level.h"
#include "formats/nrbf/level_fast.h"

namespace rp::testing {

// Success when ReadLevel gives the general reader's level or its exact message, and the direct
// path, where it answers, gives that same level. `direct` tells whether the direct path answered.
inline ::testing::AssertionResult SameAsGeneralReader(std::span<const uint8_t> bytes, bool* direct = nullptr) {
  nrbf::LevelBuffers buffers;
  auto general = nrbf::ReadLevelThroughGraph(bytes, buffers);
  auto level = nrbf::ReadLevel(bytes);
  nrbf::Level fast;
  bool took = nrbf::ReadLevelFast(bytes, fast);
  if (direct) *direct = took;
  if (took && !general.Ok())
    return ::testing::AssertionFailure() << "direct path read a level the general reader refuses: " << general.Message();
  if (took && !(fast == general.Value()))
    return ::testing::AssertionFailure() << "direct path read a different level";
  if (level.Ok() != general.Ok())
    return ::testing::AssertionFailure() << "ReadLevel " << (level.Ok() ? "read a level" : "refused: " + level.Message())
                                         << ", the general reader " << (general.Ok() ? "read one" : "refused: " + general.Message());
  if (level.Ok() && !(level.Value() == general.Value()))
    return ::testing::AssertionFailure() << "ReadLevel read a different level";
  if (!level.Ok() && level.Message() != general.Message())
    return ::testing::AssertionFailure() << "message \"" << level.Message() << "\", the general reader's \"" << general.Message() << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace rp::testing
