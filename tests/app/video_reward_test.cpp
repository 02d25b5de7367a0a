// The rewarded video's gems are kept the moment the video pays, not when it closes: the player in
// a real window is killed while the paid-for video still covers the screen, and the gems are in
// its SQLite store and on its counter when it starts again.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/prefs/settings_store.h"
#include "support/xvfb.h"
#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace rp::testing;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where a player's last report put the named button, window coordinates (down from the top).
std::optional<glm::ivec2> ButtonAt(const std::vector<std::string>& lines, const std::string& name, int windowHeight) {
  std::optional<glm::ivec2> at;
  const std::string prefix = "button " + name + " ";
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) != 0) continue;
    std::istringstream in(l.substr(prefix.size()));
    float x, y;
    if (in >> x >> y) at = glm::ivec2(int(x), windowHeight - int(y));
  }
  return at;
}

TEST(VideoReward, IsStoredWhenEarnedSoAPlayerKilledBeforeTheVideoClosesKeepsIt) {
  Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start";
  KeepGlDriverLoadedInChildren();
  TempDir dir;
  const std::string data = (dir.Path() / "data").string();
  const auto log = dir.Path() / "data" / "ringpeg.log";
  // Where "store" and the store's "watch video" stand, from a short run of its own.
  std::optional<glm::ivec2> store, video;
  {
    Player probe({"--data-dir", (dir.Path() / "probe").string(), "--seed", "3", "--dump-board", "--visit", "2,store",
                  "--frames", "5"});
    ASSERT_EQ(probe.Wait(), 0);
    store = ButtonAt(probe.lines(), "store", 960);
    video = ButtonAt(probe.lines(), "watch video", 960);
    ASSERT_TRUE(store && video) << "the probe reported no store or video button";
  }
  {
    Player p({"--data-dir", data, "--seed", "3", "--level", "2"});
    ASSERT_EQ(std::system("timeout 20 xdotool search --sync --onlyvisible --name '^Ringpeg$' > /dev/null"), 0);
    std::string window;
    {
      std::string idFile = (dir.Path() / "window").string();
      ASSERT_EQ(std::system(("xdotool search --onlyvisible --name '^Ringpeg$' > " + idFile).c_str()), 0);
      std::ifstream(idFile) >> window;
    }
    auto click = [&](glm::ivec2 at) {
      return std::system(("xdotool mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
                          " click --window " + window + " 1").c_str());
    };
    // The first video loads in a fraction of a second; a press before it has loaded shows nothing
    // and is logged, so the press is repeated until the video opens.
    ASSERT_EQ(click(*store), 0);
    bool opened = false;
    for (auto deadline = Clock::now() + std::chrono::seconds(20); !opened && Clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      opened = ReadAll(log).find("HandleRewardedAdOpening event received") != std::string::npos;
      if (!opened) {
        ASSERT_EQ(click(*video), 0);
      }
    }
    ASSERT_TRUE(opened) << "the video never opened:\n" << ReadAll(log);
    // Its countdown runs 15 s; nobody presses the overlay's close control.
    bool earned = false;
    for (auto deadline = Clock::now() + std::chrono::seconds(40); !earned && Clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      earned = ReadAll(log).find("rewarded video: 50 gems stored") != std::string::npos;
    }
    std::string lines = ReadAll(log);
    ASSERT_TRUE(earned) << "the video never paid its reward:\n" << lines;
    ASSERT_EQ(lines.find("HandleRewardedAdClosed event received"), std::string::npos) << "the video closed";
    kill(p.Pid(), SIGKILL);
    EXPECT_EQ(p.Wait(), 128 + SIGKILL);
  }
  // The store as the killed player left it, opened by the real store code.
  {
    auto stored = rp::SettingsStore::Open(data);
    EXPECT_EQ(stored.GetInt("gemcount", 0), 50);
  }
  // And the game started again shows them.
  Player again({"--data-dir", data, "--seed", "3", "--frames", "5", "--dump-board"});
  ASSERT_EQ(again.Wait(), 0);
  Report r = Parse(again.lines());
  auto count = FindText(r, "50");
  EXPECT_TRUE(count) << "the gem counter does not show the 50 gems after the restart";
}

}  // namespace
