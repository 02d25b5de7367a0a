#include "engine/platform/pointer_router.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"

namespace rp {
namespace {

using K = PointerEvent::Kind;

PointerEvent Mouse(K kind, glm::vec2 at, bool synthesized = false, int button = 1) {
  PointerEvent e;
  e.kind = kind;
  e.position = at;
  e.button = button;
  e.synthesized = synthesized;
  return e;
}

// Unlike a mouse event, this one holds a fraction of the window: (0.5, 0.25) comes out as pixel
// (270, 720), from 0.5 * 540 and 960 - 0.25 * 960.
PointerEvent Finger(K kind, int64_t finger, glm::vec2 fraction, bool synthesized = false) {
  PointerEvent e;
  e.kind = kind;
  e.finger = finger;
  e.position = fraction;
  e.synthesized = synthesized;
  return e;
}

class PointerRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A high-density screen: 270 x 480 points drawn with 540 x 960 pixels.
    router.SetSizes({270, 480}, {540, 960});
  }
  // Ends one frame and hands back a copy of its touches, so a test may keep the list while it
  // routes the next events.
  std::vector<Touch> Frame() {
    scene.Step(1.0f / 60);
    return input.touches();
  }
  Scene scene;
  // Refers to a service inside the scene, so the scene must stay declared above it: members are
  // built in the order they stand in.
  Input& input = scene.Service<Input>();
  PointerRouter router;
};

// The scale here is 2 and y is flipped: point (100, 120) gives x = 200 and y = 960 - 240 = 720.
TEST_F(PointerRouterTest, PositionsBecomeDrawablePixelsFromTheBottomLeft) {
  struct Case {
    glm::vec2 point, pixels;
  } cases[] = {{{0, 0}, {0, 960}}, {{270, 480}, {540, 0}}, {{100, 120}, {200, 720}}};
  for (auto& c : cases) EXPECT_EQ(router.ToPixels(c.point), c.pixels) << c.point.x << "," << c.point.y;
}

TEST_F(PointerRouterTest, LeftButtonIsFingerZeroThroughItsWholePress) {
  router.Route(Mouse(K::MouseDown, {10, 470}), input);
  auto t = Frame();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].fingerId, 0);
  EXPECT_EQ(t[0].phase, TouchPhase::Began);
  EXPECT_EQ(t[0].position, glm::vec2(20, 20));
  router.Route(Mouse(K::MouseMove, {20, 470}), input);
  t = Frame();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Moved);
  router.Route(Mouse(K::MouseUp, {30, 470}), input);
  t = Frame();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Ended);
  EXPECT_EQ(t[0].position, glm::vec2(60, 20));
  // An ended touch is listed for one frame only.
  EXPECT_TRUE(Frame().empty());
}

TEST_F(PointerRouterTest, OtherButtonsAndMadeUpEventsAreIgnored) {
  router.Route(Mouse(K::MouseDown, {10, 10}, false, 3), input);
  // The window system's mouse copy of a touch, and its touch copy of a mouse press.
  router.Route(Mouse(K::MouseDown, {10, 10}, true), input);
  router.Route(Finger(K::FingerDown, 5, {0.5f, 0.5f}, true), input);
  EXPECT_TRUE(Frame().empty());
}

// The mouse copy at (135, 120) points is the same spot as the finger's fraction (0.5, 0.25). If it
// were routed too, a second touch with id 0 would appear beside the finger's.
TEST_F(PointerRouterTest, ATouchAndItsMouseCopyMakeOnePress) {
  router.Route(Finger(K::FingerDown, 77, {0.5f, 0.25f}), input);
  router.Route(Mouse(K::MouseDown, {135, 120}, true), input);
  auto t = Frame();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].fingerId, 1);
  EXPECT_EQ(t[0].position, glm::vec2(270, 720));
  router.Route(Finger(K::FingerUp, 77, {0.5f, 0.25f}), input);
  router.Route(Mouse(K::MouseUp, {135, 120}, true), input);
  t = Frame();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].phase, TouchPhase::Ended);
}

TEST_F(PointerRouterTest, FingersGetSmallIdsThatAreReusedAfterLifting) {
  router.Route(Finger(K::FingerDown, 1001, {0.1f, 0.1f}), input);
  router.Route(Finger(K::FingerDown, 1002, {0.9f, 0.9f}), input);
  auto t = Frame();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].fingerId, 1);
  EXPECT_EQ(t[1].fingerId, 2);
  router.Route(Finger(K::FingerUp, 1001, {0.1f, 0.1f}), input);
  // This step carries the Ended touch of finger 1001, so the next list holds just the finger still
  // down and the new one.
  Frame();
  router.Route(Finger(K::FingerDown, 1003, {0.2f, 0.2f}), input);
  t = Frame();
  std::vector<int> ids;
  for (auto& x : t) ids.push_back(x.fingerId);
  // Finger 1003 takes over the freed id 1 but is listed after the finger that was already down.
  EXPECT_EQ(ids, (std::vector<int>{2, 1}));
}

TEST_F(PointerRouterTest, LosingFocusCancelsWhatIsHeld) {
  router.Route(Mouse(K::MouseDown, {10, 10}), input);
  router.Route(Finger(K::FingerDown, 9, {0.5f, 0.5f}), input);
  Frame();
  router.Route(PointerEvent{K::FocusLost}, input);
  auto t = Frame();
  ASSERT_EQ(t.size(), 2u);
  for (auto& x : t) EXPECT_EQ(x.phase, TouchPhase::Canceled);
  // The release that follows after focus returns is not a second lift.
  router.Route(Mouse(K::MouseUp, {10, 10}), input);
  EXPECT_TRUE(Frame().empty());
  EXPECT_FALSE(router.mouseDown());
}

TEST_F(PointerRouterTest, MouseMovesWithoutAPressAreHover) {
  router.Route(Mouse(K::MouseMove, {135, 240}), input);
  Frame();
  EXPECT_TRUE(input.touches().empty());
  EXPECT_TRUE(input.pointer().present);
  EXPECT_FALSE(input.pointer().held);
  EXPECT_EQ(input.pointer().position, glm::vec2(270, 480));
}

// A full-screen ad over the game: its presses go to the ad, the game lets go of what it held, and
// the back key stays with the ad as on a phone; once the ad is gone the back key reaches the game.
TEST_F(PointerRouterTest, AnOverlayTakesThePressesAndTheBackKeyAndTheGameLetsGoOfItsPress) {
  std::vector<glm::vec2> overlayPresses;
  auto press = [&](glm::vec2 p) { overlayPresses.push_back(p); };
  router.RouteUnlessCovered(Mouse(K::MouseDown, {10, 470}), input, false, press);
  ASSERT_EQ(Frame().size(), 1u);

  router.RouteUnlessCovered({K::Back}, input, true, press);
  router.RouteUnlessCovered(Finger(K::FingerDown, 9, {0.5f, 0.25f}), input, true, press);
  router.RouteUnlessCovered({K::Back}, input, true, press);
  auto t = Frame();
  EXPECT_FALSE(input.backPressed()) << "the back key went beneath the overlay";
  ASSERT_EQ(t.size(), 1u) << "the finger on the overlay reached the game";
  EXPECT_EQ(t[0].fingerId, 0);
  EXPECT_EQ(t[0].phase, TouchPhase::Canceled);
  // The overlay got one press, in drawable pixels like the game's touches; the mouse press routed
  // before it covered the game is not among them.
  EXPECT_EQ(overlayPresses, std::vector<glm::vec2>{glm::vec2(270, 720)});

  // The press of this finger went to the overlay, so its lift must not show up in the game as a
  // touch.
  router.RouteUnlessCovered(Finger(K::FingerUp, 9, {0.5f, 0.25f}), input, false, press);
  router.RouteUnlessCovered({K::Back}, input, false, press);
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(input.backPressed());
  Frame();
  EXPECT_FALSE(input.backPressed()) << "one press is one frame's back key";
}

// The keys take the pointer's road: to the game, or, while an overlay covers it, Enter and Space
// to the overlay's control and the rest to nothing; the cover lets go of a key held when it came.
TEST_F(PointerRouterTest, KeysReachTheGameUnlessAnOverlayCoversIt) {
  auto press = [](glm::vec2) {};
  PointerEvent down{K::KeyDown};
  down.key = Key::Right;
  down.shift = true;
  router.RouteUnlessCovered(down, input, false, press);
  Frame();
  ASSERT_EQ(input.keys().size(), 1u);
  EXPECT_EQ(input.keys()[0].key, Key::Right);
  EXPECT_TRUE(input.keys()[0].shift);
  EXPECT_TRUE(input.KeyHeld(Key::Right));

  // Enter (or Space) over the overlay is its one control, for a player without a pointer.
  int chosen = 0;
  router.SetOverlayChoose([&] { ++chosen; });
  PointerEvent enter{K::KeyDown};
  enter.key = Key::Enter;
  router.RouteUnlessCovered(enter, input, true, press);
  enter.repeat = true;
  router.RouteUnlessCovered(enter, input, true, press);
  PointerEvent tab{K::KeyDown};
  tab.key = Key::Tab;
  router.RouteUnlessCovered(tab, input, true, press);
  Frame();
  EXPECT_EQ(chosen, 1);
  ASSERT_EQ(input.keys().size(), 1u) << "only the held key's release, for the overlay's cover";
  EXPECT_FALSE(input.keys()[0].down);
  EXPECT_FALSE(input.KeyHeld(Key::Enter));
  EXPECT_FALSE(input.KeyHeld(Key::Right));
}

}  // namespace
}  // namespace rp
