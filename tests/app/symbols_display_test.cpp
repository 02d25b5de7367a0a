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
