// The player's developer command: `ringpeg --post-level N --bridge-url URL` as a real process
// against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/plugins/http/form_server.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

int RunPlayer(const std::string& args) {
  std::string exe = std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/app/ringpeg";
  return WEXITSTATUS(std::system((exe + " " + args + " >/dev/null 2>&1").c_str()));
}

TEST(PostLevel, UploadsBothFilesOfTheLevelFromTheDataFolderAndExits) {
  rp::http::testing::FormServer server;
  rp::testing::TempDir data;
  std::ofstream(data / "data7.dat", std::ios::binary) << "level seven";
  std::ofstream(data / "edit7.dat", std::ios::binary) << "editor seven";
  ASSERT_EQ(RunPlayer("--post-level 7 --bridge-url " + server.Url("") + " --data-dir " + data.Path().string()), 0);
  std::vector<std::string> names;
  for (const auto& up : server.Uploads())
    for (const auto& part : up.parts)
      if (part.name == "media") names.push_back(part.filename + "=" + part.content);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data7.dat=level seven", "edit7.dat=editor seven"}));
}

TEST(PostLevel, MissingFilesAndNoServerStillEndTheRun) {
  rp::testing::TempDir data;
  EXPECT_EQ(RunPlayer("--post-level 2 --bridge-url http://127.0.0.1:1 --data-dir " + data.Path().string()), 0);
}

}  // namespace
}  // namespace app
