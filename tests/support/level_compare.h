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
  if (took && !general.ok())
    return ::testing::AssertionFailure() << "direct path read a level the general reader refuses: " << general.error();
  if (took && !(fast == general.value()))
    return ::testing::AssertionFailure() << "direct path read a different level";
  if (level.ok() != general.ok())
    return ::testing::AssertionFailure() << "ReadLevel " << (level.ok() ? "read a level" : "refused: " + level.error())
                                         << ", the general reader " << (general.ok() ? "read one" : "refused: " + general.error());
  if (level.ok() && !(level.value() == general.value()))
    return ::testing::AssertionFailure() << "ReadLevel read a different level";
  if (!level.ok() && level.error() != general.error())
    return ::testing::AssertionFailure() << "message \"" << level.error() << "\", the general reader's \"" << general.error() << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace rp::testing
