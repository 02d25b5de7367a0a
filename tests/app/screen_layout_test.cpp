// The player's screens on phones of every shape, in real windows on a private Xvfb: where the
// board, the top bar and the ending page fall, read from --dump-board and checked against the
// screenshots.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <fstream>

#include "engine/prefs/settings_store.h"
#include "formats/nrbf/level.h"
#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace rp::testing;

// The dump's lines, cut into one report per visited level.
std::vector<std::pair<int, Report>> PerLevel(const std::vector<std::string>& lines) {
  std::vector<std::pair<int, Report>> out;
  std::vector<std::string> part;
  int level = -1;
  auto flush = [&] {
    if (level >= 0) out.emplace_back(level, Parse(part));
    part.clear();
  };
  for (const std::string& l : lines) {
    if (l.rfind("level ", 0) == 0) {
      flush();
      level = std::stoi(l.substr(6));
    }
    part.push_back(l);
  }
  flush();
  return out;
}

Box Union(const std::vector<Box>& boxes) {
  Box u = boxes.front();
  for (const Box& b : boxes) {
    u.lo = glm::min(u.lo, b.lo);
    u.hi = glm::max(u.hi, b.hi);
  }
  return u;
}

bool Inside(const Box& outer, const Box& b, float slack = 1) {
  return b.lo.x >= outer.lo.x - slack && b.lo.y >= outer.lo.y - slack && b.hi.x <= outer.hi.x + slack &&
         b.hi.y <= outer.hi.y + slack;
}

bool Overlap(const Box& a, const Box& b) {
  return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y;
}

class ScreenLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    KeepGlDriverLoadedInChildren();
  }
  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--seed", "3", "--data-dir", (data_ / "data").string(), "--dump-board"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  Xvfb xvfb_;
  TempDir data_;
};

// Portrait phones from narrow to wide, a tall one, and landscape windows; boards of 3 to 14 posts.
TEST_F(ScreenLayoutTest, EveryBoardFillsTheFreeSpaceOfEveryScreen) {
  const std::vector<glm::ivec2> sizes = {{360, 960}, {432, 960}, {540, 960}, {1080, 1920}, {960, 540}, {1080, 608}};
  const std::string levels = "1,13,20,60,110";
  const glm::vec3 postTone(0.914f, 0.863f, 0.788f);
  for (glm::ivec2 size : sizes) {
    std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
    SCOPED_TRACE(name);
    auto shot = data_ / (name + ".png");
    Player p(Args({"--window-size", name, "--visit", levels, "--frames", "8", "--screenshot", shot.string()}));
    ASSERT_EQ(p.Wait(std::chrono::seconds(120)), 0) << "the player failed";
    auto reports = PerLevel(p.lines());
    ASSERT_EQ(reports.size(), 5u);
    for (auto& [level, r] : reports) {
      SCOPED_TRACE("level " + std::to_string(level));
      ASSERT_TRUE(r.area);
      ASSERT_FALSE(r.postBoxes.empty());
      ASSERT_EQ(r.lifts.size(), r.postBoxes.size());
      EXPECT_EQ(r.backgroundCovers, std::optional<bool>(true)) << "a corner of the window shows past the background";
      const Box area = *r.area;
      std::vector<Box> board = r.postBoxes;
      board.insert(board.end(), r.hoopBoxes.begin(), r.hoopBoxes.end());
      for (const Box& b : board)
        EXPECT_TRUE(Inside(area, b)) << "a post or hoop at " << b.lo.x << "," << b.lo.y << " .. " << b.hi.x << "," << b.hi.y
                                     << " leaves the free space " << area.lo.x << "," << area.lo.y << " .. " << area.hi.x
                                     << "," << area.hi.y;
      for (glm::vec2 lift : r.lifts) {
        EXPECT_TRUE(area.Contains(lift)) << "a lifted hoop would leave the free space at " << lift.x << "," << lift.y;
        board.push_back(Box{lift, lift});
      }
      // Reset and undo far enough apart for a thumb: a thumb's width (44 pt, a window pixel here)
      // between them, well past the 8 pt that touch guidelines ask between any two targets.
      std::optional<Box> reset, undo;
      for (auto& [sprite, b] : r.images) {
        if (sprite == "reset") reset = b;
        if (sprite == "undo") undo = b;
      }
      ASSERT_TRUE(reset && undo) << "reset or undo is not on the screen";
      float gap = std::max({undo->lo.x - reset->hi.x, reset->lo.x - undo->hi.x, undo->lo.y - reset->hi.y,
                            reset->lo.y - undo->hi.y});
      EXPECT_GE(gap, 44.0f) << "reset and undo stand " << gap << " pt apart";
      // A lifted hoop shows whole and over no other post's stack.
      ASSERT_FALSE(r.liftBoxes.empty());
      for (auto& [i, lifted] : r.liftBoxes) {
        EXPECT_TRUE(Inside(Box{{0, 0}, glm::vec2(size)}, lifted)) << "the hoop lifted off post " << i << " leaves the window";
        for (auto& [j, stack] : r.stackBoxes) {
          Box inner{stack.lo + 0.5f, stack.hi - 0.5f};
          EXPECT_TRUE(i == j || !Overlap(lifted, inner)) << "the hoop lifted off post " << i << " covers the stack of post " << j;
        }
      }
      Box u = Union(board);
      glm::vec2 fill = (u.hi - u.lo) / (area.hi - area.lo);
      EXPECT_GE(std::max(fill.x, fill.y), 0.8f) << "the board fills " << fill.x << " of the width and " << fill.y
                                                << " of the height";

      // The picture agrees: the posts' tops show in the post's colour where the dump puts them.
      Image im = LoadPng(VisitShot(shot, level));
      ASSERT_EQ(im.w, size.x);
      ASSERT_EQ(im.h, size.y);
      int seen = 0;
      for (glm::vec2 top : r.postTops) seen += SameHue(im.At(top), postTone) ? 1 : 0;
      EXPECT_GE(seen, int(r.postTops.size()) / 2) << "too few posts drawn where the dump puts them";
    }
  }
}

// The tutorial's words and its button keep to the free space on every shape: neither the page's
// text, nor "got it", nor the board's own line of help covers a post or a hoop it explains.
TEST_F(ScreenLayoutTest, TheTutorialKeepsItsTextAndButtonOffThePosts) {
  for (std::string size : {"390x844", "1280x720", "2560x1440", "360x960"}) {
    SCOPED_TRACE(size);
    Player p(Args({"--level", "1", "--window-size", size, "--frames", "20"}));
    ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 0);
    Report r = Parse(p.lines());
    ASSERT_TRUE(r.pagesShown.count("tutorial"));
    ASSERT_EQ(r.postBoxes.size(), 3u);
    std::vector<std::pair<std::string, Box>> words;
    for (const char* t : {"Move the top hoop", "Tap a post"})
      if (auto b = FindText(r, t)) words.emplace_back(t, *b);
    for (auto& [sprite, box] : r.images)
      if (sprite == "button_green") words.emplace_back("got it", box);
    ASSERT_EQ(words.size(), 3u) << "the page's text, the board's line and \"got it\"";
    std::vector<Box> board = r.postBoxes;
    board.insert(board.end(), r.hoopBoxes.begin(), r.hoopBoxes.end());
    for (auto& [what, box] : words)
      for (const Box& b : board)
        EXPECT_FALSE(Overlap(box, b)) << what << " covers the board at " << b.lo.x << "," << b.lo.y << " .. " << b.hi.x << ","
                                      << b.hi.y;
  }
}

TEST_F(ScreenLayoutTest, TopBarLabelAndGemCounterNeverMeetOnTheNarrowestPhone) {
  ASSERT_TRUE(rp::SettingsStore::Open(data_ / "data").SetInt("gemcount", 999999));
  auto shot = data_ / "top.png";
  Player p(Args({"--window-size", "360x960", "--level", "9999", "--frames", "20", "--screenshot", shot.string()}));
  ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 0);
  Report r = Parse(p.lines());
  auto label = FindText(r, "level 9999");
  auto gems = FindText(r, "999999");
  ASSERT_TRUE(label && gems);
  auto icon = std::find_if(r.images.begin(), r.images.end(), [&](auto& i) {
    return i.first == "gem" && i.second.lo.y > label->lo.y - 40;
  });
  ASSERT_NE(icon, r.images.end()) << "no gem icon in the top bar";
  EXPECT_FALSE(Overlap(*label, *gems));
  EXPECT_FALSE(Overlap(*label, icon->second));
  EXPECT_FALSE(Overlap(icon->second, *gems));

  // Both are drawn, and no letter spills out of its box towards the other.
  Image im = LoadPng(shot);
  EXPECT_GT(WhiteShare(im, *label), 0.04f);
  EXPECT_GT(WhiteShare(im, *gems), 0.03f);
  // The letters' own extents, from the picture: white columns in the bar's band.
  auto whiteColumns = [&](const Box& box, float& first, float& last) {
    first = 1e9f;
    last = -1e9f;
    for (float x = std::max(0.0f, box.lo.x); x <= std::min(float(im.w - 1), box.hi.x); x += 1)
      for (float y = box.lo.y; y <= box.hi.y; y += 1) {
        glm::vec3 c = im.At({x, y});
        if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
  };
  float labelFirst, labelLast, gemsFirst, gemsLast;
  Box labelBand{{label->lo.x, label->lo.y}, {label->hi.x, label->hi.y}};
  labelBand.hi.x = std::min(label->hi.x, gems->lo.x - 1);
  whiteColumns(labelBand, labelFirst, labelLast);
  Box gemsBand = *gems;
  gemsBand.lo.x = std::max(gems->lo.x, label->hi.x + 1);
  gemsBand.hi.x = std::min(gems->hi.x, icon->second.lo.x - 1);
  whiteColumns(gemsBand, gemsFirst, gemsLast);
  EXPECT_GE(gemsFirst - labelLast, 4) << "the level label ends at x " << labelLast << " and the count starts at " << gemsFirst;
  EXPECT_LT(gemsLast, icon->second.lo.x) << "the count runs into the gem icon";
}

// Escape in a real window is the back key: the first pauses, the second, on the pause page, quits.
TEST_F(ScreenLayoutTest, EscapePausesFromTheBoardAndASecondEscapeQuits) {
  Player p(Args({"--level", "2"}));
  ASSERT_TRUE(p.Until("board ")) << "the player reported no board";
  std::string idFile = (data_ / "window").string();
  ASSERT_EQ(std::system(("xdotool search --sync --onlyvisible --name '^Ringpeg$' > " + idFile).c_str()), 0);
  std::string window;
  std::ifstream(idFile) >> window;
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(std::system(("xdotool key --window " + window + " Escape").c_str()), 0);
  ASSERT_TRUE(p.Until("page settings shown")) << "Escape on the board did not pause";
  ASSERT_EQ(std::system(("xdotool key --window " + window + " Escape").c_str()), 0);
  EXPECT_EQ(p.Wait(), 0) << "a second Escape on the pause page should quit";
}

// Three rows of three posts, one move from solved (the last post's hoop onto the one before it),
// so the ending comes with every hoop still on the board for its first second.
void WriteOneMovePack(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "levels");
  std::filesystem::copy_file(std::filesystem::path(RINGPEG_ASSETS) / "scene.json", dir / "scene.json");
  std::filesystem::copy(std::filesystem::path(RINGPEG_ASSETS) / "lang", dir / "lang", std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  rp::nrbf::Level level;
  for (int k = 0; k < 9; ++k) {
    std::vector<int32_t> vial(4, k < 7 ? k : 7);
    if (k == 7) vial[0] = -1;
    if (k == 8) vial = {-1, -1, -1, 7};
    level.vialContents.push_back(vial);
    level.vialPositions.push_back({(k % 3 - 1) * 1.65f, (1 - k / 3) * 2.2f});
  }
  auto bytes = rp::nrbf::WriteLevel(level);
  // Level 2: level 1 would open on the tutorial page.
  for (const char* name : {"data1.bytes", "data2.bytes"})
    std::ofstream(dir / "levels" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(ScreenLayoutTest, EndingPageKeepsItsHeadingAndCounterOffTheBoard) {
  auto assets = data_ / "assets";
  WriteOneMovePack(assets);
  for (std::string size : {"360x960", "1080x608"}) {
    SCOPED_TRACE(size);
    auto shot = data_ / ("ending-" + size + ".png");
    auto solvedShot = data_ / ("ending-" + size + "-2-solve.png");
    // 40 frames after the last move: the ending shows from 0.4 s, the first hoop turns into a gem at 1 s.
    Player p(Args({"--assets", assets.string(), "--level", "2", "--window-size", size, "--visit", "2,solve", "--frames", "40",
                   "--screenshot", shot.string()}));
    ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 0);
    ASSERT_TRUE(Parse(p.lines()).pagesShown.count("ending")) << "the solved board brought no ending page";
    // What the picture after the last move shows: the dump from its last report on.
    size_t last = 0;
    for (size_t i = 0; i < p.lines().size(); ++i)
      if (p.lines()[i].rfind("area ", 0) == 0) last = i;
    Report r = Parse(std::vector<std::string>(p.lines().begin() + long(last), p.lines().end()));
    ASSERT_EQ(r.hoopBoxes.size(), 32u) << "every hoop should still be on the board";
    std::vector<std::pair<std::string, Box>> content;
    for (const char* t : {"Level complete", "0", "level 2 \u2022 moves 1"})
      if (auto b = FindText(r, t)) content.emplace_back(t, *b);
    Image im = LoadPng(solvedShot);
    // The gem template waits far off the screen; the icon is the gem on it.
    for (auto& [sprite, box] : r.images)
      if (sprite == "gem" && box.hi.x > 0 && box.lo.x < im.w && box.hi.y > 0 && box.lo.y < im.h)
        content.emplace_back("gem icon", box);
    ASSERT_EQ(content.size(), 4u) << "the heading, the counter (no gem has landed yet), the level with its moves and the gem icon";
    for (auto& [what, box] : content)
      for (const Box& hoop : r.hoopBoxes)
        EXPECT_FALSE(Overlap(box, hoop)) << what << " covers a hoop at " << hoop.lo.x << "," << hoop.lo.y;
    EXPECT_GT(WhiteShare(im, content[0].second), 0.04f) << "the heading is not drawn";
  }
}

// The level map at every window shape: opened from the level label on level 30, its rows (the
// current level among them) stand inside the window, one under another, clear of the day's
// puzzle and the endless road above them.
TEST_F(ScreenLayoutTest, TheLevelMapFitsEveryScreenWithTheCurrentLevelInView) {
  const std::vector<glm::ivec2> sizes = {{360, 960}, {432, 960}, {540, 960}, {1080, 1920}, {960, 540}, {1080, 608}};
  for (glm::ivec2 size : sizes) {
    std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
    SCOPED_TRACE(name);
    Player p(Args({"--level", "30", "--window-size", name, "--visit", "30,levels", "--frames", "8"}));
    ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 0) << "the player failed";
    ASSERT_TRUE(Parse(p.lines()).pagesShown.count("levels")) << "the level label did not open the map";
    size_t last = 0;
    for (size_t i = 0; i < p.lines().size(); ++i)
      if (p.lines()[i].rfind("area ", 0) == 0) last = i;
    Report r = Parse(std::vector<std::string>(p.lines().begin() + long(last), p.lines().end()));
    std::vector<std::pair<std::string, Box>> rows;
    for (auto& [text, box] : r.texts)
      if (text.rfind("level ", 0) == 0 && (text.find("par") != std::string::npos || text.find("next") != std::string::npos))
        rows.emplace_back(text, box);
    ASSERT_GE(rows.size(), 5u) << "too few rows of the map show";
    EXPECT_TRUE(FindText(r, "level 30 ")) << "the current level is not in view";
    auto daily = FindText(r, "today's puzzle"), endless = FindText(r, "endless");
    ASSERT_TRUE(daily && endless) << "the day's puzzle and the endless road are not on the map";
    const Box window{{0, 0}, glm::vec2(size)};
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& [text, box] = rows[i];
      EXPECT_TRUE(Inside(window, box)) << text << " leaves the window";
      EXPECT_FALSE(Overlap(box, *daily) || Overlap(box, *endless)) << text << " runs under the entries above the list";
      for (size_t j = i + 1; j < rows.size(); ++j) EXPECT_FALSE(Overlap(box, rows[j].second)) << text << " meets " << rows[j].first;
    }
  }
}

}  // namespace
