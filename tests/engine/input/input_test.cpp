#include "engine/input/input.h"

#include <tuple>

#include <gtest/gtest.h>

#include "engine/core/scene.h"

namespace rp {
namespace {

std::vector<TouchPhase> Phases(const Input& in) {
  std::vector<TouchPhase> out;
  for (auto& t : in.touches()) out.push_back(t.phase);
  return out;
}

TEST(Input, EachFingerStateIsPublishedInExactlyOneFrame) {
  Scene s;
  Input& in = s.Service<Input>();
  s.Step(0.016f);
  EXPECT_TRUE(in.touches().empty());
  in.Press(0, {10, 10});
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Began});
  EXPECT_TRUE(in.pointer().down);
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Stationary});
  // down marks only the frame of the press, while held stays true until the finger has gone.
  EXPECT_FALSE(in.pointer().down);
  EXPECT_TRUE(in.pointer().held);
  in.MoveTo(0, {20, 15});
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Moved});
  // The delta is measured from the previous position: (20, 15) - (10, 10) = (10, 5).
  EXPECT_EQ(in.touches()[0].deltaPosition, glm::vec2(10, 5));
  in.Release(0);
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Ended});
  EXPECT_TRUE(in.pointer().up);
  // The ended touch stays listed for one frame and is removed by the next step.
  s.Step(0.016f);
  EXPECT_TRUE(in.touches().empty());
  EXPECT_FALSE(in.pointer().held);
}

TEST(Input, ATapBetweenTwoFramesStillBeginsThenEnds) {
  Scene s;
  Input& in = s.Service<Input>();
  in.Press(3, {5, 5});
  // Both events come before the first step, so the lift has to be held back a frame for Began to
  // be seen.
  in.Release(3);
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Began});
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Ended});
  s.Step(0.016f);
  EXPECT_TRUE(in.touches().empty());
}

// A quick drag whose press and first moves fall between two frames: it begins where the finger
// went down, so a tap is read at its post and a drag keeps its start; the move follows.
TEST(Input, APressAndAMoveBetweenTwoFramesBeginWhereTheFingerWentDown) {
  Scene s;
  Input& in = s.Service<Input>();
  in.Press(0, {5, 5});
  in.MoveTo(0, {40, 25});
  s.Step(0.016f);
  ASSERT_EQ(Phases(in), std::vector{TouchPhase::Began});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(5, 5));
  s.Step(0.016f);
  ASSERT_EQ(Phases(in), std::vector{TouchPhase::Moved});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(40, 25));
  EXPECT_EQ(in.touches()[0].deltaPosition, glm::vec2(35, 20));
  // Pressed, moved and lifted between frames: down where it went down, up where it let go.
  in.Release(0);
  in.Press(0, {7, 7});
  in.MoveTo(0, {90, 9});
  in.Release(0);
  s.Step(0.016f);
  s.Step(0.016f);
  ASSERT_EQ(Phases(in), std::vector{TouchPhase::Began});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(7, 7));
  s.Step(0.016f);
  ASSERT_EQ(Phases(in), std::vector{TouchPhase::Ended});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(90, 9));
}

// A fast double click, or a touch screen handing a freed id to the next finger: the second press
// of the id begins once the first one's lift has had its frame, and then lives its own life.
TEST(Input, ASecondPressOfTheSameIdWithinAFrameKeepsEveryPhase) {
  Scene s;
  Input& in = s.Service<Input>();
  in.Press(0, {5, 5});
  in.Release(0);
  in.Press(0, {40, 40});
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Began});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(5, 5));
  EXPECT_TRUE(in.pointer().down);
  in.MoveTo(0, {44, 40});  // moves the second press, the one still down
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Ended});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(5, 5));
  EXPECT_TRUE(in.pointer().up);
  s.Step(0.016f);
  // Where it went down; the move it made while waiting follows as a move.
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Began});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(40, 40));
  EXPECT_TRUE(in.pointer().down);
  in.MoveTo(0, {50, 40});
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Moved});
  in.Release(0);
  s.Step(0.016f);
  EXPECT_EQ(Phases(in), std::vector{TouchPhase::Ended});
  EXPECT_EQ(in.touches()[0].position, glm::vec2(50, 40));
  s.Step(0.016f);
  EXPECT_TRUE(in.touches().empty());
  EXPECT_FALSE(in.AnyFingerDown());
}

TEST(Input, TwoFingersKeepTheirOrderAndThePointerFollowsTheFirst) {
  Scene s;
  Input& in = s.Service<Input>();
  in.Press(0, {1, 1});
  s.Step(0.016f);
  in.Press(1, {9, 9});
  // Finger 0 is still listed in this frame as Canceled, ahead of the newer finger. The pointer
  // passes to finger 1 once it is gone.
  in.Cancel(0);
  s.Step(0.016f);
  ASSERT_EQ(in.touches().size(), 2u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Canceled);
  EXPECT_EQ(in.touches()[1].phase, TouchPhase::Began);
  EXPECT_EQ(in.touches()[1].fingerId, 1);
  s.Step(0.016f);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.pointer().position, glm::vec2(9, 9));
}

// Keys: what went down and up since the last frame, in order, published for one frame each; a
// repeat of a held key is a down again, one of a key the game never saw go down is not the game's.
TEST(Input, KeysArePublishedInOrderForOneFrameAndFocusLossLetsGoOfThem) {
  Scene s;
  Input& in = s.Service<Input>();
  auto keys = [&] {
    std::vector<std::tuple<Key, bool, bool, bool>> out;
    for (const KeyEvent& e : in.keys()) out.emplace_back(e.key, e.down, e.repeat, e.shift);
    return out;
  };
  in.PressKey(Key::Tab, true);
  in.PressKey(Key::Digit3);
  in.ReleaseKey(Key::Digit3);
  s.Step(0.016f);
  EXPECT_EQ(keys(), (std::vector<std::tuple<Key, bool, bool, bool>>{
                        {Key::Tab, true, false, true}, {Key::Digit3, true, false, false}, {Key::Digit3, false, false, false}}));
  EXPECT_TRUE(in.KeyHeld(Key::Tab));
  EXPECT_FALSE(in.KeyHeld(Key::Digit3));
  s.Step(0.016f);
  EXPECT_TRUE(in.keys().empty());
  in.PressKey(Key::Tab, false, true);
  in.PressKey(Key::Enter, false, true);
  in.ReleaseKey(Key::Space);
  s.Step(0.016f);
  EXPECT_EQ(keys(), (std::vector<std::tuple<Key, bool, bool, bool>>{{Key::Tab, true, true, false}}));
  in.ReleaseAllKeys();
  s.Step(0.016f);
  EXPECT_EQ(keys(), (std::vector<std::tuple<Key, bool, bool, bool>>{{Key::Tab, false, false, false}}));
  EXPECT_FALSE(in.KeyHeld(Key::Tab));
}

}  // namespace
}  // namespace rp
