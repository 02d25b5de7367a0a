// The player in a real window on a private Xvfb: its screenshot of level 1 read pixel by pixel
// at the screen points the player reports, and level 1 solved with real mouse clicks.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <deque>
#include <fstream>
#include <optional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <stb_image.h>

#include "engine/prefs/settings_store.h"
#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace rp::testing;

class PlayerDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    rp::testing::KeepGlDriverLoadedInChildren();
  }
  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--level", "1", "--seed", "3", "--data-dir", (data_ / "data").string(), "--dump-board"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Where the tutorial page's button is, from a short run of the same fresh first level.
  std::optional<glm::vec2> TutorialButton() {
    Player probe(Args({"--frames", "3"}));
    if (probe.Wait() != 0) return std::nullopt;
    Report r = Parse(probe.lines());
    if (!r.pagesShown.count("tutorial") || !r.buttons.count("tutorial")) return std::nullopt;
    return r.buttons["tutorial"];
  }
  // The player's window id, for clicks that land in it wherever the window manager put it.
  std::string Window() {
    std::string idFile = (data_ / "window").string();
    // A player that died before its window showed would leave the search waiting for ever.
    if (std::system(("timeout 20 xdotool search --sync --onlyvisible --name '^Ringpeg$' > " + idFile).c_str()) != 0) return {};
    std::string window;
    std::ifstream(idFile) >> window;
    return window;
  }
  static int Click(const std::string& window, glm::vec2 screen) {
    // Window coordinates run down from the top; the player's run up from the bottom.
    int x = int(screen.x), y = 960 - int(screen.y);
    return std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                        " click --window " + window + " 1").c_str());
  }
  rp::testing::Xvfb xvfb_;
  rp::testing::TempDir data_;
};

TEST(PlayerWithoutDisplay, SaysSoNamesTheHeadlessCommandAndFails) {
  rp::testing::TempDir dir;
  // No window system named, and one named that is not there.
  for (std::string env : {"env -u DISPLAY -u WAYLAND_DISPLAY", "env -u WAYLAND_DISPLAY DISPLAY=:0.99"}) {
    std::string out = (dir / "out.txt").string();
    int status = std::system((env + " " + RINGPEG_PLAYER + " --data-dir " + (dir / "data").string() + " > " + out + " 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << env;
    EXPECT_EQ(WEXITSTATUS(status), 1) << env;
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_NE(text.str().find("no display"), std::string::npos) << env << ": " << text.str();
    EXPECT_NE(text.str().find("ringpeg --headless --frames 600"), std::string::npos) << env << ": " << text.str();
  }
}

TEST_F(PlayerDisplayTest, AFreshFirstLevelOpensOnTheTutorialPage) {
  auto shot = data_ / "tutorial.png";
  Player p(Args({"--frames", "90", "--screenshot", shot.string()}));
  ASSERT_EQ(p.Wait(), 0) << "the player failed";
  Image im = LoadPng(shot);
  ASSERT_EQ(im.w, 540);
  Report r = Parse(p.lines());
  EXPECT_TRUE(r.pagesShown.count("tutorial")) << "no tutorial page on a fresh first level";
  auto how = FindText(r, "Move the top hoop");
  ASSERT_TRUE(how) << "the tutorial page's text is not shown";
  EXPECT_GT(WhiteShare(im, *how), 0.04f) << "the tutorial page's text is not drawn";
  ASSERT_TRUE(r.buttons.count("tutorial"));
  glm::vec3 button = im.At(r.buttons["tutorial"] + glm::vec2(-110, -35));
  EXPECT_GT(button.g, button.r + 0.15f) << "the tutorial's button should show in green";
}

TEST_F(PlayerDisplayTest, ItsButtonShowsLevelOnePostsHoopsInTheirColoursTheLabelAndTheHint) {
  auto tutorial = TutorialButton();
  ASSERT_TRUE(tutorial) << "the tutorial page and its button were not reported";
  auto shot = data_ / "level1.png";
  Player p(Args({"--screenshot", shot.string()}));
  ASSERT_TRUE(p.Until("page tutorial shown"));
  std::string window = Window();
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(Click(window, *tutorial), 0);
  ASSERT_TRUE(p.Until("page tutorial hidden")) << "the tutorial's button did not close its page";
  // Long enough for the press pulse to end and the stacks to rest; then closed as by the
  // window's button (Escape on the board would pause).
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  p.Close();
  ASSERT_EQ(p.Wait(), 0) << "the player failed";
  Image im = LoadPng(shot);
  ASSERT_EQ(im.w, 540);
  ASSERT_EQ(im.h, 960);
  Report r = Parse(p.lines());
  EXPECT_FALSE(r.pagesShown.count("tutorial"));

  std::vector<Box> covers;
  for (auto& [sprite, box] : r.images) covers.push_back(box);
  auto covered = [&](glm::vec2 at) {
    return std::any_of(covers.begin(), covers.end(), [&](const Box& b) { return b.Contains(at); });
  };

  ASSERT_EQ(r.hoops.size(), 8u) << "level 1 has eight hoops";
  int checked = 0;
  for (auto& [at, colour] : r.hoops) {
    if (covered(at)) continue;
    ++checked;
    glm::vec3 got = im.At(at);
    EXPECT_TRUE(SameHue(got, colour)) << "hoop at " << at.x << "," << at.y << " should be " << colour.r << " " << colour.g << " "
                                      << colour.b << ", is " << got.r << " " << got.g << " " << got.b;
  }
  // The tutorial finger may cover one post's stack; the others are in plain view.
  EXPECT_GE(checked, int(r.hoops.size()) / 2) << "too few hoops in plain view to judge";

  ASSERT_EQ(r.postTops.size(), 3u);
  const glm::vec3 postTone(0.914f, 0.863f, 0.788f);
  int posts = 0;
  for (glm::vec2 top : r.postTops) {
    if (covered(top)) continue;
    ++posts;
    EXPECT_TRUE(SameHue(im.At(top), postTone)) << "post top at " << top.x << "," << top.y;
  }
  EXPECT_GE(posts, 2);

  auto label = FindText(r, "level 1");
  ASSERT_TRUE(label) << "no level label";
  EXPECT_GT(WhiteShare(im, *label), 0.04f) << "the level label is not drawn";
  EXPECT_LT(WhiteShare(im, *label), 0.7f);
  auto hint = FindText(r, "Tap a post");
  ASSERT_TRUE(hint) << "no tutorial hint";
  EXPECT_GT(WhiteShare(im, *hint), 0.04f) << "the tutorial hint is not drawn";

  auto finger = std::find_if(r.images.begin(), r.images.end(), [](auto& i) { return i.first == "finger"; });
  ASSERT_NE(finger, r.images.end()) << "the tutorial finger is not shown";
  glm::vec3 skin = im.At((finger->second.lo + finger->second.hi) * 0.5f + glm::vec2(0, -8));
  EXPECT_TRUE(SameHue(skin, {1.0f, 0.88f, 0.77f})) << "the finger's picture is missing: " << skin.r << " " << skin.g << " " << skin.b;
}

// Moves that solve a board of stacks (bottom first) with posts of `capacity`, fewest first.
std::vector<std::pair<int, int>> Solve(const std::vector<std::string>& start, size_t capacity) {
  auto solved = [&](const std::vector<std::string>& s) {
    return std::all_of(s.begin(), s.end(), [&](const std::string& p) {
      return p.empty() || (p.size() == capacity && p.find_first_not_of(p[0]) == std::string::npos);
    });
  };
  std::map<std::vector<std::string>, std::pair<std::vector<std::string>, std::pair<int, int>>> from;
  std::deque<std::vector<std::string>> queue{start};
  from[start] = {{}, {-1, -1}};
  while (!queue.empty()) {
    auto s = queue.front();
    queue.pop_front();
    if (solved(s)) {
      std::vector<std::pair<int, int>> moves;
      for (auto at = s; from[at].second.first >= 0; at = from[at].first) moves.insert(moves.begin(), from[at].second);
      return moves;
    }
    for (int a = 0; a < int(s.size()); ++a)
      for (int b = 0; b < int(s.size()); ++b) {
        if (a == b || s[a].empty() || s[b].size() >= capacity) continue;
        auto n = s;
        n[b].push_back(n[a].back());
        n[a].pop_back();
        if (from.emplace(n, std::pair{s, std::pair{a, b}}).second) queue.push_back(n);
      }
  }
  return {};
}

// "Y Y Y O | O . . . | O Y O ." to stacks, bottom first.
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
  std::string s;
  for (size_t i = 0; i < stacks.size(); ++i) {
    if (i) s += " | ";
    for (size_t k = 0; k < capacity; ++k) s.append(k ? " " : "").append(k < stacks[i].size() ? std::string(1, stacks[i][k]) : ".");
  }
  return s;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST_F(PlayerDisplayTest, MouseClicksSolveLevelOneAndTheEndingPageShows) {
  auto tutorial = TutorialButton();
  ASSERT_TRUE(tutorial) << "the tutorial page and its button were not reported";
  auto shot = data_ / "ending.png";
  Player p(Args({"--screenshot", shot.string()}));
  ASSERT_TRUE(p.Until("post 2")) << "the player reported no posts";
  auto board = p.Until("board ");
  ASSERT_TRUE(board);
  Report r = Parse(p.lines());
  ASSERT_EQ(r.postTaps.size(), 3u);
  auto stacks = Stacks(board->substr(6));
  const size_t capacity = 4;
  auto moves = Solve(stacks, capacity);
  ASSERT_FALSE(moves.empty()) << "no solution for " << *board;

  std::string window = Window();
  ASSERT_FALSE(window.empty());
  auto click = [&](glm::vec2 screen) { return Click(window, screen); };
  ASSERT_EQ(click(*tutorial), 0);
  ASSERT_TRUE(p.Until("page tutorial hidden")) << "the tutorial's button did not close its page";

  for (auto [a, b] : moves) {
    ASSERT_EQ(click(r.postTaps[size_t(a)]), 0);
    auto lifted = stacks;
    lifted[size_t(a)].pop_back();
    ASSERT_TRUE(p.Until("board " + BoardOf(lifted, capacity))) << "post " << a << " did not give up its top hoop";
    ASSERT_EQ(click(r.postTaps[size_t(b)]), 0);
    stacks[size_t(b)].push_back(stacks[size_t(a)].back());
    stacks[size_t(a)].pop_back();
    ASSERT_TRUE(p.Until("board " + BoardOf(stacks, capacity))) << "the hoop did not land on post " << b;
  }
  ASSERT_TRUE(p.Until("page ending shown")) << "no ending page after the last move";
  ASSERT_TRUE(p.Until("button nextlevel shown", std::chrono::seconds(15))) << "the gems never brought the next-level button";
  ASSERT_EQ(Shell("xdotool key --window " + window + " Escape"), 0);
  ASSERT_EQ(p.Wait(), 0);

  Report end = Parse(p.lines());

  EXPECT_TRUE(end.pagesShown.count("ending"));
  ASSERT_TRUE(end.buttons.count("nextlevel"));
  Image im = LoadPng(shot);
  ASSERT_EQ(im.w, 540);
  // Below the button's label, on its face.
  glm::vec3 button = im.At(end.buttons["nextlevel"] + glm::vec2(-110, -35));
  EXPECT_GT(button.g, button.r + 0.15f) << "the next-level button should show in green";
  auto headline = FindText(end, "Level complete");
  ASSERT_TRUE(headline);
  EXPECT_GT(WhiteShare(im, *headline), 0.04f) << "the ending's heading is not drawn";

  // Quitting with Escape kept what the level earned: a gem for each of its eight hoops.
  auto store = rp::SettingsStore::Open(data_ / "data");
  EXPECT_EQ(store.GetInt("gemcount", 0), 8);
}

}  // namespace

namespace {

// The paper-fold demo, folded by the mouse from three edges: at each fold the front and back
// sheets between them cover the whole sheet, the back shows where the fold brought it and never
// beyond the sheet, and every sprite of the demo is found.
TEST_F(PlayerDisplayTest, ThePaperFoldDemoCoversTheSheetAtEveryFold) {
  const char* source = std::getenv("RINGPEG_SOURCE_DIR");
  const std::filesystem::path assets = std::filesystem::path(source ? source : ".") / "assets";
  const std::string scene = (assets / "demo" / "paper_fold.json").string();
  // The demo's camera shows 12 units in 960 pixels, centred on the sheet (4 by 5 units at 0, 0).
  auto screen = [](glm::vec2 world) { return glm::vec2(270, 480) + world * 80.0f; };
  const Box sheet{screen({-2, -2.5f}) + glm::vec2(3), screen({2, 2.5f}) - glm::vec2(3)};
  const glm::vec3 background(0.17f, 0.23f, 0.4f), backPaper(0.851f, 0.78f, 0.647f);
  struct Fold {
    const char* edge;
    glm::vec2 from, to;  // world points
  };
  const Fold folds[] = {{"top", {0.5f, 2.3f}, {0.5f, 1.0f}}, {"left", {-1.8f, 0.3f}, {-0.3f, 0.3f}}, {"bottom", {0, -2.2f}, {0.4f, -0.4f}}};
  for (const Fold& f : folds) {
    SCOPED_TRACE(std::string(f.edge) + " fold");
    auto shot = data_ / (std::string(f.edge) + ".png");
    auto dataDir = data_ / f.edge;
    Player p({"--assets", assets.string(), "--scene", scene, "--data-dir", dataDir.string(), "--screenshot", shot.string()});
    std::string window = Window();
    ASSERT_FALSE(window.empty());
    auto at = [](glm::vec2 s) { return std::to_string(int(s.x)) + " " + std::to_string(960 - int(s.y)); };
    std::string xdo = "xdotool mousemove --window " + window + " " + at(screen(f.from)) + " sleep 0.3 mousedown 1 sleep 0.3";
    for (int step = 1; step <= 4; ++step)
      xdo += " mousemove --window " + window + " " + at(screen(glm::mix(f.from, f.to, step / 4.0f))) + " sleep 0.15";
    // Quitting with the button still held keeps the fold in the last picture.
    xdo += " sleep 0.4 key --window " + window + " Escape";
    ASSERT_EQ(std::system(xdo.c_str()), 0);
    ASSERT_EQ(p.Wait(), 0) << "the demo failed";
    std::system("xdotool mouseup 1");
    Image im = LoadPng(shot);
    ASSERT_EQ(im.w, 540);

    int inSheet = 0, bare = 0, back = 0, backOutside = 0;
    for (int x = 0; x < im.w; x += 2)
      for (int y = 0; y < im.h; y += 2) {
        glm::vec2 s(x, y);
        glm::vec3 c = im.At(s);
        bool isBack = glm::distance(c, backPaper) < 0.05f;
        if (sheet.Contains(s)) {
          ++inSheet;
          bare += glm::distance(c, background) < 0.1f;
          back += isBack;
        } else if (s.x < sheet.lo.x - 4 || s.x > sheet.hi.x + 4 || s.y < sheet.lo.y - 4 || s.y > sheet.hi.y + 4) {
          backOutside += isBack;
        }
      }
    EXPECT_EQ(bare, 0) << "of " << inSheet << " points of the sheet, " << bare << " show the background";
    EXPECT_GT(back, inSheet / 20) << "the back of the sheet hardly shows: " << back << " of " << inSheet;
    EXPECT_EQ(backOutside, 0) << "the back sheet shows beyond the sheet";

    std::stringstream log;
    log << std::ifstream(dataDir / "ringpeg.log").rdbuf();
    EXPECT_EQ(log.str().find("sprite not found"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("touch pos: "), std::string::npos) << "the demo saw no touch";
  }
}

}  // namespace
