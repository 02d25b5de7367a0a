// The player in real windows on a private Xvfb, driven by the pointer as a player's finger: taps
// made ahead of the flights, and drags from every post to every other post.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "formats/nrbf/level.h"
#include "tests/support/drag_boards.h"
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
  void DragEverywhere(glm::ivec2 shape);
  // The end of the player's log, for messages.
  std::string LogTail() {
    std::ifstream in(data_ / "data" / "ringpeg.log");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::string out = "\nlog:\n";
    for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
  }
  Xvfb xvfb_;
  TempDir data_;
};

// Drags by the pointer from every post to every other post of a board of one row (level 2 of the
// pack) and of three rows (level 57), each post half full so that it can give and take: let go
// at once, after resting 0.35 s or 1 s on the target, or flicked. Every hoop must land on the post
// where the pointer let go.
void FingerDisplayTest::DragEverywhere(glm::ivec2 shape) {
  const std::filesystem::path pack = RINGPEG_ASSETS;
  auto row = rp::testing::PackLevel(pack, 2), rows = rp::testing::PackLevel(pack, 57);
  ASSERT_TRUE(row && rows);
  std::filesystem::create_directories(data_ / "assets" / "levels");
  std::filesystem::copy_file(pack / "scene.json", data_ / "assets" / "scene.json", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy(pack / "lang", data_ / "assets" / "lang", std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // The last level of a pack is only ever played as a random pick: one more than the two played.
  for (int n = 1; n <= 4; ++n) {
    auto bytes = rp::nrbf::WriteLevel(rp::testing::HalfFull(n == 3 ? *rows : *row));
    std::ofstream(data_ / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  struct Hold {
    const char* name;
    const char* sleep;  // after the pointer reaches the target
    bool flick;
  };
  const Hold holds[] = {{"let go at once", "", false}, {"rested 0.35 s", "sleep 0.35 ", false}, {"rested 1 s", "sleep 1 ", false},
                        {"flicked", "", true}};
  const std::string size = std::to_string(shape.x) + "x" + std::to_string(shape.y);
  int k = 0;
  for (int level : {2, 3}) {
    SCOPED_TRACE(size + (level == 2 ? " one row" : " three rows"));
    Player p(Args({"--assets", (data_ / "assets").string(), "--level", std::to_string(level), "--window-size", size}));
    auto board = p.Until("board ", std::chrono::seconds(30));
    ASSERT_TRUE(board) << "the level did not start";
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    Report r = Parse(p.lines());
    const int n = int(r.postTaps.size());
    ASSERT_EQ(n, level == 2 ? 5 : 11);
    auto now = Stacks(board->substr(6));
    const size_t capacity = 4;
    for (const auto& round : rp::testing::PairRounds(n)) {
      // Each half of a round: its drags one after another, then the board they make.
      for (size_t half = 0; half < 2; ++half) {
        std::string words, what;
        for (size_t i = half * round.size() / 2; i < (half + 1) * round.size() / 2; ++i) {
          auto [a, b] = round[i];
          const Hold& hold = holds[k++ % 4];
          glm::vec2 from = r.postTaps[size_t(a)], to = r.postTaps[size_t(b)];
          words += At(window, shape.y, from) + "mousedown 1 sleep 0.03 ";
          int steps = hold.flick ? 2 : 5;
          for (int s = 1; s <= steps; ++s)
            words += At(window, shape.y, glm::mix(from, to, float(s) / float(steps))) + (hold.flick ? "" : "sleep 0.02 ");
          words += std::string(hold.sleep) + "mouseup 1 sleep 0.05 ";
          what += std::to_string(a) + " to " + std::to_string(b) + " " + hold.name + "; ";
          now = Moved(now, a, b);
        }
        ASSERT_EQ(Xdo(words), 0);
        ASSERT_TRUE(p.Until(BoardOf(now, capacity))) << "after " << what << "the board should be\n"
                                                     << BoardOf(now, capacity) << "\nbut went:\n" << Boards(p.lines()) << LogTail();
      }
    }
    p.Close();
    EXPECT_EQ(p.Wait(), 0);
  }
}

TEST_F(FingerDisplayTest, DragsLandWhereThePointerLetGoAt390x844) { DragEverywhere({390, 844}); }
TEST_F(FingerDisplayTest, DragsLandWhereThePointerLetGoAt1280x720) { DragEverywhere({1280, 720}); }
TEST_F(FingerDisplayTest, DragsLandWhereThePointerLetGoAt2560x1440) { DragEverywhere({2560, 1440}); }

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
