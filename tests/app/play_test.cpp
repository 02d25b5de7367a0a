// The player's developer command: `ringpeg --post-level N --bridge-url URL` as a real process
// against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/plugins/http/form_server.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

int RunPlayer(const std::string& args, const std::string& env = "", const std::string& err = "/dev/null") {
  std::string exe = std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/app/ringpeg";
  return WEXITSTATUS(std::system((env + " " + exe + " " + args + " >/dev/null 2>" + err).c_str()));
}

// The dynamic loader's own account of what it loaded: libcurl only for a run that uploads.
bool LoadsLibcurl(const rp::testing::TempDir& data, const std::string& args) {
  std::string trace = (data / "loader.txt").string();
  EXPECT_EQ(RunPlayer(args + " --data-dir " + data.Path().string(), "LD_DEBUG=files", trace), 0);
  std::ifstream in(trace);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("file=libc.so.6"), std::string::npos) << "no loader trace";
  return text.find("file=libcurl") != std::string::npos;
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

TEST(PostLevel, OnlyAnUploadLoadsTheHttpLibrary) {
  rp::testing::TempDir data;
  EXPECT_FALSE(LoadsLibcurl(data, "--headless --frames 3"));
  std::ofstream(data / "data2.dat", std::ios::binary) << "level two";
  EXPECT_TRUE(LoadsLibcurl(data, "--post-level 2 --bridge-url http://127.0.0.1:1"));
}

TEST(PostLevel, MissingFilesAndNoServerStillEndTheRun) {
  rp::testing::TempDir data;
  EXPECT_EQ(RunPlayer("--post-level 2 --bridge-url http://127.0.0.1:1 --data-dir " + data.Path().string()), 0);
}

}  // namespace
}  // namespace app
