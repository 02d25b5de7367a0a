// The player in real windows on a private Xvfb, driven by the pointer as a player's finger: taps
// made ahead of the flights, and drags from every post to every other post.
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "formats/nrbf/level.h"
#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace rp::testing;

// "Y Y Y O | O . . . | O Y O ." to stacks, bottom first, and back.
std::vector<std::string> Stacks(const std::string& board) {
  std::vector<std::string> out(1);
  std::istringstream in(board);
  std::string tok;
  while (in >> tok) {
    if (tok == "|") out.emplace_back();
    else if (tok != ".") out.back() += tok;
  }
  return out;
}

std::string BoardOf(const std::vector<std::string>& stacks, size_t capacity) {
  std::string s = "board ";
  for (size_t i = 0; i < stacks.size(); ++i) {
    if (i) s += " | ";
    for (size_t k = 0; k < capacity; ++k) s.append(k ? " " : "").append(k < stacks[i].size() ? std::string(1, stacks[i][k]) : ".");
  }
  return s;
}

std::vector<std::string> Moved(std::vector<std::string> stacks, int from, int to) {
  stacks[size_t(to)].push_back(stacks[size_t(from)].back());
  stacks[size_t(from)].pop_back();
  return stacks;
}

// The board lines of a run, for messages.
std::string Boards(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines)
    if (l.rfind("board ", 0) == 0 || l.rfind("level ", 0) == 0) out += l + "\n";
  return out;
}

class FingerDisplayTest : public ::testing::Test {
 protected:
  // Room for the largest window of the tests, with the pointer able to reach all of it.
  FingerDisplayTest() : xvfb_("2560x1600x24") {}
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    KeepGlDriverLoadedInChildren();
  }
  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--seed", "3", "--data-dir", (data_ / "data").string(), "--dump-board"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // The player's window id, for pointer events that land in it wherever it was put.
  std::string Window() {
    std::string idFile = (data_ / "window").string();
    if (std::system(("timeout 20 xdotool search --sync --onlyvisible --name '^Ringpeg$' > " + idFile).c_str()) != 0) return {};
    std::string window;
    std::ifstream(idFile) >> window;
    return window;
  }
  // xdotool's words for moving the pointer to a screen point of the player (origin bottom left).
  static std::string At(const std::string& window, int height, glm::vec2 screen) {
    return "mousemove --window " + window + " " + std::to_string(int(screen.x)) + " " + std::to_string(height - int(screen.y)) + " ";
  }
  static int Xdo(const std::string& words) { return std::system(("xdotool " + words).c_str()); }
  Xvfb xvfb_;
  TempDir data_;
};

// Level 2 of the pack: five posts in a row, post 0 empty, posts 3 and 4 full.
TEST_F(FingerDisplayTest, TapsMadeAheadOfTheFlightsAreKeptAndUndoOrResetDropAWaitingOne) {
  // Where the buttons are, from a short run of the same level.
  Report buttons;
  {
    Player probe(Args({"--level", "2", "--frames", "3"}));
    ASSERT_EQ(probe.Wait(), 0);
    buttons = Parse(probe.lines());
  }
  ASSERT_TRUE(buttons.buttons.count("undo") && buttons.buttons.count("reset"));

  Player p(Args({"--level", "2"}));
  auto board = p.Until("board ");
  ASSERT_TRUE(board);
  Report r = Parse(p.lines());
  ASSERT_EQ(r.postTaps.size(), 5u);
  const auto start = Stacks(board->substr(6));
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  auto tap = [&](glm::vec2 s) { return At(window, 960, s) + "click 1 "; };
  auto taps = [&](std::vector<int> posts) {
    std::string words;
    for (int i : posts) words += (words.empty() ? "" : "sleep 0.15 ") + tap(r.postTaps[size_t(i)]);
    return words;
  };

  // Lift 4, drop on 0, lift 0 while its hoop still flies there, drop on 2.
  ASSERT_EQ(Xdo(taps({4, 0, 0, 2})), 0);
  auto now = Moved(Moved(start, 4, 0), 0, 2);
  ASSERT_TRUE(p.Until(BoardOf(now, 4))) << "both moves should be made";

  // Lift 3, drop on 2, tap 2 while its hoop flies there, then reset or undo (refused during a
  // flight): the waiting tap is dropped, so the next tap on 1 lifts from 1 instead of dropping a
  // hoop lifted from 2 there.
  for (const char* button : {"reset", "undo"}) {
    SCOPED_TRACE(button);
    // The second tap on 2 and the button at once: the player takes each press in frames of its
    // own, in order, long before the 0.3 s flight lands.
    ASSERT_EQ(Xdo(taps({3, 2}) + tap(r.postTaps[2]) + tap(buttons.buttons[button])), 0);
    if (std::string(button) == "reset") {
      ASSERT_TRUE(p.Until("level 2")) << "reset did not restart the level";
      now = start;
    } else {
      now = Moved(now, 3, 2);
    }
    ASSERT_TRUE(p.Until(BoardOf(now, 4)));
    ASSERT_EQ(Xdo("sleep 0.5 " + tap(r.postTaps[1])), 0);
    auto lifted = now;
    lifted[1].pop_back();
    ASSERT_TRUE(p.Until(BoardOf(lifted, 4))) << "a tap on post 1 should lift its hoop; the board went:\n" << Boards(p.lines());
    ASSERT_EQ(Xdo(tap(r.postTaps[1])), 0);
    ASSERT_TRUE(p.Until(BoardOf(now, 4)));
  }
  p.Close();
  EXPECT_EQ(p.Wait(), 0);
}

}  // namespace
