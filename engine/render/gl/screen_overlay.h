#pragma once
// Things drawn above everything else in screen pixels (origin bottom left), such as the
// full-screen ad: rectangles (plain or with a sprite) and text, in list order.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/text.h"

namespace rp::gl {

struct OverlayItem {
  glm::vec2 min{0}, max{0};
  Color color{1};
  std::string sprite;  // empty: a plain rectangle; unused for text
  std::string text;    // non-empty: a text item laid out inside min..max
  float fontSize = 32; // pixels
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool outline = false;
};

struct ScreenOverlay {
  std::vector<OverlayItem> items;
  // Covers the game: every press goes to the overlay and none to the game.
  bool modal = false;
  bool empty() const { return items.empty(); }
};

}  // namespace rp::gl
