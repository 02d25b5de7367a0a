#pragma once
// Where a block of text sits inside its rect. Labels carry it and text layout obeys it, so it
// lives below both.
#include <span>

#include "engine/core/reflect.h"

namespace rp {

enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// The scene file's names for the alignments.
inline std::span<const EnumName> EnumNames(TextAlignment) {
  static constexpr EnumName names[] = {{static_cast<int>(TextAlignment::UpperLeft), "upperLeft"},
                                       {static_cast<int>(TextAlignment::UpperCenter), "upperCenter"},
                                       {static_cast<int>(TextAlignment::UpperRight), "upperRight"},
                                       {static_cast<int>(TextAlignment::MiddleLeft), "middleLeft"},
                                       {static_cast<int>(TextAlignment::MiddleCenter), "middleCenter"},
                                       {static_cast<int>(TextAlignment::MiddleRight), "middleRight"},
                                       {static_cast<int>(TextAlignment::LowerLeft), "lowerLeft"},
                                       {static_cast<int>(TextAlignment::LowerCenter), "lowerCenter"},
                                       {static_cast<int>(TextAlignment::LowerRight), "lowerRight"}};
  return names;
}

}  // namespace rp
