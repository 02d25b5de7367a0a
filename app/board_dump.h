#pragma once
// Lines of text about what the window shows, for tools and tests that drive the player from
// outside (real mouse clicks, screenshots). Screen points are pixels, origin bottom left.
//   level N                     a level was set up; its posts follow
//   post I X Y TX TY            where a tap picks post I, and a point on the front of its top
//   board LINE                  the posts' hoops, bottom first, each time they change
//   page KEY shown|hidden       a page came into view or left it
//   button NAME shown|hidden    the same for buttons
// and, when asked for the final picture:
//   hoop I X Y R G B            a point on the front of hoop I and its colour (0..1)
//   stackbox I X0 Y0 X1 Y1      the screen box of the hoops on post I
//   liftbox I X0 Y0 X1 Y1       the screen box of post I's top hoop, were it lifted
//   button NAME X Y             the centre of a shown button
//   image SPRITE X0 Y0 X1 Y1 PAGE  a shown picture's screen box and its page
//   text X0 Y0 X1 Y1 STRING     a shown label's screen box and string
//   ink X0 Y0 X1 Y1 PX WANT R G B OUTLINE PAGE<tab>BUTTON<tab>STRING
//                               where a shown label's letters fall (outline included), the pixel
//                               size they are drawn at and the size asked for (before shrinking to
//                               fit), their colour, whether outlined, the page (key, or "-") and
//                               button ("-" for none) they stand on
//   buttonbox X0 Y0 X1 Y1 A PAGE<tab>NAME   a shown button's screen box and its picture's opacity
//   top PAGE                    the shown page drawn over every other
#include <iosfwd>
#include <map>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/node.h"

namespace rp {
class FontAtlas;
class Runtime;
}

namespace app {

class BoardDump {
 public:
  // Without a font the letters' own boxes are left out.
  BoardDump(rp::Runtime& runtime, std::ostream& out, const rp::FontAtlas* font = nullptr);
  // After each frame: reports what changed.
  void Frame();
  // The board and the shown UI as they are now.
  void Final();

 private:
  rp::Runtime& rt_;
  std::ostream& out_;
  const rp::FontAtlas* font_;
  // The first post's node of the board last reported; a handle, so a new board whose post
  // happens to reuse the old one's memory still counts as new.
  rp::Handle<rp::Node> firstPost_;
  std::string board_;
  std::map<std::string, bool> pages_;
  std::map<std::string, bool> buttons_;
};

}  // namespace app
