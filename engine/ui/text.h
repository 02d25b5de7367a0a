#pragma once
// Text labels. `Text` is the plain label, `RichText` the label whose string may carry markup;
// they are two unrelated component types over one shared base, so looking up the plain labels
// of a subtree never returns rich-text ones (the registry keeps them in separate maps).
#include <string>

#include "engine/core/text_alignment.h"
#include "engine/ui/graphic.h"

namespace rp {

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
