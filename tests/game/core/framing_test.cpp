// Every level of the pack must show whole on the screens the game runs on, between the top bar
// and the bottom buttons of the canvas.
#include <gtest/gtest.h>

#include "game/motion/node_extension.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

namespace NE = NodeExtension;
using testing::GameHarness;
using testing::HarnessOptions;

TEST(Framing, EveryLevelOfThePackFitsPortraitAndWideScreens) {
  struct Screen {
    const char* name;
    glm::vec2 size;
  };
  for (Screen screen : {Screen{"9:16", {540, 960}}, Screen{"9:19.5", {540, 1170}}, Screen{"9:21", {540, 1260}},
                        Screen{"16:9", {1280, 720}}}) {
    HarnessOptions o;
    o.screen = screen.size;
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    Game& g = h.game();
    // The canvas keeps its 1080-unit width or its 1920-unit height, whichever is smaller on
    // screen; the top bar takes its top 240 units and the buttons its bottom 330.
    float unit = std::min(screen.size.x / 1080.0f, screen.size.y / 1920.0f);
    float bottom = 330 * unit, top = screen.size.y - 240 * unit;
    for (int level = 1; level <= g.Levels().levelCount; ++level) {
      Util::Int("level", level);
      g.StartLevel();
      for (auto& p : Post::pool) {
        rp::Node* go = p->go.get();
        glm::vec3 lo = NE::Bottom(go) - glm::vec3(0.0f, 0.06f, 0.0f), hi = NE::Top(go);
        // A hoop reaches 0.6 to either side of the post; the floor sits just below it.
        for (glm::vec3 corner : {lo + glm::vec3(-0.7f, 0, 0), lo + glm::vec3(0.7f, 0, 0), hi + glm::vec3(-0.6f, 0, 0), hi + glm::vec3(0.6f, 0, 0)}) {
          glm::vec3 s = g.MainCamera()->WorldToScreenPoint(corner);
          ASSERT_GE(s.x, 0) << screen.name << " level " << level;
          ASSERT_LE(s.x, screen.size.x) << screen.name << " level " << level;
          ASSERT_GE(s.y, bottom) << screen.name << " level " << level;
          ASSERT_LE(s.y, top) << screen.name << " level " << level;
        }
      }
    }
  }
}

}  // namespace
}  // namespace game
