/*
 * Runs level uploads end to end against a local form server. Util::PostLevel or Util::PostToBridge
 * starts them, scene steps carry them on, and the tests then compare what the server, the log and
 * the bridge's outcomes recorded. Starting an upload returns before it has ended, so a test that
 * expects one must step the scene until none is running before it looks at the server.
 */
#include "game/devtools/level_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene.h"
#include "engine/prefs/settings_store.h"
#include "game/core/utility.h"
#include "game/registration.h"
#include "tests/plugins/http/form_server.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

using rp::http::testing::FormServer;

// One upload flattened for comparison: the part called media_name supplies mediaName, and the file
// part supplies the four strings after it.
struct Received {
  std::string mediaName;
  std::string fieldName;
  std::string fileName;
  std::string contentType;
  std::string bytes;
  bool chunked;
  bool fixedLength;
};

// The uploads as the server saw them, in form-name order.
std::vector<Received> ReceivedBy(const FormServer& server) {
  std::vector<Received> out;
  for (const auto& up : server.Uploads()) {
    Received r{};
    for (const auto& part : up.parts) {
      if (part.name == "media_name") {
        r.mediaName = part.content;
      } else {
        r.fieldName = part.name;
        r.fileName = part.filename;
        r.contentType = part.content_type;
        r.bytes = part.content;
      }
    }
    r.chunked = up.headers.count("Transfer-Encoding") > 0;
    r.fixedLength = up.headers.count("Content-Length") == 1;
    out.push_back(r);
  }
  // The two uploads of a level run side by side, so their arrival order is not fixed. Sorting puts
  // data3 before edit3 whichever came first.
  std::sort(out.begin(), out.end(), [](const Received& a, const Received& b) { return a.mediaName < b.mediaName; });
  return out;
}

// Binary mode keeps line-break bytes as given. The stream is a temporary that closes at the end of
// the statement, so the file is complete before an upload reads it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A port on 127.0.0.1 where nothing listens: bound for a moment, then given back.
int ClosedPort() { return rp::http::testing::RawSocket(false).port; }

class LevelBridgeTest : public ::testing::Test {
 protected:
  // Outlives TearDown, which drops the bridge's client and with it the kept-alive connections,
  // so the server stops at once.
  FormServer server;
  rp::testing::TempDir dir;
  rp::CaptureSink log;
  std::unique_ptr<rp::Scene> scene;

  void SetUp() override {
    ResetStaticState();
    rp::SetMainThreadId(std::this_thread::get_id());
    scene = std::make_unique<rp::Scene>();
    scene->MakeCurrent();
    scene->CreateNode("Utility")->AddComponent<Utility>();
  }
  void TearDown() override {
    // Util still points at a Utility owned by the scene, so the static state is dropped while the
    // scene exists.
    ResetStaticState();
    scene.reset();
  }
  // Steps frames until every upload has ended, for at most twenty seconds of wall time.
  bool StepUntilUploadsEnd() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LevelBridge::UploadsRunning()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      scene->Step(1.0f / 60);
      // Each step advances scene time by a sixtieth of a second however fast the loop spins. The
      // sleep lets real time pass for the network.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(LevelBridgeTest, ALevelGoesUpAsTwoFormsFromTheSettingsStoreFolder) {
  // Without a folder set, the bridge reads from the folder the settings store lives in.
  auto store = std::make_shared<rp::SettingsStore>(rp::SettingsStore::Open(dir.Path()));
  scene->ProvideService<rp::SettingsStore>(store);
  std::string level;
  // Holds each byte value once, followed by a line break and two dashes, which is how a multipart
  // boundary begins. A body handled as text or cut at such a sequence would come back different.
  for (int i = 0; i < 256; ++i) level += static_cast<char>(i);
  level += "\r\n--";
  WriteFile(dir / "data3.dat", level);
  WriteFile(dir / "edit3.dat", "editor data");
  // The endpoint ends in a slash, yet the address expected below is Url("/level"), so the slash
  // must not be doubled.
  LevelBridge::SetEndpoint(server.Url("/"));
  log.Clear();

  Util::PostLevel(3);
  // Both started in this frame, side by side; each logged before it sent.
  EXPECT_TRUE(LevelBridge::UploadsRunning());
  const std::string line = "posting to: " + server.Url("/level");
  // Both lines are the same because they name the address and not the file, so it does not matter
  // which upload logged first.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{line, line}));
  ASSERT_TRUE(StepUntilUploadsEnd());

  auto got = ReceivedBy(server);
  ASSERT_EQ(got.size(), 2u);
  struct Expect {
    const char* mediaName;
    const char* fileName;
    std::string bytes;
  };
  const Expect want[] = {{"data3", "data3.dat", level}, {"edit3", "edit3.dat", "editor data"}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(want[i].mediaName);
    EXPECT_EQ(got[i].mediaName, want[i].mediaName);
    EXPECT_EQ(got[i].fieldName, "media");
    EXPECT_EQ(got[i].fileName, want[i].fileName);
    EXPECT_EQ(got[i].contentType, "application/octet-stream");
    EXPECT_EQ(got[i].bytes, want[i].bytes);
    EXPECT_FALSE(got[i].chunked);
    EXPECT_TRUE(got[i].fixedLength);
  }
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LevelBridgeTest, WithNoFolderSetAndNoStoreOnDiskNothingIsReadOrSent) {
  LevelBridge::SetEndpoint(server.Url(""));
  log.Clear();
  Util::PostLevel(5);
  EXPECT_FALSE(LevelBridge::UploadsRunning());
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"level bridge: no data folder is known; data5 is not sent",
                                                    "level bridge: no data folder is known; edit5 is not sent"}));
  // An upload that never started still leaves an outcome, marked as not accepted, so a caller can
  // tell a refusal from a request that was not made.
  auto outcomes = LevelBridge::Outcomes();
  ASSERT_EQ(outcomes.size(), 2u);
  for (const auto& o : outcomes) EXPECT_FALSE(o.accepted) << o.name;
  EXPECT_TRUE(server.Uploads().empty());
}

TEST_F(LevelBridgeTest, AMissingFileIsLoggedAndOnlyTheOtherGoesUp) {
  LevelBridge::SetEndpoint(server.Url(""));
  // Given with a trailing separator, as a command line may spell it.
  LevelBridge::SetDataFolder(dir.Path().string() + "/");
  WriteFile(dir / "edit12.dat", "only the editor file");

  Util::PostLevel(12);
  ASSERT_TRUE(StepUntilUploadsEnd());
  auto got = ReceivedBy(server);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].mediaName, "edit12");
  EXPECT_EQ(got[0].bytes, "only the editor file");
  EXPECT_EQ(log.Count("posting to: " + server.Url("/level")), 1);
  ASSERT_EQ(log.Errors().size(), 1u);
  // The logged path must match the plainly joined one, so the separator at the end of the folder
  // may not appear twice.
  EXPECT_NE(log.Errors()[0].find((dir / "data12.dat").string()), std::string::npos) << log.Errors()[0];
}

TEST_F(LevelBridgeTest, WithNoServerListeningOnlyThePostingLinesAppear) {
  LevelBridge::SetDataFolder(dir.Path());
  WriteFile(dir / "data1.dat", "d");
  WriteFile(dir / "edit1.dat", "e");
  std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort());
  LevelBridge::SetEndpoint(url);
  Util::PostLevel(1);
  ASSERT_TRUE(StepUntilUploadsEnd());
  // The whole log is compared, so a refused connection must add no line of its own. It was not
  // cleared beforehand, so the setup must have logged nothing either.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"posting to: " + url + "/level", "posting to: " + url + "/level"}));
}

TEST_F(LevelBridgeTest, NamesAndPathsTravelAsDataOnly) {
  LevelBridge::SetEndpoint(server.Url(""));
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub" / "odd\"name.dat", "x");
  // Copied raw into a quoted header value, this name would close the quotes and begin a new header
  // line. As the content of the media_name part it must arrive unchanged, whereas the file name
  // does sit in a header and has its quote written as %22.
  std::string name = "data1\"\r\nX-Injected: yes";
  Util::PostToBridge(name, (dir / "sub" / "odd\"name.dat").string());
  ASSERT_TRUE(StepUntilUploadsEnd());
  auto uploads = server.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].headers.count("X-Injected"), 0u);
  auto got = ReceivedBy(server);
  EXPECT_EQ(got[0].mediaName, name);
  EXPECT_EQ(got[0].fileName, "odd%22name.dat");
  EXPECT_EQ(got[0].bytes, "x");
}

TEST_F(LevelBridgeTest, WithoutAHostNothingIsSent) {
  ResetStaticState();  // forgets the scene's Utility
  LevelBridge::SetDataFolder(dir.Path());
  WriteFile(dir / "data2.dat", "d");
  // The file exists, so only the lack of a host can stop the upload. The handle comes back already
  // done, which is why no frames are stepped here.
  rp::TaskHandle handle = Util::PostToBridge("data2", (dir / "data2.dat").string());
  EXPECT_TRUE(handle.Done());
  EXPECT_FALSE(LevelBridge::UploadsRunning());
  EXPECT_FALSE(log.ContainsPrefix("posting to: "));
  EXPECT_TRUE(log.ContainsPrefix("no Utility in the scene"));
}

}  // namespace
}  // namespace game
