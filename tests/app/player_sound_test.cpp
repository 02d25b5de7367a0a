// The player's sound end to end: SDL's "disk" driver stands in for a sound card and writes what
// the device would play to a file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace rp::testing;

std::vector<float> ReadStream(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<float> s;
  for (float f; in.read(reinterpret_cast<char*>(&f), sizeof f);) s.push_back(f);
  return s;
}

TEST(PlayerSound, AWindowHearsItsSolveAndAHeadlessRunOpensNoAudio) {
  Xvfb x;
  ASSERT_TRUE(x.ok());
  KeepGlDriverLoadedInChildren();
  TempDir dir;
  setenv("SDL_AUDIODRIVER", "disk", 1);

  auto window = dir / "window.raw";
  setenv("SDL_DISKAUDIOFILE", window.c_str(), 1);
  Player p({"--data-dir", (dir / "data").string(), "--visit", "2,solve", "--frames", "60"});
  ASSERT_EQ(p.Wait(std::chrono::seconds(90)), 0);
  auto stream = ReadStream(window);
  size_t heard = 0;
  for (float s : stream) heard += std::abs(s) > 0.01f ? 1 : 0;
  // Lifts, drops, finished posts, the celebration and the gems: over half a second of sound.
  EXPECT_GT(heard, 22050u) << "of " << stream.size() << " samples";

  auto headless = dir / "headless.raw";
  setenv("SDL_DISKAUDIOFILE", headless.c_str(), 1);
  std::string cmd = std::string(RINGPEG_PLAYER) + " --headless --autoplay --levels 1 --data-dir " + (dir / "data2").string() +
                    " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(headless)) << "a headless run opened the audio device";
}

}  // namespace
