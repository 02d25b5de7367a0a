// Making a level off the frame: on a worker, or a slice a poll, the level handed over is the one
// the maker makes in one go, and it is handed over once.
#include "game/made/level_job.h"

#include <gtest/gtest.h>

#include <vector>

namespace game {
namespace {

// The modes this build has: the page's build without threads makes slices only.
std::vector<LevelJob::Mode> Modes() {
  if (LevelJob::DefaultMode() == LevelJob::Mode::Slices) return {LevelJob::Mode::Slices};
  return {LevelJob::Mode::Worker, LevelJob::Mode::Slices};
}

TEST(LevelJob, BothModesHandOverTheLevelTheMakerMakes) {
  rp::rules::MadeLevel whole = rp::rules::MakeEndless(30);
  ASSERT_TRUE(whole.made);
  for (LevelJob::Mode mode : Modes()) {
    SCOPED_TRACE(int(mode));
    LevelJob job(mode);
    EXPECT_FALSE(job.Poll().has_value());
    rp::rules::MakeBudget small;
    small.slicePositions = 2'000;
    job.Start(rp::rules::EndlessMaker(30, small));
    EXPECT_TRUE(job.Busy());
    std::optional<rp::rules::MadeLevel> made;
    // Polled as the frames would, until it is handed over.
    while (!(made = job.Poll())) {
      ASSERT_TRUE(job.Busy());
      std::this_thread::yield();
    }
    EXPECT_FALSE(job.Busy());
    EXPECT_EQ(made->level, whole.level);
    EXPECT_EQ(made->par, whole.par);
    EXPECT_FALSE(job.Poll().has_value());
    if (mode == LevelJob::Mode::Slices) {
      EXPECT_GE(job.Slices(), 1);
    }
  }
}

// A making dropped for another, or left when the job goes, never hands over the first level.
TEST(LevelJob, ANewMakingReplacesTheOneUnderWay) {
  for (LevelJob::Mode mode : Modes()) {
    SCOPED_TRACE(int(mode));
    LevelJob job(mode);
    job.Start(rp::rules::EndlessMaker(40));
    job.Start(rp::rules::DailyMaker({2027, 1, 4}));
    std::optional<rp::rules::MadeLevel> made;
    while (!(made = job.Poll())) std::this_thread::yield();
    EXPECT_EQ(made->level, rp::rules::MakeDaily({2027, 1, 4}).level);
    LevelJob left(mode);
    left.Start(rp::rules::EndlessMaker(45));
  }
}

}  // namespace
}  // namespace game
