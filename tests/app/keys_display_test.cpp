// The player in a real window on a private Xvfb, played with the keyboard alone (xdotool's key
// presses through the X server, as a player's keyboard makes them): level 1 from its tutorial to
// the next level, then the store and the pause page opened, used and closed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/settings_store.h"
#include "support/xvfb.h"
#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace rp::testing;

class KeysDisplayTest : public ::testing::Test {
 protected:
  KeysDisplayTest() : xvfb_("1080x1920x24") {}
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    KeepGlDriverLoadedInChildren();
  }
  std::string Window() {
    std::string idFile = (data_ / "window").string();
    if (std::system(("timeout 20 xdotool search --sync --onlyvisible --name '^Ringpeg$' > " + idFile).c_str()) != 0)
      return {};
    std::string window;
    std::ifstream(idFile) >> window;
    return window;
  }
  // Keys typed into the player's window, a short pause after each so every press has its frames.
  int Keys(const std::string& window, const std::vector<std::string>& keys) {
    std::string words = "xdotool windowfocus --sync " + window;
    for (const std::string& k : keys)
      words += " key --delay 0 " + k + " sleep 0.12";
    return std::system(words.c_str());
  }
  std::string LogText() {
    std::ifstream in(data_ / "data" / "ringpeg.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Xvfb xvfb_;
  TempDir data_;
};

TEST_F(KeysDisplayTest, KeysAloneSolveLevelOneAndOpenUseAndCloseTheStoreAndThePausePage) {
  Player p({"--seed", "3", "--data-dir", (data_ / "data").string(), "--dump-board", "--level", "1", "--window-size",
            "540x960"});
  ASSERT_TRUE(p.Until("board ", std::chrono::seconds(30)));
  ASSERT_TRUE(p.Until("page tutorial shown"));
  const std::string window = Window();
  ASSERT_FALSE(window.empty());

  // The first key shows the ring on the tutorial's "got it"; Enter presses it.
  ASSERT_EQ(Keys(window, {"Tab", "Return"}), 0);
  ASSERT_TRUE(p.Until("page tutorial hidden")) << LogText();
  // Level 1's shortest solution (the pack's record): each move by a post's number and Enter.
  const int moves[4][2] = {{0, 1}, {2, 1}, {2, 0}, {2, 1}};
  for (auto [from, to] : moves) {
    ASSERT_EQ(Keys(window, {std::to_string(from + 1), "Return", std::to_string(to + 1), "space", "sleep 0.4"}), 0);
  }
  ASSERT_TRUE(p.Until("page ending shown", std::chrono::seconds(10))) << LogText();
  ASSERT_TRUE(p.Until("button nextlevel shown", std::chrono::seconds(10)));
  ASSERT_EQ(Keys(window, {"Return"}), 0);
  ASSERT_TRUE(p.Until("level 2", std::chrono::seconds(10))) << "Enter on the ending's next level\n" << LogText();
  // The next level may bring an interstitial ad over the game: Enter presses its close control.
  if (p.Until("page ad shown", std::chrono::seconds(3))) {
    ASSERT_EQ(Keys(window, {"Return"}), 0);
    ASSERT_TRUE(p.Until("page ad hidden")) << "Enter on the ad's close control";
  }

  // The store by Tab from the board (reset, skip, store), a skin chosen again, which leaves it.
  ASSERT_EQ(Keys(window, {"Tab", "Tab", "Tab", "Return"}), 0);
  ASSERT_TRUE(p.Until("page store shown")) << LogText();
  ASSERT_EQ(Keys(window, {"Tab", "Return"}), 0);
  ASSERT_TRUE(p.Until("page store hidden")) << "Enter on the chosen skin's cell\n" << LogText();
  // Again, by Shift+Tab back past the first stop round to it, and Escape, the back key, leaves it.
  ASSERT_EQ(Keys(window, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "Return"}), 0);
  ASSERT_TRUE(p.Until("page store shown")) << LogText();
  ASSERT_EQ(Keys(window, {"Escape"}), 0);
  ASSERT_TRUE(p.Until("page store hidden"));

  // The pause page: Escape from the board, the sound switch by Tab and Space, then resume.
  ASSERT_EQ(Keys(window, {"Escape"}), 0);
  ASSERT_TRUE(p.Until("page settings shown")) << LogText();
  ASSERT_EQ(Keys(window, {"Tab", "Tab", "Tab", "space", "shift+Tab", "shift+Tab", "shift+Tab", "Return"}), 0);
  ASSERT_TRUE(p.Until("page settings hidden")) << LogText();
  p.Close();
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(rp::SettingsStore::Open(data_ / "data").GetInt("sound", 1), 0) << "Space on the pause page's sound switch";
  EXPECT_EQ(rp::SettingsStore::Open(data_ / "data").GetInt("level", 0), 2);
}

}  // namespace
