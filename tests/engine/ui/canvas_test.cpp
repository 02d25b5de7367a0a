/*
 * Checks that canvas layout puts UI rects on the right pixels, and that points convert correctly
 * between screen, canvas and world. Each test builds a UiScene of a given pixel size, adds rects,
 * runs Frame() to lay them out, then compares positions projected through the camera with boxes
 * worked out by hand. Results are read after Frame(), because sizes, placement and world corners
 * follow from the camera, the screen and the anchors together. Several tests run once orthographic
 * and once perspective and expect the same pixels from both. Pixels and canvas units count upwards
 * from the bottom, and the reference canvas is 1080 by 1920 units.
 */
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/ui/conversions.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "tests/support/ui_scene.h"

namespace rp {
namespace {

using testing::UiScene;

// The screen-space box of a laid-out rect, from its projected world corners.
struct ScreenBox {
  glm::vec2 min, max;
};
ScreenBox Project(const Camera* cam, const UIRect* r) {
  // The box starts inside out, so the first corner sets both ends and a rect far from the origin
  // is not stretched towards zero.
  ScreenBox b{glm::vec2(1e9f), glm::vec2(-1e9f)};
  for (glm::vec3 c : r->WorldCorners()) {
    glm::vec2 s(cam->WorldToScreenPoint(c));
    b.min = glm::min(b.min, s);
    b.max = glm::max(b.max, s);
  }
  return b;
}

// Where the two anchors are equal on an axis, the size is the rect's own extent there. Where they
// differ, the size is added to the span between them, so 0 fills the span and a negative value
// shrinks it. Parents must be added before their children, since a child needs the parent's node.
UIRect* AddRect(UiScene& ui, Node* parent, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
  Node* n = ui.scene.CreateNode("rect", parent);
  auto* r = n->AddComponent<UIRect>();
  r->anchorMin = aMin;
  r->anchorMax = aMax;
  r->pivot = pivot;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return r;
}

TEST(CanvasLayout, AnchoredRectsFollowTheScreenEdgesOnTallAndTallerPhones) {
  struct Screen {
    const char* name;
    glm::vec2 pixels;
    glm::vec2 canvasSize;
  };
  // Half the reference resolution at 9:16, and a 9:21 phone at full width.
  for (Screen screen : {Screen{"9:16", {540, 960}, {1080, 1920}}, Screen{"9:21", {1080, 2520}, {1080, 2520}}}) {
    SCOPED_TRACE(screen.name);
    for (bool ortho : {false, true}) {
      SCOPED_TRACE(ortho ? "orthographic" : "perspective");
      UiScene ui(screen.pixels, ortho);
      // Pixels per canvas unit: 540 / 1080 = 0.5 on the first screen and 1 on the second. Both
      // screens fill the reference width, so one factor serves both axes.
      float W = screen.pixels.x, H = screen.pixels.y, k = W / 1080;
      UIRect* topBar = AddRect(ui, ui.canvasNode, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200});
      UIRect* burger = AddRect(ui, topBar->node(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {30, 0}, {140, 140});
      UIRect* reset = AddRect(ui, ui.canvasNode, {0, 0}, {0, 0}, {0, 0}, {40, 40}, {160, 160});
      UIRect* skip = AddRect(ui, ui.canvasNode, {1, 0}, {1, 0}, {1, 0}, {-40, 40}, {160, 160});
      UIRect* card = AddRect(ui, ui.canvasNode, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {900, 600});
      UIRect* inset = AddRect(ui, card->node(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
      // Stretched over the left half, shrunk by 100 from the pivot side it does not sit on.
      UIRect* column = AddRect(ui, ui.canvasNode, {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {-100, 0});
      ui.Frame();

      EXPECT_NEAR(ui.canvas->size().x, screen.canvasSize.x, 1e-2);
      EXPECT_NEAR(ui.canvas->size().y, screen.canvasSize.y, 1e-2);
      EXPECT_NEAR(ui.canvas->scaleFactor(), k, 1e-5);

      // The wanted boxes scale by k from the edge or centre each rect is anchored to. On the 540
      // by 960 screen the burger's centre is 100 units below the top, so it spans 15 to 85 across
      // and 960 - 85 = 875 to 960 - 15 = 945 up.
      struct Case {
        const char* what;
        UIRect* rect;
        ScreenBox want;
      } cases[] = {
          {"top bar", topBar, {{0, H - 200 * k}, {W, H}}},
          {"burger in the bar", burger, {{30 * k, H - 170 * k}, {170 * k, H - 30 * k}}},
          {"bottom left", reset, {{40 * k, 40 * k}, {200 * k, 200 * k}}},
          {"bottom right", skip, {{W - 200 * k, 40 * k}, {W - 40 * k, 200 * k}}},
          {"centred card", card, {{W / 2 - 450 * k, H / 2 - 200 * k}, {W / 2 + 450 * k, H / 2 + 400 * k}}},
          {"inset in the card", inset, {{W / 2 - 430 * k, H / 2 - 180 * k}, {W / 2 + 430 * k, H / 2 + 380 * k}}},
          {"left column", column, {{0, 0}, {440 * k, H}}},
      };
      for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBox got = Project(ui.camera, c.rect);
        EXPECT_NEAR(got.min.x, c.want.min.x, 0.05);
        EXPECT_NEAR(got.min.y, c.want.min.y, 0.05);
        EXPECT_NEAR(got.max.x, c.want.max.x, 0.05);
        EXPECT_NEAR(got.max.y, c.want.max.y, 0.05);
        EXPECT_GE(got.min.x, -0.05);
        EXPECT_GE(got.min.y, -0.05);
        EXPECT_LE(got.max.x, W + 0.05);
        EXPECT_LE(got.max.y, H + 0.05);
      }
      // Layout keeps the scene's depth of a UI node and the size it was given.
      EXPECT_NEAR(card->rect().size.x, 900, 1e-4);
      // The stretched inset gets the card's 600 less 40, in canvas units whatever the screen's
      // scale.
      EXPECT_NEAR(inset->rect().size.y, 560, 1e-4);
    }
  }
}

// The canvas size is the screen divided by one scale factor, and the mode picks which side gives
// it. At 1536 by 2048 the width asks for 1536 / 1080 = 1.42 and the height for 2048 / 1920 = 1.07.
// Smaller takes 1.07 and yields 1440 by 1920, while Width takes 1.42 and yields 1080 by 1440,
// losing reference height.
TEST(CanvasLayout, MatchModesChooseWhichReferenceSideFillsTheScreen) {
  struct Case {
    CanvasMatch mode;
    glm::vec2 pixels;
    glm::vec2 canvasSize;
  } cases[] = {
      {CanvasMatch::Width, {1080, 2520}, {1080, 2520}},
      {CanvasMatch::Height, {1080, 2520}, {1080 * 1920 / 2520.0f, 1920}},
      {CanvasMatch::Smaller, {1080, 2520}, {1080, 2520}},
      // A wide tablet: the whole reference height still fits, the canvas grows sideways.
      {CanvasMatch::Smaller, {1536, 2048}, {1440, 1920}},
      {CanvasMatch::Width, {1536, 2048}, {1080, 1440}},
      // A phone on its side fits the reference on its side: 1920 by 1080, the wider side growing.
      {CanvasMatch::Smaller, {2532, 1170}, {2532 * 1080 / 1170.0f, 1080}},
      {CanvasMatch::Smaller, {1920, 1080}, {1920, 1080}},
  };
  for (auto& c : cases) {
    UiScene ui(c.pixels);
    // Set in every case, though only the two sideways screens expect the reference turned to 1920
    // by 1080; the upright ones keep 1080 by 1920.
    ui.scene.Service<rp::Screen>().SetTurnsInHand(true);
    ui.canvas->matchMode = c.mode;
    ui.Frame();
    EXPECT_NEAR(ui.canvas->size().x, c.canvasSize.x, 0.01) << int(c.mode) << " " << c.pixels.x;
    EXPECT_NEAR(ui.canvas->size().y, c.canvasSize.y, 0.01) << int(c.mode) << " " << c.pixels.x;
  }
}

// A notch's insets: a page that draws still covers the screen, its contents and the parts that
// draw nothing keep to the safe part.
TEST(CanvasLayout, SafeInsetsKeepContentsClearWhilePagesCoverTheScreen) {
  UiScene ui({1080, 1920});
  // The insets run left, bottom, right, top. At this size a unit is a pixel, so the safe part
  // spans 60 to 1080 - 20 = 1060 across and 100 to 1920 - 140 = 1780 up.
  ui.scene.Service<rp::Screen>().SetSafeInsets({60, 100, 20, 140});
  UIRect* page = AddRect(ui, ui.canvasNode, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // The image is what makes this a page that draws. The area below has the same anchors and size
  // but no image, and so is the one pulled in to the safe part.
  page->node()->AddComponent<Image>();
  // Anchored to the page's top left, yet expected at 60, 1780 and not at 0, 1920: children of a
  // covering page are placed against its safe part, not its full rect.
  UIRect* corner = AddRect(ui, page->node(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100});
  UIRect* bottom = AddRect(ui, page->node(), {1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100});
  UIRect* area = AddRect(ui, ui.canvasNode, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ui.Frame();
  struct Case {
    const char* what;
    UIRect* rect;
    ScreenBox want;
  } cases[] = {
      {"the page", page, {{0, 0}, {1080, 1920}}},
      {"top left in the page", corner, {{60, 1680}, {160, 1780}}},
      {"bottom right in the page", bottom, {{960, 100}, {1060, 200}}},
      {"an area that draws nothing", area, {{60, 100}, {1060, 1780}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenBox got = Project(ui.camera, c.rect);
    EXPECT_NEAR(got.min.x, c.want.min.x, 0.05);
    EXPECT_NEAR(got.min.y, c.want.min.y, 0.05);
    EXPECT_NEAR(got.max.x, c.want.max.x, 0.05);
    EXPECT_NEAR(got.max.y, c.want.max.y, 0.05);
  }
}

TEST(CanvasPlacement, HangsBetweenTheCameraAndTheBoardAndCoversTheView) {
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    UiScene ui({540, 960}, ortho);
    Node* icon = ui.AddImage("icon", nullptr, {300, 700}, {100, 100});
    // A 3D model in a UI cell keeps the placement it was given.
    Node* model = ui.scene.CreateNode("item", icon);
    model->SetLocalPosition({10, -20, -30});
    ui.Frame();
    // The second frame would show a placement that is applied again, or drifts, each time layout
    // runs.
    ui.Frame();
    // Compared exactly, since layout must leave this node's local position untouched, not merely
    // close.
    EXPECT_EQ(model->localPosition(), glm::vec3(10, -20, -30));
    EXPECT_NEAR(glm::distance(model->position(), icon->TransformPoint({10, -20, -30})), 0, 1e-5);
    EXPECT_NEAR(ui.canvasNode->position().z, -8, 1e-5);
    EXPECT_GT(icon->position().z, -10);
    EXPECT_LT(icon->position().z, 0);
    // The canvas corners land on the screen corners.
    glm::vec2 half = ui.canvas->size() * 0.5f;
    // Canvas points count from the centre, so minus and plus half the size, here 540 by 960 units,
    // are the bottom left and top right corners.
    glm::vec2 lo = ui.ScreenOfCanvasPoint(-half), hi = ui.ScreenOfCanvasPoint(half);
    EXPECT_NEAR(lo.x, 0, 1e-2);
    EXPECT_NEAR(lo.y, 0, 1e-2);
    EXPECT_NEAR(hi.x, 540, 1e-2);
    EXPECT_NEAR(hi.y, 960, 1e-2);
    // The icon's world position is where it shows: 300 and 700 canvas units from the centre.
    glm::vec2 s = ui.ScreenOf(icon);
    // The screen's centre plus the icon's offset at half a pixel per unit: 270 + 300 * 0.5 across,
    // and 480 + 700 * 0.5 up.
    EXPECT_NEAR(s.x, 270 + 150, 1e-2);
    EXPECT_NEAR(s.y, 480 + 350, 1e-2);
  }
}

TEST(CanvasPlacement, FollowsAMovedAndTurnedCamera) {
  UiScene ui;
  ui.camera->node()->SetLocalPosition({1, 2, -12});
  ui.camera->node()->SetLocalEulerAngles({15, -20, 5});
  ui.Frame();
  // The canvas hangs 2 world units along the camera's own forward direction, so turning the camera
  // moves it as well as turning it.
  glm::vec3 want = ui.camera->node()->position() + ui.camera->node()->forward() * 2.0f;
  EXPECT_NEAR(glm::distance(ui.canvasNode->position(), want), 0, 1e-4);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 when
  // the two agree.
  EXPECT_NEAR(std::abs(glm::dot(ui.canvasNode->rotation(), ui.camera->node()->rotation())), 1, 1e-5);
  glm::vec2 mid = ui.ScreenOfCanvasPoint({0, 0});
  EXPECT_NEAR(mid.x, 270, 1e-2);
  EXPECT_NEAR(mid.y, 480, 1e-2);
}

TEST(CanvasConversions, ScreenAndCanvasPointsRoundTrip) {
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    UiScene ui({540, 960}, ortho);
    ui.camera->node()->SetLocalEulerAngles({10, 5, 0});
    Node* panel = ui.AddImage("panel", nullptr, {-200, 300}, {400, 400});
    // The scale makes sure local points are taken in the panel's own units, not in canvas units.
    panel->SetLocalScale({1.5f, 1.5f, 1});
    ui.Frame();
    auto* rect = panel->GetComponent<UIRect>();
    // The point at 900 lies well outside the 400 wide panel and must still come back: the
    // conversion meets the rect's plane and does not test whether the point is inside.
    for (glm::vec2 local : {glm::vec2(0, 0), glm::vec2(150, -120), glm::vec2(-199, 199), glm::vec2(900, 40)}) {
      glm::vec3 world = RectLocalPointToWorld(rect, local);
      glm::vec2 screen(ui.camera->WorldToScreenPoint(world));
      auto back = ScreenPointToLocalPointInRectangle(rect, screen, ui.camera);
      ASSERT_TRUE(back.has_value());
      EXPECT_NEAR(back->x, local.x, 1e-2);
      EXPECT_NEAR(back->y, local.y, 1e-2);
    }
    // A board point and the canvas point it maps to show on the same pixel.
    for (glm::vec3 board : {glm::vec3(0, 0, 0), glm::vec3(-2, 3, 0), glm::vec3(1.5f, -4, 0)}) {
      // The canvas hangs nearer the camera than the board, so the two points differ in world space
      // and can only be compared by the pixel they project to.
      auto onCanvas = WorldToCanvas(*ui.canvas, board);
      ASSERT_TRUE(onCanvas.has_value());
      glm::vec2 a = ui.ScreenOfCanvasPoint(*onCanvas);
      glm::vec2 b(ui.camera->WorldToScreenPoint(board));
      EXPECT_NEAR(glm::distance(a, b), 0, 1e-2);
    }
    // A missing camera or a missing rect gives no point instead of a fault.
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rect, {10, 10}, nullptr).has_value());
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(nullptr, {10, 10}, ui.camera).has_value());
  }
}

TEST(CanvasConversions, PointsBehindTheCameraHaveNoCanvasPoint) {
  UiScene ui;
  ui.Frame();
  // The camera looks towards greater z from -10, so -20 is behind it. Projecting such a point
  // without a check would mirror it onto the canvas.
  EXPECT_FALSE(WorldToCanvas(*ui.canvas, {0, 0, -20}).has_value());
  // A rect whose plane lies behind the camera is never under the pointer.
  Node* behind = ui.scene.CreateNode("behind");
  auto* r = behind->AddComponent<UIRect>();
  // Straight behind the camera, in line with the middle of the screen: only the sign of the
  // distance along the ray tells that it is not hit.
  behind->SetLocalPosition({0, 0, -15});
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(r, {270, 480}, ui.camera).has_value());
}

}  // namespace
}  // namespace rp
