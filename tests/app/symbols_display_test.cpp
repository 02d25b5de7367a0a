// Colour symbols in a real window on a private Xvfb: turned on through the pause page with real
// mouse clicks, kept across a restart of the player, and then drawn on every hoop of a board of
// all twelve colours, at the point of each hoop's near side the player reports; with them off,
// the same points show the hoops' own colours.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "engine/prefs/settings_store.h"
#include "formats/nrbf/level.h"
#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace rp::testing;
namespace fs = std::filesystem;

// The scene and three copies of one level: every colour once on three full posts of capacity 4,
// and a fourth post empty.
void WriteAssets(const fs::path& dir) {
  fs::create_directories(dir / "levels");
  fs::copy_file(fs::path(RINGPEG_ASSETS) / "scene.json", dir / "scene.json", fs::copy_options::overwrite_existing);
  fs::copy(fs::path(RINGPEG_ASSETS) / "lang", dir / "lang", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  rp::nrbf::Level l;
  l.vialContents = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {-1, -1, -1, -1}};
  l.vialPositions = {{-2.475f, 0}, {-0.825f, 0}, {0.825f, 0}, {2.475f, 0}};
  auto bytes = rp::nrbf::WriteLevel(l);
  for (int n = 1; n <= 3; ++n)
    std::ofstream(dir / "levels" / ("data" + std::to_string(n) + ".bytes"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The dump's lines up to the first that starts with `prefix`.
std::vector<std::string> Before(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) == 0) break;
    out.push_back(l);
  }
  return out;
}

// The largest colour difference between two pictures in the 3 x 3 pixels around a point.
float Difference(const Image& a, const Image& b, glm::vec2 at) {
  float most = 0;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) most = std::max(most, glm::distance(a.At(at + glm::vec2(dx, dy)), b.At(at + glm::vec2(dx, dy))));
  return most;
}

class SymbolsDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    KeepGlDriverLoadedInChildren();
    WriteAssets(dir_ / "assets");
  }
  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--assets", (dir_ / "assets").string(), "--level", "2", "--seed", "3",
                                  "--data-dir", (dir_ / "data").string(), "--dump-board"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  std::string Window() {
    std::string idFile = (dir_ / "window").string();
    if (std::system(("timeout 20 xdotool search --sync --onlyvisible --name '^Ringpeg$' > " + idFile).c_str()) != 0) return {};
    std::string window;
    std::ifstream(idFile) >> window;
    return window;
  }
  static int Click(const std::string& window, glm::vec2 screen) {
    // Window coordinates run down from the top; the player's run up from the bottom.
    return std::system(("xdotool mousemove --window " + window + " " + std::to_string(int(screen.x)) + " " +
                        std::to_string(960 - int(screen.y)) + " click --window " + window + " 1").c_str());
  }
  Xvfb xvfb_;
  TempDir dir_;
};

TEST_F(SymbolsDisplayTest, TurnedOnByClicksTheySurviveARestartAndShowOnEveryHoop) {
  // Off, as a fresh game is: the board, then the pause page, whose buttons the dump places.
  auto off = dir_ / "off.png";
  Player first(Args({"--visit", "2,pause", "--frames", "60", "--screenshot", off.string()}));
  ASSERT_EQ(first.Wait(std::chrono::seconds(60)), 0) << "the player failed";
  Report board = Parse(Before(first.lines(), "page settings shown"));
  Report paused = Parse(first.lines());
  ASSERT_EQ(board.hoops.size(), 12u);
  ASSERT_TRUE(board.buttons.count("burger"));
  ASSERT_TRUE(paused.buttons.count("symbols")) << "no symbols switch on the pause page";
  auto offLabel = FindText(paused, "symbols: off");
  ASSERT_TRUE(offLabel) << "the switch should say symbols are off";
  Image offShot = LoadPng(VisitShot(off, 2));
  ASSERT_EQ(offShot.w, 540);
  // What a player without symbols sees at each hoop's near side: the hoop's own colour.
  for (auto& [at, colour] : board.hoops) {
    glm::vec3 got = offShot.At(at);
    EXPECT_TRUE(SameHue(got, colour)) << "with symbols off the hoop at " << at.x << "," << at.y << " should show "
                                      << colour.r << " " << colour.g << " " << colour.b << ", shows " << got.r << " "
                                      << got.g << " " << got.b;
  }

  // Turned on with the mouse: the menu, then the switch; Escape on the pause page quits.
  {
    Player p(Args({}));
    ASSERT_TRUE(p.Until("board ")) << "the player showed no board";
    std::string window = Window();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(Click(window, board.buttons["burger"]), 0);
    ASSERT_TRUE(p.Until("page settings shown")) << "the menu did not pause";
    ASSERT_EQ(Click(window, paused.buttons["symbols"]), 0);
    // The press is stored when it happens; wait for it, as a player would see the label change.
    bool stored = false;
    for (int i = 0; i < 100 && !stored; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stored = rp::SettingsStore::Open(dir_ / "data").GetInt("symbols", 0) == 1;
    }
    ASSERT_TRUE(stored) << "the click on the switch was not stored under \"symbols\"";
    ASSERT_EQ(std::system(("xdotool key --window " + window + " Escape").c_str()), 0);
    ASSERT_EQ(p.Wait(), 0);
    EXPECT_TRUE(FindText(Parse(p.lines()), "symbols: on")) << "the switch's label did not follow";
  }

  // A new start of the player: the stored choice draws a symbol on every hoop.
  auto on = dir_ / "on.png";
  Player again(Args({"--frames", "60", "--screenshot", on.string()}));
  ASSERT_EQ(again.Wait(std::chrono::seconds(60)), 0) << "the player failed";
  Report r = Parse(again.lines());
  ASSERT_EQ(r.hoops.size(), 12u);
  Image onShot = LoadPng(on);
  ASSERT_EQ(onShot.w, 540);
  for (size_t i = 0; i < r.hoops.size(); ++i) {
    auto [at, colour] = r.hoops[i];
    // The same board, at rest in the same frame, as the run without symbols.
    ASSERT_LT(glm::distance(at, board.hoops[i].first), 0.5f) << "hoop " << i << " is not where it was";
    float d = Difference(onShot, offShot, at);
    EXPECT_GT(d, 0.35f) << "no symbol on the hoop of colour " << colour.r << " " << colour.g << " " << colour.b << " at "
                        << at.x << "," << at.y;
  }
  // Away from the hoops the pictures agree: the symbols are all that changed.
  for (glm::vec2 p : {glm::vec2(20, 300), glm::vec2(270, 200), glm::vec2(520, 700)})
    EXPECT_LT(Difference(onShot, offShot, p), 0.02f) << p.x << "," << p.y;
}

}  // namespace

namespace {

// The pixels where two pictures differ, in one connected piece: its box.
struct Blob {
  glm::ivec2 lo{1 << 20}, hi{-(1 << 20)};
  int count = 0;
  glm::vec2 sum{0};
  glm::vec2 centre() const { return sum / float(std::max(count, 1)); }
  glm::ivec2 size() const { return hi - lo + 1; }
};

// The pieces of what changed between `a` and `b` inside a box around `at`.
std::vector<Blob> ChangedPieces(const Image& a, const Image& b, glm::ivec2 lo, glm::ivec2 hi) {
  lo = glm::max(lo, glm::ivec2(0));
  hi = glm::min(hi, glm::ivec2(a.w - 1, a.h - 1));
  glm::ivec2 n = hi - lo + 1;
  if (n.x <= 0 || n.y <= 0) return {};
  std::vector<int> seen(size_t(n.x * n.y), 0);
  auto changed = [&](glm::ivec2 p) {
    glm::vec2 q = glm::vec2(p) + 0.5f;
    return glm::distance(a.At(q), b.At(q)) > 0.3f;
  };
  std::vector<Blob> out;
  for (int y = 0; y < n.y; ++y)
    for (int x = 0; x < n.x; ++x) {
      if (seen[size_t(y * n.x + x)] || !changed(lo + glm::ivec2(x, y))) continue;
      Blob blob;
      std::vector<glm::ivec2> todo = {{x, y}};
      seen[size_t(y * n.x + x)] = 1;
      while (!todo.empty()) {
        glm::ivec2 p = todo.back();
        todo.pop_back();
        blob.lo = glm::min(blob.lo, lo + p);
        blob.hi = glm::max(blob.hi, lo + p);
        blob.sum += glm::vec2(lo + p);
        ++blob.count;
        for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(-1, 0), glm::ivec2(0, 1), glm::ivec2(0, -1)}) {
          glm::ivec2 q = p + d;
          if (q.x < 0 || q.y < 0 || q.x >= n.x || q.y >= n.y || seen[size_t(q.y * n.x + q.x)]) continue;
          if (!changed(lo + q)) continue;
          seen[size_t(q.y * n.x + q.x)] = 1;
          todo.push_back(q);
        }
      }
      out.push_back(blob);
    }
  return out;
}

// The fourteen-post board on a phone-sized window, where hoops are smallest: with symbols on,
// each hoop's symbol, found as what changed at its near side from the picture without them, is
// at least 10 px tall (the bar of Purple at least 10 px wide) and stands apart from its
// neighbours' symbols.
TEST(SymbolsOnSmallHoops, OnFourteenPostsAtPhoneSizeEverySymbolIsTenPixelsTall) {
  Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start";
  KeepGlDriverLoadedInChildren();
  TempDir dir;
  Image shots[2];
  Report boards[2];
  for (int on = 0; on < 2; ++on) {
    auto data = dir / ("data" + std::to_string(on));
    ASSERT_TRUE(rp::SettingsStore::Open(data).SetInt("symbols", on));
    auto shot = dir / ("board" + std::to_string(on) + ".png");
    Player p({"--seed", "3", "--data-dir", data.string(), "--dump-board", "--window-size", "390x844", "--level", "110",
              "--frames", "60", "--screenshot", shot.string()});
    ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 0) << "the player failed";
    boards[on] = Parse(p.lines());
    shots[on] = LoadPng(shot);
    ASSERT_EQ(shots[on].w, 390);
  }
  ASSERT_EQ(boards[0].postTaps.size(), 14u) << "level 110 should have fourteen posts";
  ASSERT_EQ(boards[1].hoops.size(), boards[0].hoops.size());
  ASSERT_GE(boards[1].hoops.size(), 40u);
  const glm::vec3 purple(0x74 / 255.0f, 0x21 / 255.0f, 0xC1 / 255.0f);
  for (size_t i = 0; i < boards[1].hoops.size(); ++i) {
    auto [at, colour] = boards[1].hoops[i];
    ASSERT_LT(glm::distance(at, boards[0].hoops[i].first), 0.5f) << "hoop " << i << " is not where it was";
    glm::ivec2 c(at);
    // The hoop's symbol lies across its near side, somewhat left or right of its middle.
    std::vector<Blob> pieces = ChangedPieces(shots[1], shots[0], c - glm::ivec2(30, 14), c + glm::ivec2(30, 14));
    const Blob* mine = nullptr;
    for (const Blob& b : pieces)
      if (std::abs(b.centre().y - at.y) <= 5 && std::abs(b.centre().x - at.x) <= 20 && (!mine || b.count > mine->count))
        mine = &b;
    ASSERT_TRUE(mine) << "no symbol on hoop " << i << " at " << at.x << "," << at.y;
    glm::ivec2 size = mine->size();
    bool bar = glm::distance(colour, purple) < 0.01f;
    EXPECT_GE(bar ? size.x : size.y, 10) << "the symbol on hoop " << i << " at " << at.x << "," << at.y << " is " << size.x
                                        << " by " << size.y << " px";
    EXPECT_LE(size.y, 20) << "the symbol on hoop " << i << " runs into its neighbours'";
  }
}

}  // namespace
