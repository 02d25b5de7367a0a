// The player's developer command: `ringpeg --post-level N --bridge-url URL` as a real process
// against a real server on 127.0.0.1: what it prints for each file and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "tests/plugins/http/form_server.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using rp::testing::Quote;

// The prefix goes unquoted before the player's path, so it can be a wrapper command, and it must
// bring its own trailing space. The URL is quoted so that an empty one still arrives as an
// argument.
rp::testing::ProcessResult PostLevel(int level, const std::string& url, const fs::path& data, const std::string& prefix = "") {
  return rp::testing::RunCommand(prefix + Quote(rp::testing::PlayerPath()) + " --post-level " + std::to_string(level) +
                                 " --bridge-url " + Quote(url) + " --data-dir " + Quote(data.string()));
}

// The dynamic loader's own account of what a run loaded.
bool LoadsLibcurl(const std::string& args) {
  // LD_DEBUG=files makes glibc's loader trace the objects it loads, including those opened later
  // with dlopen, so a library loaded on demand is seen too.
  auto r = rp::testing::RunCommand("LD_DEBUG=files " + Quote(rp::testing::PlayerPath()) + " " + args);
  // Without this check a missing trace would look the same as a run that did not load libcurl, and
  // the EXPECT_FALSE below would pass for nothing.
  EXPECT_NE(r.output.find("file=libc.so.6"), std::string::npos) << "no loader trace";
  return r.output.find("file=libcurl") != std::string::npos;
}

// libcurl and the libraries it pulls in are loaded only by a run that uploads.
TEST(PostLevel, OnlyAnUploadLoadsTheHttpLibrary) {
  rp::testing::TempDir data;
  std::string dir = " --data-dir " + Quote(data.Path().string());
  EXPECT_FALSE(LoadsLibcurl("--headless --frames 3" + dir));
  std::ofstream(data / "data2.dat", std::ios::binary) << "level two";
  // Neither the exit status nor the upload's outcome is looked at, so no server is needed;
  // data2.dat gives the run a file to send.
  EXPECT_TRUE(LoadsLibcurl("--post-level 2 --bridge-url http://127.0.0.1:1" + dir));
}

TEST(PostLevel, UploadsBothFilesOfTheLevelFromTheDataFolderAndExits) {
  rp::http::testing::FormServer server;
  rp::testing::TempDir data;
  std::ofstream(data / "data7.dat", std::ios::binary) << "level seven";
  std::ofstream(data / "edit7.dat", std::ios::binary) << "editor seven";
  auto r = PostLevel(7, server.Url(""), data.Path());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("data7 (" + (data / "data7.dat").string() + "): accepted (200)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("edit7 (" + (data / "edit7.dat").string() + "): accepted (200)"), std::string::npos) << r.output;
  std::vector<std::string> names;
  for (const auto& up : server.Uploads())
    for (const auto& part : up.parts)
      if (part.name == "media") names.push_back(part.filename + "=" + part.content);
  // The two uploads may be recorded in either order, so they are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data7.dat=level seven", "edit7.dat=editor seven"}));
}

// Only scheme, host and port make a bridge URL; anything else is refused before a thing is sent.
TEST(PostLevel, URLsWithMoreOrLessThanSchemeHostAndPortAreRefused) {
  rp::http::testing::FormServer server;
  rp::testing::TempDir data;
  std::ofstream(data / "data1.dat") << "d";
  std::ofstream(data / "edit1.dat") << "e";
  // The scheme is cut off so that cases can be built around the live server's host and port; a URL
  // let through by mistake could then reach it and show in the final upload count.
  std::string hostPort = server.Url("").substr(std::string("http://").size());
  std::string port = hostPort.substr(hostPort.find(':') + 1);
  struct Case {
    std::string url;
    int status;
    std::string line;
  };
  // The last row is the counterpart of the first: a lone trailing slash counts as no path and is
  // accepted, while /level is refused.
  const Case cases[] = {
      {"http://" + hostPort + "/level", 2, "it has a path, query or fragment"},
      {"http://" + hostPort + "/?token=abc", 2, "it has a path, query or fragment"},
      {"http://" + hostPort + "#top", 2, "it has a path, query or fragment"},
      {"ftp://" + hostPort, 2, "the scheme \"ftp\" is not http or https"},
      {hostPort, 2, "it has no scheme"},
      {"http://:80", 2, "it has no host"},
      {"http://127.0.0.1:99999", 2, "the port \"99999\" is not a number from 1 to 65535"},
      {"", 2, "it is empty"},
      {"http://999.0.0.1:" + port, 2, "the host \"999.0.0.1\" is not an IPv4 address"},
      {"http://127.0.1:" + port, 2, "the host \"127.0.1\" is not an IPv4 address"},
      {"http://a..b:" + port, 2, "the host \"a..b\" is not a host name"},
      {"http://-dev-.local:" + port, 2, "the host \"-dev-.local\" is not a host name"},
      {"http://dev_box:" + port, 2, "the host \"dev_box\" is not a host name"},
      {"http://[::1:" + port, 2, "is not an IPv6 address in brackets"},
      {"http://[zz]:" + port, 2, "the host \"[zz]\" is not an IPv6 address in brackets"},
      {"http://" + hostPort + "/", 0, "data1 (" + (data / "data1.dat").string() + "): accepted (200)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = PostLevel(1, c.url, data.Path());
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    if (c.status == 2) {
      EXPECT_NE(r.output.find("ringpeg: --bridge-url " + c.url + " is refused: "), std::string::npos);
    }
  }
  // Both uploads come from the accepted last row, data1 and edit1; the fifteen refused rows added
  // none.
  EXPECT_EQ(server.Uploads().size(), 2u);
}

// The run's outcome is the server's answer: any 2xx is taken, whatever the size of its body (read
// and dropped past a bound), and anything else is refused with its status.
TEST(PostLevel, TheOutcomeFollowsTheServersStatus) {
  rp::http::testing::FormServer server;
  rp::testing::TempDir data;
  std::ofstream(data / "data3.dat") << "d";
  std::ofstream(data / "edit3.dat") << "e";
  struct Case {
    int status;
    size_t bodyBytes;
    int exit;
    std::string line;
  };
  // 10u << 20 is a body of 10,485,760 bytes, paired with both a 200 and a 500 to show that size
  // does not sway the outcome. A 302 is reported as a refusal. Exit status 1 means not accepted,
  // as distinct from the 2 of a bad URL.
  const Case cases[] = {
      {200, 10u << 20, 0, "accepted (200)"},
      {201, 0, 0, "accepted (201)"},
      {204, 0, 0, "accepted (204)"},
      {302, 0, 1, "refused (302)"},
      {404, 0, 1, "refused (404)"},
      {500, 10u << 20, 1, "refused (500)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " with " + std::to_string(c.bodyBytes) + " bytes");
    server.AnswerWith(c.status, c.bodyBytes);
    auto r = PostLevel(3, server.Url(""), data.Path());
    EXPECT_EQ(r.status, c.exit) << r.output;
    EXPECT_NE(r.output.find("data3 (" + (data / "data3.dat").string() + "): " + c.line), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("edit3 (" + (data / "edit3.dat").string() + "): " + c.line), std::string::npos) << r.output;
  }
}

// A level file that cannot be read is a line of its own; the other file still goes up, and the
// run says it was not all accepted.
TEST(PostLevel, AnUnreadableFileIsReportedAndTheOtherStillGoesUp) {
  std::string skip;
  // Fills skip with a reason when no unprivileged run is possible; otherwise the returned text is
  // the command prefix for PostLevel.
  std::string unprivileged = rp::testing::Unprivileged(&skip);
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> make;
    std::string line;
    bool unprivileged = false;
  };
  // Each maker gets a path that does not exist yet. A plain open and read would hang on two of
  // these rows: opening a FIFO for reading blocks while it has no writer, and /dev/zero has no end
  // of file.
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "not sent: cannot open "},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "is a folder, not a file"},
      {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }, "is not a regular file"},
      {"/dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "is not a regular file"},
      {"over the size limit",
       [](const fs::path& f) {
         std::ofstream big(f, std::ios::binary);
         // Seeking to 9 << 20 and writing one byte makes a file of 9,437,185 bytes, past the
         // 8,388,608 limit, without writing the gap.
         big.seekp(9 << 20);
         big.put('x');
       },
       "is larger than the limit of 8388608 bytes"},
      {"no permission",
       [](const fs::path& f) {
         std::ofstream(f) << "secret";
         // Mode 0600 with root as owner shuts out other users, but root itself could still read
         // the file, hence the unprivileged run for this row.
         chmod(f.c_str(), 0600);
         chown(f.c_str(), 0, 0);
       },
       "Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged && !skip.empty()) {
      std::printf("skipped \"%s\": %s\n", c.what, skip.c_str());
      continue;
    }
    // A fresh server and folder for each row keep the upload count at one and leave data4.dat's
    // path free for calls that fail on an existing name, such as mkfifo.
    rp::http::testing::FormServer server;
    rp::testing::TempDir data;
    std::ofstream(data / "edit4.dat") << "editor";
    // Comes before make, so that it cannot alter the owner or mode that make gives the file under
    // test.
    rp::testing::GiveToNobody(data.Path());
    c.make(data / "data4.dat");
    auto r = PostLevel(4, server.Url(""), data.Path(), c.unprivileged ? unprivileged : "");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("data4 (" + (data / "data4.dat").string() + "): not sent: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("edit4 (" + (data / "edit4.dat").string() + "): accepted (200)"), std::string::npos) << r.output;
    ASSERT_EQ(server.Uploads().size(), 1u);
  }
}

// Every answer but 2xx, and no answer at all, makes the run fail and says how.
TEST(PostLevel, EachServerFailureIsPrintedAndTheRunFails) {
  rp::testing::TempDir data;
  std::ofstream(data / "data2.dat") << "d";
  std::ofstream(data / "edit2.dat") << "e";
  for (int status : {302, 404, 500}) {
    SCOPED_TRACE(status);
    rp::http::testing::FormServer server;
    server.AnswerWith(status);
    auto r = PostLevel(2, server.Url(""), data.Path());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.find("accepted"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("data2 (" + (data / "data2.dat").string() + "): refused (" + std::to_string(status) + ")"),
              std::string::npos) << r.output;
  }
  // The temporary socket is destroyed at the end of this statement and only its port number is
  // kept, so nothing should answer there.
  int closed = rp::http::testing::RawSocket(false).port;
  auto r = PostLevel(2, "http://127.0.0.1:" + std::to_string(closed), data.Path());
  EXPECT_EQ(r.status, 1) << r.output;
  // The wording differs by cause: "refused" carries a status the server sent, "failed" means that
  // no answer came.
  EXPECT_NE(r.output.find("data2 (" + (data / "data2.dat").string() + "): failed: "), std::string::npos) << r.output;
  // Listening but never answering: the request's own time-out ends it.
  rp::http::testing::RawSocket silent(true);
  // The silent socket lives until the test ends, so it is there for the whole run. This time edit2
  // is matched, showing that the second file is reported as well.
  r = PostLevel(2, "http://127.0.0.1:" + std::to_string(silent.port), data.Path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("edit2 (" + (data / "edit2.dat").string() + "): failed: "), std::string::npos) << r.output;
}

}  // namespace
}  // namespace app
