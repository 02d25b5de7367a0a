// Play without pointing, headless: real key records through the input layer (as the window and
// the page stage them) move the focus and choose, on the pack's level 1, the store and the pause
// page; the single-switch scan's pace and its long press.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/access/key_focus.h"
#include "game/hint/hints.h"
#include "game/levelmap/level_map.h"
#include "game/moves/move_controller.h"
#include "game/progress/keys.h"
#include "game/rules/solver.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using rp::Key;
using testing::GameHarness;
using testing::HarnessOptions;

class KeyFocusTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameHarness> h;

  void Start(int level = 1, bool dismissTutorial = false) {
    HarnessOptions o;
    o.level = level;
    o.dismissTutorial = dismissTutorial;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_NE(focus(), nullptr);
    h->Frames(2);
  }
  KeyFocus* focus() { return KeyFocus::Find(h->scene()); }
  rp::Input& input() { return h->scene().Service<rp::Input>(); }
  // A key pressed and let go, a frame each, as a player's quick press comes.
  void Press(Key k, bool shift = false) {
    input().PressKey(k, shift);
    h->Frames(1);
    input().ReleaseKey(k);
    h->Frames(1);
  }
  void Hold(Key k, float seconds) {
    input().PressKey(k);
    h->Seconds(seconds);
    input().ReleaseKey(k);
    h->Frames(1);
  }
  bool Shown(const char* page) { return h->game().Ui().Shown(page); }
  std::string Focused() {
    const auto& f = focus()->focus();
    return f.IsPost() ? "post " + std::to_string(f.post) : f.button ? f.button->name() : "";
  }
  std::vector<std::string> TabOrder() {
    std::vector<std::string> out;
    for (const auto& s : focus()->Stops(false))
      out.push_back(s.IsPost() ? "board" : s.button->name());
    return out;
  }
  // Tab until the focus is on `name`; false when a whole round of the page never reaches it.
  bool TabTo(const std::string& name) {
    for (int i = 0; i < 40 && Focused() != name; ++i)
      Press(Key::Tab);
    return Focused() == name;
  }
  bool WaitFor(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < int(seconds * 60) && !done(); ++i)
      h->Frames(1);
    return done();
  }
  rp::Node* Ring() { return h->scene().Find("focus ring"); }
};

Key Digit(int post) { return Key(int(Key::Digit0) + (post + 1) % 10); }

TEST_F(KeyFocusTest, KeysAloneSolveLevelOneFromTheTutorialToTheNextLevel) {
  Start(1);
  ASSERT_TRUE(Shown("tutorial"));
  ASSERT_EQ(Ring(), nullptr) << "the ring is inactive until a key is used, so Find misses it";
  // The first key shows where the focus is; the tutorial page's own button has it.
  Press(Key::Tab);
  EXPECT_TRUE(focus()->ringShown());
  EXPECT_EQ(Focused(), "tutorial");
  ASSERT_NE(Ring(), nullptr);
  Press(Key::Enter);
  ASSERT_FALSE(Shown("tutorial"));
  EXPECT_EQ(Focused(), "post 0") << "the board's page opens on its first post";

  auto solution = rp::rules::SolveBoard(Post::RestingBoard());
  ASSERT_FALSE(solution.moves.empty());
  int moves = 0;
  for (const auto& m : solution.moves) {
    // The post to lift from by its number, the one to drop on by the arrows.
    Press(Digit(m.from));
    EXPECT_EQ(Focused(), "post " + std::to_string(m.from));
    Press(Key::Space);
    ASSERT_EQ(h->game().Moves().activeHoops().size(), 1u) << "Space lifts the focused post's top hoop";
    for (int at = m.from; at != m.to; at += m.to > at ? 1 : -1)
      Press(m.to > at ? Key::Right : Key::Left);
    EXPECT_EQ(Focused(), "post " + std::to_string(m.to));
    Press(Key::Enter);
    ASSERT_TRUE(h->driver().WaitLanded());
    EXPECT_EQ(h->game().MovesCounted(), ++moves) << "a key's move counts as a tap's";
  }
  ASSERT_TRUE(WaitFor([&] { return Shown("ending"); }, 5));
  // The ending's next level has the focus once it shows (after the gems), without a key.
  ASSERT_TRUE(WaitFor([&] { return Focused() == "nextlevel"; }, 8)) << Focused();
  Press(Key::Enter);
  h->Frames(3);
  EXPECT_EQ(h->Stored(keys::kLevel, 0), 2);
  EXPECT_TRUE(Shown("game"));
}

TEST_F(KeyFocusTest, TabWalksEachPageInReadingOrderAndOpensUsesAndClosesTheStoreAndThePausePage) {
  Start(2, true);
  Press(Key::Tab);
  EXPECT_EQ(TabOrder(),
            (std::vector<std::string>{"burger", "levels", "board", "reset", "skip", "store", "hint", "undo"}));
  // Shift+Tab walks back, past the first stop to the last.
  Press(Key::Digit1);
  Press(Key::Tab, true);
  Press(Key::Tab, true);
  EXPECT_EQ(Focused(), "burger");
  Press(Key::Tab, true);
  EXPECT_EQ(Focused(), "undo");

  // The store: a random unlock with 300 gems, then home.
  Util::Int(keys::kGemCount, 300);
  ASSERT_TRUE(TabTo("store"));
  Press(Key::Enter);
  ASSERT_TRUE(Shown("store"));
  auto order = TabOrder();
  ASSERT_EQ(order.size(), 12u);
  EXPECT_EQ(order.front(), "home");
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(order[size_t(1 + k)], "paperunlock(" + std::to_string(k) + ")");
  EXPECT_EQ(order[10], "unlock random");
  EXPECT_EQ(order[11], "watch video");
  ASSERT_TRUE(TabTo("unlock random"));
  Press(Key::Enter);
  EXPECT_EQ(h->Stored(keys::kGemCount, -1), 0);
  // While the reveal runs its dark panel covers the store, for keys as for fingers.
  EXPECT_TRUE(TabOrder().empty());
  h->Seconds(3.5f);
  int chosen = h->Stored(keys::kPaperIndex, 0);
  EXPECT_GT(chosen, 0);
  EXPECT_TRUE(h->game().IsUnlocked(chosen));
  ASSERT_TRUE(TabTo("paperunlock(0)"));
  Press(Key::Enter);
  EXPECT_EQ(h->Stored(keys::kPaperIndex, -1), 0) << "Enter on an owned cell chooses its skin";
  EXPECT_TRUE(Shown("store"));
  ASSERT_TRUE(TabTo("home"));
  Press(Key::Enter);
  EXPECT_FALSE(Shown("store"));
  EXPECT_TRUE(Shown("game"));

  // The pause page opens on resume; its switches work from the keys; resume closes it.
  ASSERT_TRUE(TabTo("burger"));
  Press(Key::Space);
  ASSERT_TRUE(Shown("settings"));
  EXPECT_EQ(Focused(), "resume");
  EXPECT_EQ(TabOrder(),
            (std::vector<std::string>{"x", "resume", "restart", "vibration", "sound", "symbols", "textsize", "language", "switch scan"}));
  ASSERT_TRUE(TabTo("sound"));
  Press(Key::Enter);
  EXPECT_EQ(h->Stored(keys::kSound, 1), 0);
  ASSERT_TRUE(TabTo("switch scan"));
  Press(Key::Enter);
  EXPECT_EQ(h->Stored(keys::kScan, 0), 1);
  EXPECT_EQ(h->game().Ui().texts().at("switch scanstate").at(0)->text, "switch scan: on");
  Press(Key::Enter);
  EXPECT_EQ(h->Stored(keys::kScan, 1), 0);
  ASSERT_TRUE(TabTo("resume"));
  Press(Key::Enter);
  EXPECT_FALSE(Shown("settings"));
  EXPECT_TRUE(Shown("game"));
}

TEST_F(KeyFocusTest, EscapePutsTheHoopInHandBackThenPausesAndAChoiceIsATouchToTheHint) {
  Start(2, true);
  const std::string start = h->driver().BoardLine();
  Press(Key::Right);
  Press(Key::Enter);
  ASSERT_EQ(h->game().Moves().activeHoops().size(), 1u);
  input().PressBack();
  h->Frames(1);
  EXPECT_FALSE(Shown("settings")) << "the first Escape only puts the hoop back";
  ASSERT_TRUE(h->driver().WaitSettled());
  EXPECT_EQ(h->driver().BoardLine(), start);
  EXPECT_EQ(h->game().MovesCounted(), 0);

  // The hint by its button; the marks stay while the focus moves, and go at a choice.
  ASSERT_TRUE(focus()->PressButton("hint"));
  ASSERT_TRUE(WaitFor([&] { return h->game().Hint().shown().has_value(); }, 4));
  auto hinted = *h->game().Hint().shown();
  Press(Digit(hinted.from));
  EXPECT_TRUE(h->game().Hint().shown()) << "moving the focus is no touch";
  Press(Key::Enter);
  EXPECT_FALSE(h->game().Hint().shown());
  Press(Digit(hinted.to));
  Press(Key::Enter);
  ASSERT_TRUE(h->driver().WaitSettled());
  EXPECT_NE(h->driver().BoardLine(), start);
  // Undo takes the key's move back as it takes a tap's.
  ASSERT_TRUE(focus()->PressButton("undo"));
  ASSERT_TRUE(h->driver().WaitSettled());
  EXPECT_EQ(h->driver().BoardLine(), start);

  input().PressBack();
  h->Frames(1);
  EXPECT_TRUE(Shown("settings"));
  // Nothing of the board is a stop behind the pause page, and no key reaches it.
  Press(Key::Digit1);
  Press(Key::Enter);
  EXPECT_FALSE(Shown("settings")) << "Enter pressed resume, the pause page's first choice";
  EXPECT_EQ(h->game().Moves().activeHoops().size(), 0u);
}

TEST_F(KeyFocusTest, AFingerHidesTheRingUntilTheNextKey) {
  Start(2, true);
  Press(Key::Digit3);
  ASSERT_TRUE(focus()->ringShown());
  ASSERT_NE(Ring(), nullptr);
  h->driver().TapScreen({5, 5});
  h->Frames(1);
  EXPECT_FALSE(focus()->ringShown());
  EXPECT_EQ(h->scene().Find("focus ring"), nullptr);
  Press(Key::Enter);
  EXPECT_TRUE(focus()->ringShown());
  EXPECT_EQ(h->game().Moves().activeHoops().size(), 0u) << "the first key after a touch only shows the ring";
  EXPECT_EQ(Focused(), "post 2");
}

// The level map's rows: Shift+Tab past the first row shown moves the list back a row, as the
// wheel does, and Enter on a row plays its level.
TEST_F(KeyFocusTest, TabScrollsTheLevelMapAndEnterPlaysARow) {
  Start(40, true);
  Press(Key::Tab);
  ASSERT_TRUE(TabTo("levels"));
  Press(Key::Enter);
  ASSERT_TRUE(Shown("levels"));
  h->Frames(2);
  const LevelMap* map = h->game().Map();
  ASSERT_NE(map, nullptr);
  const auto before = map->Shown();
  ASSERT_FALSE(before.empty());
  ASSERT_GT(before.front(), 1) << "the list opens on the current level, far from its start";
  // Back over the rows to the first one shown, then one more.
  std::string first;
  for (int i = 0; i < 40; ++i) {
    Press(Key::Tab, true);
    if (Focused().rfind("maprow(", 0) == 0) first = Focused();
    if (map->Shown() != before) break;
  }
  ASSERT_NE(map->Shown(), before) << "Shift+Tab past the first row did not move the list";
  EXPECT_EQ(map->Shown().front(), before.front() - 1);
  ASSERT_EQ(Focused(), first) << "the focus stays on the top row, which shows the level before";
  int level = 0;
  for (auto [row, shown] : map->ShownRows())
    if (row->name() == first) level = shown;
  ASSERT_EQ(level, before.front() - 1);
  Press(Key::Enter);
  h->Frames(3);
  EXPECT_FALSE(Shown("levels"));
  EXPECT_EQ(h->game().ScoredLevel(), level);
}

TEST_F(KeyFocusTest, TheScanStepsAtItsPaceOverPostsAndButtonsAndAHoldChooses) {
  Start(2, true);
  Util::Int(keys::kScan, 1);
  // The board's posts are stops of their own for the scan, between the top bar and the buttons.
  Press(Key::Space);
  auto stops = focus()->Stops(true);
  ASSERT_EQ(stops.size(), 7u + Post::pool.size());
  EXPECT_EQ(stops[2].post, 0);
  EXPECT_EQ(stops[1 + Post::pool.size()].post, int(Post::pool.size()) - 1);
  ASSERT_TRUE(focus()->scanning());
  EXPECT_EQ(Focused(), "post 0");
  // One step every 1.5 s, to the frame.
  std::vector<int> changes;
  std::string last = Focused();
  for (int f = 0; f < 60 * 5; ++f) {
    h->Frames(1);
    if (Focused() != last) changes.push_back(f), last = Focused();
  }
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_NEAR(changes[1] - changes[0], 90, 1);
  EXPECT_NEAR(changes[2] - changes[1], 90, 1);
  EXPECT_EQ(Focused(), "post 3");
  // A board at rest would be drawn a few times a second; the scan keeps its frames coming.
  EXPECT_FALSE(h->scene().time().still);
  EXPECT_GE(h->scene().time().targetFrameRate, 10);
  // A short press steps on at once.
  Press(Key::Space);
  EXPECT_EQ(Focused(), "post 4");
  // A hold chooses once, and the scan stands still while the switch is down.
  input().PressKey(Key::Space);
  h->Seconds(0.9f);
  EXPECT_EQ(h->game().Moves().activeHoops().size(), 0u);
  h->Seconds(0.2f);
  EXPECT_EQ(h->game().Moves().activeHoops().size(), 1u) << "held for 1 s, the switch chose post 4";
  h->Seconds(2);
  EXPECT_EQ(Focused(), "post 4");
  EXPECT_EQ(h->game().Moves().activeHoops().size(), 1u);
  input().ReleaseKey(Key::Space);
  h->Frames(1);
  EXPECT_EQ(Focused(), "post 4") << "letting go of a hold does not step";
  // Enter, the second switch, chooses at once.
  Press(Key::Enter);
  EXPECT_EQ(h->game().Moves().activeHoops().size(), 0u);
}

}  // namespace
}  // namespace game
