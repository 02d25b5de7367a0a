// A process that writes settings is killed with SIGKILL in the middle of its writes; every write it
// reported as finished must be in the file when the store is opened again.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/settings_store.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace rp {
namespace {

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Child SpawnWriter(const std::string& dir, const std::string& count) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::string program = RINGPEG_SETTINGS_WRITER;
  char* argv[] = {program.data(), const_cast<char*>(dir.c_str()), const_cast<char*>(count.c_str()), nullptr};
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ), 0) << program;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  child.out = fdopen(fds[0], "r");
  return child;
}

TEST(SettingsStoreKill, EveryReportedWriteSurvivesSigkill) {
  rp::testing::TempDir dir;
  // Far more writes than we wait for, so the kill lands while the child is still writing.
  Child child = SpawnWriter(dir.Path().string(), "1000000");
  ASSERT_GT(child.pid, 0);
  ASSERT_NE(child.out, nullptr);

  // Enough commits that the WAL is checkpointed a few times before the kill.
  const long killAfter = 1500;
  long lastDone = -1;
  char line[64];
  while (lastDone + 1 < killAfter && std::fgets(line, sizeof line, child.out)) {
    long n = -1;
    ASSERT_EQ(std::sscanf(line, "done %ld", &n), 1) << line;
    ASSERT_EQ(n, lastDone + 1);
    lastDone = n;
  }
  ASSERT_EQ(kill(child.pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
  ASSERT_EQ(lastDone + 1, killAfter) << "the writer stopped before it was killed";
  // The child may have reported more writes than we had read; those count as reported too.
  while (std::fgets(line, sizeof line, child.out)) {
    long n = -1;
    // The kill can cut the last line short; only whole lines are reports.
    if (std::sscanf(line, "done %ld", &n) == 1 && std::string(line).ends_with("\n")) lastDone = n;
  }
  std::fclose(child.out);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer finished instead of being killed";
  // The killed process never closed the database, so the recent commits live only in its WAL.
  EXPECT_TRUE(std::filesystem::exists(dir / "settings.db-wal"));

  CaptureSink capture;
  SettingsStore store = SettingsStore::Open(dir.Path());
  EXPECT_EQ(store.OpenResult(), SettingsOpenResult::Opened);
  EXPECT_TRUE(capture.Errors().empty());
  for (long i = 0; i <= lastDone; ++i) {
    std::string key = std::string("k").append(std::to_string(i));
    switch (i % 3) {
      case 0: ASSERT_EQ(store.GetInt(key, -1), i) << key; break;
      case 1: ASSERT_EQ(store.GetFloat(key, -1.0f), static_cast<float>(i) + 0.5f) << key; break;
      default: ASSERT_EQ(store.GetString(key, ""), "value " + key) << key; break;
    }
  }
  // The kill may have come after a write that was not yet reported, never before a reported one.
  EXPECT_GE(store.GetInt("counter", -1), lastDone);
}

}  // namespace
}  // namespace rp
