#pragma once
// Text labels. `Text` is the plain label, `RichText` the label whose string may carry markup;
// they are two unrelated component types over one shared base, so looking up the plain labels
// of a subtree never returns rich-text ones (the registry keeps them in separate maps).
#include <span>
#include <string>

#include "engine/ui/graphic.h"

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

// The fields both label types carry; not a component by itself.
class Label : public Graphic {
 public:
  std::string text;
  float fontSize = 48;  // canvas units
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool bold = false;
  // A thin dark outline that keeps white text readable over the board.
  bool outline = false;
  // One line, shrunk below fontSize where it would not fit the rect's width (counters, titles).
  bool bestFit = false;

 protected:
  void ReflectLabel(FieldVisitor& v);
};

class Text : public ComponentT<Text, Label> {
 public:
  static constexpr const char* kTypeName = "Text";
  void Reflect(FieldVisitor& v) override { ReflectLabel(v); }
};

class RichText : public ComponentT<RichText, Label> {
 public:
  static constexpr const char* kTypeName = "RichText";
  void Reflect(FieldVisitor& v) override { ReflectLabel(v); }
};

}  // namespace rp
