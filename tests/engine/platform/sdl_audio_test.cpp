#include "engine/platform/sdl_audio.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "tests/support/temp_dir.h"

namespace rp {
namespace {

SoundClip Constant(float value, size_t samples) {
  SoundClip c;
  c.samples.assign(samples, value);
  return c;
}

// SDL's "disk" driver writes the mixed stream to a file as the device would play it.
TEST(SdlAudio, ClipsPlayedTogetherAreMixedIntoTheStream) {
  testing::TempDir dir;
  std::filesystem::path raw = dir / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  auto opened = OpenSdlAudio();
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto sink = std::move(opened.value());
  // The second starts at most one buffer after the first, so it lies wholly within it.
  sink->Play("long", std::make_shared<const SoundClip>(Constant(0.25f, 4410)));
  sink->Play("short", std::make_shared<const SoundClip>(Constant(0.5f, 2205)));
  for (int i = 0; i < 400 && (!std::filesystem::exists(raw) || std::filesystem::file_size(raw) < 44100 * sizeof(float) / 2); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  sink.reset();

  std::ifstream in(raw, std::ios::binary);
  std::vector<float> stream;
  for (float f; in.read(reinterpret_cast<char*>(&f), sizeof f);) stream.push_back(f);
  ASSERT_GE(stream.size(), 4410u + 2 * 512);
  int both = 0, longOnly = 0, other = 0;
  for (float f : stream) {
    if (std::abs(f - 0.75f) < 1e-6f) ++both;
    else if (std::abs(f - 0.25f) < 1e-6f) ++longOnly;
    else if (f != 0) ++other;
  }
  EXPECT_EQ(both, 2205);
  EXPECT_EQ(longOnly, 4410 - 2205);
  EXPECT_EQ(other, 0);
}

TEST(SdlAudio, WithoutADeviceSoundsGoNowhereAfterOneLogLine) {
  struct Case {
    const char* driver;
    bool opens;
  };
  for (Case c : {Case{"dummy", true}, Case{"no-such-driver", false}}) {
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    CaptureSink log;
    {
      Scene scene;
      auto& sound = scene.Service<Sound>();
      sound.SetDeviceOpener(OpenSdlAudio);
      sound.Add("tick", Constant(0.1f, 100));
      sound.OpenDevice();
      // The attempt runs beside the frames; its outcome is taken in a frame.
      for (int i = 0; i < 500 && !sound.audible() && !log.ContainsPrefix("no audio device"); ++i) {
        scene.Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      for (int i = 0; i < 5; ++i) {
        sound.OpenDevice();  // tried once per run, not again
        sound.Play("tick");
        scene.Step(1.0f / 60);
      }
      EXPECT_EQ(sound.audible(), c.opens) << c.driver;
    }
    int lines = 0;
    for (const auto& l : log.Lines()) lines += l.rfind("no audio device", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lines, c.opens ? 0 : 1) << c.driver;
  }
}

}  // namespace
}  // namespace rp
