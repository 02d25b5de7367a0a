// The window loads the game on a thread of its own while it opens, then steps it on the thread
// that owns the window: the game has to play there, and work other threads hand to the main
// thread has to land there, not on the thread that loaded it. Run under the tsan preset too.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/main_thread.h"
#include "game/core/post.h"
#include "tests/support/game_harness.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

TEST(ThreadedStart, AGameLoadedOnAnotherThreadPlaysOnTheThreadThatStepsIt) {
  rp::testing::TempDir assets;
  testing::WriteLevelPack(assets.Path(), 2, [](int) { return testing::ThreePosts({0, 0, 1, -1}, {1, 1, 0, -1}); });
  HarnessOptions o;
  o.assetsDir = assets.Path();
  o.level = 2;  // no tutorial
  o.startOnAnotherThread = true;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  EXPECT_TRUE(rp::IsMainThread()) << "the loading thread took the place of the one that steps the game";
  ASSERT_TRUE(h.driver().WaitSettled());

  std::thread::id ranOn;
  std::thread([&] { rp::MainThread().Post([&] { ranOn = std::this_thread::get_id(); }); }).join();
  h.Frames(1);
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "posted work ran elsewhere, or not at all";

  ASSERT_EQ(Post::pool.size(), 3u);
  EXPECT_TRUE(h.driver().PlayMove(0, 2));
  EXPECT_EQ(Post::pool[0]->hoops.size(), 2u);
  EXPECT_EQ(Post::pool[2]->hoops.size(), 1u);
}

}  // namespace
}  // namespace game
