// Every level of the pack must show whole on the screens the game runs on, between the top bar
// and the bottom buttons of the canvas.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "game/core/board_camera.h"
#include "game/motion/node_extension.h"
#include "game/run/level_run.h"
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
    for (int level = 1; level <= g.Levels().levelCount(); ++level) {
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


// A hoop's outline on the screen: the convex hull of its two rims, seen through the camera.
std::vector<glm::vec2> Outline(const rp::Camera& cam, const rp::Bounds& b) {
  std::vector<glm::vec2> pts;
  for (float y : {-b.extents.y, b.extents.y})
    for (int k = 0; k < 48; ++k) {
      float t = float(k) * 6.2831853f / 48;
      pts.emplace_back(cam.WorldToScreenPoint(b.center + glm::vec3(b.extents.x * std::cos(t), y, b.extents.z * std::sin(t))));
    }
  std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 c) { return a.x < c.x || (a.x == c.x && a.y < c.y); });
  auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 c) { return (a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x); };
  std::vector<glm::vec2> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  hull.resize(k - 1);
  return hull;
}

// How deep the point lies inside the convex outline (counter-clockwise), in pixels; negative outside.
float Depth(const std::vector<glm::vec2>& hull, glm::vec2 p) {
  float depth = 1e9f;
  for (size_t i = 0; i < hull.size(); ++i) {
    glm::vec2 a = hull[i], c = hull[(i + 1) % hull.size()], e = c - a;
    depth = std::min(depth, (e.x * (p.y - a.y) - e.y * (p.x - a.x)) / glm::length(e));
  }
  return depth;
}

// The six shapes of the fitted-screen tests, every level of the pack: a hoop lifted off any post
// shows whole in the window and is drawn over no hoop of another post (outlines that touch, as the
// board's own neighbours nearly do, may meet by a pixel), and no post's column leans on the
// screen from the perspective.
TEST(Framing, ALiftedHoopShowsWholeOverNoOtherStackAndNoColumnLeans) {
  for (glm::vec2 screen : {glm::vec2(360, 960), glm::vec2(432, 960), glm::vec2(540, 960), glm::vec2(1080, 1920), glm::vec2(960, 540),
                           glm::vec2(1080, 608)}) {
    HarnessOptions o;
    o.screen = screen;
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    Game& g = h.game();
    rp::Camera& cam = *g.MainCamera();
    for (int level = 1; level <= g.Levels().levelCount(); ++level) {
      Util::Int("level", level);
      g.StartLevel();
      std::string where = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)) + " level " + std::to_string(level);
      std::vector<std::vector<std::vector<glm::vec2>>> stacks;
      for (auto& p : Post::pool) {
        stacks.emplace_back();
        for (auto& hoop : p->hoops) {
          rp::Bounds b;
          if (BoardCamera::NodeBounds(hoop->go.get(), b)) stacks.back().push_back(Outline(cam, b));
        }
      }
      for (size_t i = 0; i < Post::pool.size(); ++i) {
        const PostRef& p = Post::pool[i];
        rp::Node* post = p->go.get();
        // Upright: the middle of the post's foot and of its top in one screen column.
        glm::vec2 foot = glm::vec2(cam.WorldToScreenPoint(NE::Bottom(post))), top = glm::vec2(cam.WorldToScreenPoint(NE::Top(post)));
        float lean = glm::degrees(std::atan2(std::abs(top.x - foot.x), std::abs(top.y - foot.y)));
        EXPECT_LE(lean, 3.0f) << where << ": post " << i << " leans by " << lean << " degrees";
        if (p->hoops.empty()) continue;
        rp::Node* hoop = p->hoops.back()->go.get();
        rp::Bounds b;
        ASSERT_TRUE(BoardCamera::NodeBounds(hoop, b));
        b.center += LiftTarget(post, hoop) - hoop->position();
        std::vector<glm::vec2> lifted = Outline(cam, b);
        for (glm::vec2 s : lifted)
          EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.x <= screen.x && s.y <= screen.y)
              << where << ": the hoop lifted off post " << i << " leaves the window at " << s.x << "," << s.y;
        glm::vec2 liftLo(1e9f), liftHi(-1e9f);
        for (glm::vec2 s : lifted) liftLo = glm::min(liftLo, s), liftHi = glm::max(liftHi, s);
        float deepest = 0;
        size_t over = 0;
        for (size_t j = 0; j < stacks.size(); ++j) {
          if (j == i) continue;
          for (const auto& other : stacks[j]) {
            // Only outlines whose boxes meet can overlap.
            glm::vec2 olo(1e9f), ohi(-1e9f);
            for (glm::vec2 s : other) olo = glm::min(olo, s), ohi = glm::max(ohi, s);
            if (olo.x >= liftHi.x || liftLo.x >= ohi.x || olo.y >= liftHi.y || liftLo.y >= ohi.y) continue;
            for (glm::vec2 s : lifted)
              if (float d = Depth(other, s); d > deepest) deepest = d, over = j;
            for (glm::vec2 s : other)
              if (float d = Depth(lifted, s); d > deepest) deepest = d, over = j;
          }
        }
        EXPECT_LE(deepest, 1.0f) << where << ": the hoop lifted off post " << i << " is drawn over the stack of post " << over << " by "
                                 << deepest << " px";
      }
    }
  }
}

}  // namespace
}  // namespace game
