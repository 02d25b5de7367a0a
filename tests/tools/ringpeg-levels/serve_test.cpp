// `ringpeg-levels serve` as a real process on 127.0.0.1: the player's upload end to end, many
// clients at once, bad requests, slow and surplus connections, and a kill in the middle of writes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "formats/nrbf/level.h"
#include "tests/support/fixtures.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using rp::testing::Quote;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The server as a child process, its output in a file; killed when it goes.
class ServerProcess {
 public:
  // The log lies beside the folder, not in it, so Stored() does not count it. Port 0 has the
  // system pick a free port, which keeps servers that run at the same time apart.
  ServerProcess(const fs::path& dir, const std::vector<std::string>& extra = {}) : log_(dir.parent_path() / (dir.filename().string() + ".log")) {
    std::vector<std::string> args = {RINGPEG_LEVELS_EXE, "serve", "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir.string());
    // Emptied before the child starts, so no earlier server's line on the same folder is read.
    int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      // Both streams share one open file and so one offset, and neither overwrites the other. The
      // copies dup2 makes do not carry O_CLOEXEC, so 1 and 2 survive execv while fd itself closes.
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit leaves without running the test program's exit
      // handlers or flushing its buffers a second time in the child.
      _exit(127);
    }
    ::close(fd);
    // The port it picked, from its first line; bounded, so a server that never starts fails.
    std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+))");
    // At most 1000 pauses of 20 ms, about 20 seconds in all. The log is read afresh each time,
    // since the line may not be there yet.
    for (int i = 0; i < 1000 && port_ == 0; ++i) {
      std::smatch m;
      std::string out = ReadAll(log_);
      if (std::regex_search(out, m, listening)) port_ = std::stoi(m[1]);
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A constructor cannot hold a fatal ASSERT, so this only records the failure, and each test
    // checks Port() itself before it goes on.
    EXPECT_NE(port_, 0) << ReadAll(log_);
  }
  ~ServerProcess() { Kill(SIGTERM); }
  // Returns once the process has ended and been reaped, so it writes nothing to the folder
  // afterwards. Setting pid_ to -1 makes the destructor's call do nothing when a test has already
  // killed the server.
  void Kill(int signal) {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process the user may
    // reach.
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Output() const { return ReadAll(log_); }
  // Each call makes a new client, so threads need not share one. The read timeout is long because
  // the answer to an uploaded level carries its par, which has to be solved for first.
  std::unique_ptr<httplib::Client> Client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_connection_timeout(10);
    c->set_read_timeout(60);
    return c;
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// An empty file name makes `media_name` a plain form field, while `media` goes as a file.
// `fileName` lets a test give the two parts names that disagree.
httplib::MultipartFormDataItems BridgeForm(const std::string& name, const std::string& bytes, const std::string& fileName = "") {
  return {{"media", bytes, fileName.empty() ? name + ".dat" : fileName, "application/octet-stream"}, {"media_name", name, "", ""}};
}

json PackEntry(const std::string& file) {
  json pack = json::parse(ReadAll(rp::testing::SourceDir() / "assets" / "levels" / "pack.json"));
  for (const auto& e : pack)
    if (e["file"] == file) return e;
  return {};
}

std::string LevelBytes(int n) { return ReadAll(rp::testing::SourceDir() / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes")); }

// Every file the server's folder holds, temporary or not.
std::set<std::string> Stored(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(LevelServer, ThePlayersUploadIsStoredWithItsProvenParAndListed) {
  rp::testing::TempDir tmp;
  fs::create_directories(tmp / "stored");
  fs::create_directories(tmp / "data");
  ServerProcess server(tmp / "stored");
  ASSERT_NE(server.Port(), 0);
  // The length is given because the text holds a zero byte, at which the constructor would
  // otherwise stop: 6 + 1 + 4 + 1 = 12.
  std::string level = LevelBytes(2), edit = std::string("editor\0data\xff", 12);
  WriteAll(tmp / "data" / "data12.dat", level);
  WriteAll(tmp / "data" / "edit12.dat", edit);
  auto r = rp::testing::RunCommand(Quote(rp::testing::PlayerPath()) + " --post-level 12 --bridge-url " + Quote(server.Url()) +
                                   " --data-dir " + Quote((tmp / "data").string()));
  ASSERT_EQ(r.status, 0) << r.output;
  // The bytes of data2 travel under the number 12, so the par to expect is the one listed for
  // data2.bytes.
  int par = PackEntry("data2.bytes")["moves"].get<int>();
  EXPECT_NE(server.Output().find("data12.dat: stored, " + std::to_string(level.size()) + " bytes, par " + std::to_string(par) + " proven"),
            std::string::npos)
      << server.Output();
  EXPECT_EQ(ReadAll(tmp / "stored" / "data12.dat"), level);
  EXPECT_EQ(ReadAll(tmp / "stored" / "edit12.dat"), edit);

  auto listed = server.Client()->Get("/levels");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->status, 200);
  json list = json::parse(listed->body);
  ASSERT_EQ(list.size(), 2u) << list.dump();
  EXPECT_EQ(list[0]["stored"], "data12.dat");
  EXPECT_EQ(list[0]["bytes"], level.size());
  EXPECT_EQ(list[0]["level"]["record"], true);
  EXPECT_EQ(list[0]["level"]["solvable"], true);
  EXPECT_EQ(list[0]["level"]["par"], par);
  EXPECT_EQ(list[1]["stored"], "edit12.dat");
  EXPECT_FALSE(list[1].contains("level"));

  // The answer to an upload itself, for a record and for bytes that are none.
  auto answer = server.Client()->Post("/level", BridgeForm("data3", LevelBytes(3)));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), "*");
  json facts = json::parse(answer->body)["level"];
  EXPECT_EQ(facts["par"], PackEntry("data3.bytes")["moves"]) << answer->body;
  answer = server.Client()->Post("/level", BridgeForm("data4", "not a level"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  facts = json::parse(answer->body)["level"];
  EXPECT_EQ(facts["record"], false) << answer->body;
  EXPECT_FALSE(facts["error"].get<std::string>().empty());

  // Two full posts: no move at all, so no solution.
  rp::nrbf::Level stuck{{{0, 1}, {1, 0}}, {{-1.0f, 0.0f}, {1.0f, 0.0f}}};
  auto stuckBytes = rp::nrbf::WriteLevel(stuck);
  answer = server.Client()->Post("/level", BridgeForm("data5", std::string(stuckBytes.begin(), stuckBytes.end())));
  ASSERT_TRUE(answer);
  facts = json::parse(answer->body)["level"];
  EXPECT_EQ(facts["record"], true) << answer->body;
  EXPECT_EQ(facts["solvable"], false) << answer->body;
  EXPECT_TRUE(facts["par"].is_null()) << answer->body;
  // data5 and data4 leave the folder before packing, since the pack must validate and the one has
  // no solution and the other is no level.
  fs::remove(tmp / "stored" / "data5.dat");

  // A stored level taken into a new pack that the tool itself then finds valid.
  fs::remove(tmp / "stored" / "data4.dat");
  auto packed = rp::testing::RunCommand(std::string(RINGPEG_LEVELS_EXE) + " pack " + Quote((tmp / "stored").string()) + " " +
                                        Quote((tmp / "pack").string()));
  ASSERT_EQ(packed.status, 0) << packed.output;
  // In order of level number: data3 before data12.
  EXPECT_EQ(ReadAll(tmp / "pack" / "data1.bytes"), LevelBytes(3));
  EXPECT_EQ(ReadAll(tmp / "pack" / "data2.bytes"), level);
  auto valid = rp::testing::RunCommand(std::string(RINGPEG_LEVELS_EXE) + " validate " + Quote((tmp / "pack").string()));
  EXPECT_EQ(valid.status, 0) << valid.output;
}

TEST(LevelServer, BadRequestsAreAnsweredWithTheirStatusAndStoreNothing) {
  rp::testing::TempDir tmp;
  fs::create_directories(tmp / "stored");
  ServerProcess server(tmp / "stored", {"--max-bytes", "4096"});
  ASSERT_NE(server.Port(), 0);
  using Send = std::function<httplib::Result(httplib::Client&)>;
  auto post = [](httplib::MultipartFormDataItems form) -> Send {
    return [form](httplib::Client& c) { return c.Post("/level", form); };
  };
  // Sends a body as written under the given type, for requests the client's own form encoder would
  // not produce, such as a form without its closing boundary.
  auto raw = [](std::string body, std::string type) -> Send {
    return [body, type](httplib::Client& c) { return c.Post("/level", body, type.c_str()); };
  };
  struct Case {
    const char* what;
    Send send;
    int status;
  };
  // The path cases spoil one name at a time: "../data1" as form name comes with a valid file name,
  // and "../data1.dat" as file name with a valid form name, so neither check can stand in for the
  // other.
  const Case cases[] = {
      {"another form name", post(BridgeForm("level7", "x")), 400},
      {"no number", post(BridgeForm("data", "x")), 400},
      {"number zero", post(BridgeForm("data0", "x")), 400},
      {"leading zero", post(BridgeForm("edit07", "x")), 400},
      {"a path as form name", post(BridgeForm("../data1", "x", "data1.dat")), 400},
      {"a file name with a folder", post(BridgeForm("data1", "x", "../data1.dat")), 400},
      {"a file name with a backslash", post(BridgeForm("data1", "x", "a\\data1.dat")), 400},
      {"an absolute file name", post(BridgeForm("data1", "x", "/etc/data1.dat")), 400},
      {"no media_name", post({{"media", "x", "data1.dat", "application/octet-stream"}}), 400},
      {"no media", post({{"media_name", "data1", "", ""}}), 400},
      {"media as text", post({{"media", "x", "", ""}, {"media_name", "data1", "", ""}}), 400},
      {"media_name as a file", post({{"media", "x", "data1.dat", ""}, {"media_name", "data1", "n.txt", ""}}), 400},
      {"two files", post({{"media", "x", "data1.dat", ""}, {"media", "y", "data2.dat", ""}, {"media_name", "data1", "", ""}}), 400},
      {"an extra field", post({{"media", "x", "data1.dat", ""}, {"media_name", "data1", "", ""}, {"more", "z", "", ""}}), 400},
      {"past the size limit", post(BridgeForm("data1", std::string(5000, 'x'))), 413},
      {"not a form", raw("media=x&media_name=data1", "application/x-www-form-urlencoded"), 415},
      {"a malformed form", raw("--b\r\nContent-Disposition: form-data; name=\"media\"\r\n\r\nx", "multipart/form-data; boundary=b"), 400},
      {"no boundary", raw("x", "multipart/form-data"), 400},
      {"another path", [](httplib::Client& c) { return c.Post("/upload", BridgeForm("data1", "x")); }, 404},
  };
  for (const auto& c : cases) {
    auto client = server.Client();
    auto r = c.send(*client);
    // Even a refused request must get a whole answer; a connection that is merely dropped leaves r
    // empty.
    ASSERT_TRUE(r) << c.what << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    EXPECT_NE(r->body.find("\"error\""), std::string::npos) << c.what << ": " << r->body;
  }
  // Temporary files would show up here as well.
  EXPECT_TRUE(Stored(tmp / "stored").empty());

  // The page's preflight is allowed, and the page may read the answer.
  auto preflight = server.Client()->Options("/level", {{"Origin", "http://127.0.0.1:1"}, {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
}

// A socket on 127.0.0.1 connected to `port`, closed when it goes.
struct Connection {
  int fd = -1;
  explicit Connection(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      // poll ignores a negative descriptor, so after a failed connect ClosedWithin waits out its
      // time and returns false.
      fd = -1;
    }
  }
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
  // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error, where
  // a SIGPIPE would end the whole test program.
  void Send(const std::string& s) const { (void)::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
  // True once the server has closed its end, waiting at most `seconds`; what it sent is in `got`.
  bool ClosedWithin(int seconds, std::string& got) const {
    char buffer[4096];
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds); std::chrono::steady_clock::now() < end;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // Zero is an orderly close; a negative result, such as a reset, counts as closed too. `got`
      // is appended to and not cleared first.
      if (n <= 0) return true;
      got.append(buffer, size_t(n));
    }
    return false;
  }
};

TEST(LevelServer, SlowSendersAreCutOffAndSurplusConnectionsRefused) {
  rp::testing::TempDir tmp;
  fs::create_directories(tmp / "stored");
  {
    ServerProcess server(tmp / "stored", {"--timeout", "1"});
    ASSERT_NE(server.Port(), 0);
    // One request stops before the blank line that ends its headers, the other promises 400 bytes
    // of body and sends fewer. The 1 second timeout has to cut off both.
    Connection headers(server.Port()), body(server.Port());
    headers.Send("POST /level HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    body.Send("POST /level HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
              "Content-Length: 400\r\n\r\n--b\r\nContent-Disposition: form-data; name=\"media\"; filename=\"data1.dat\"\r\n\r\nabc");
    std::string got;
    EXPECT_TRUE(headers.ClosedWithin(30, got));
    EXPECT_TRUE(body.ClosedWithin(30, got));
    EXPECT_TRUE(Stored(tmp / "stored").empty());
  }
  // The 60 second timeout exceeds the 30 seconds the third connection is waited for, so the idle
  // two cannot time out and free a place meanwhile.
  ServerProcess server(tmp / "stored", {"--max-connections", "2", "--threads", "2", "--timeout", "60"});
  ASSERT_NE(server.Port(), 0);
  {
    Connection first(server.Port()), second(server.Port());
    ASSERT_GE(first.fd, 0);
    ASSERT_GE(second.fd, 0);
    // The two idle connections were taken first (connections are accepted in order), so the third is over the limit.
    Connection third(server.Port());
    third.Send("GET /levels HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::string got;
    EXPECT_TRUE(third.ClosedWithin(30, got));
    EXPECT_EQ(got.rfind("HTTP/1.1 503", 0), 0u) << got;
    EXPECT_NE(got.find("too many connections"), std::string::npos) << got;
  }
  // Once the idle ones have gone, the server serves again.
  int status = 0;
  // The server learns of the closed connections in its own time, so it gets 200 tries with 50 ms
  // between them. A request without an answer counts as status 0.
  for (int i = 0; i < 200 && status != 200; ++i) {
    auto r = server.Client()->Get("/levels");
    status = r ? r->status : 0;
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, 200);
}

// Bytes that tell by themselves whether they are whole: a header naming the seed and length,
// then that many bytes from the seed.
std::string SelfChecking(uint32_t seed, size_t length) {
  char head[32];
  // This header is 8 + 1 + 8 + 1 = 18 bytes, and `length` is the size of the whole output with it:
  // SelfChecking(1, 1097) gives the header and 1079 letters.
  std::snprintf(head, sizeof head, "%08x %08zx\n", seed, length);
  std::string out(head);
  // The standard fixes the sequence mt19937 gives for a seed, so IsWhole can make the same bytes
  // again from the header alone.
  std::mt19937 random(seed);
  while (out.size() < length) out.push_back(char('a' + random() % 26));
  return out;
}

bool IsWhole(const std::string& bytes) {
  unsigned seed = 0;
  size_t length = 0;
  if (bytes.size() < 18 || std::sscanf(bytes.c_str(), "%08x %08zx\n", &seed, &length) != 2) return false;
  // A file cut short or put together from two uploads differs from what its own header yields.
  return bytes == SelfChecking(seed, length);
}

TEST(LevelServer, TwentyClientsUploadTwoHundredFilesAndNoneIsLostOrMixed) {
  rp::testing::TempDir tmp;
  fs::create_directories(tmp / "stored");
  ServerProcess server(tmp / "stored");
  ASSERT_NE(server.Port(), 0);
  constexpr int kClients = 20, kEach = 10;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t)
    clients.emplace_back([&, t] {
      auto client = server.Client();
      for (int i = 0; i < kEach; ++i) {
        // Numbers run from 1 (t = 0, i = 0) to 19 * 10 + 9 + 1 = 200 with none repeated, so each
        // upload has a name to itself.
        int n = t * kEach + i + 1;
        // Every tenth a real level, so solving runs among the writes.
        bool level = n % 10 == 0;
        std::string name = (level ? "data" : "edit") + std::to_string(n);
        // Each edit file has its own seed and length, 1097 bytes for n = 1 and 20303 for n = 199,
        // so bytes stored under the wrong name show.
        auto r = client->Post("/level", BridgeForm(name, level ? LevelBytes(1) : SelfChecking(uint32_t(n), 1000 + size_t(n) * 97)));
        if (r && r->status == 200 && json::parse(r->body)["stored"] == name + ".dat") ++answered;
      }
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(answered.load(), kClients * kEach);
  std::set<std::string> stored = Stored(tmp / "stored");
  // A temporary file left behind would raise this count above 200.
  EXPECT_EQ(stored.size(), size_t(kClients * kEach));
  for (int n = 1; n <= kClients * kEach; ++n) {
    if (n % 10 == 0) {
      EXPECT_EQ(ReadAll(tmp / "stored" / ("data" + std::to_string(n) + ".dat")), LevelBytes(1)) << n;
    } else {
      EXPECT_EQ(ReadAll(tmp / "stored" / ("edit" + std::to_string(n) + ".dat")), SelfChecking(uint32_t(n), 1000 + size_t(n) * 97)) << n;
    }
  }
  auto listed = server.Client()->Get("/levels");
  ASSERT_TRUE(listed);
  EXPECT_EQ(json::parse(listed->body).size(), size_t(kClients * kEach));
}

TEST(LevelServer, AServerKilledDuringUploadsLeavesOnlyWholeFiles) {
  rp::testing::TempDir tmp;
  fs::create_directories(tmp / "stored");
  // Guards `acknowledged`, which the client threads fill. Both live outside the loop because the
  // last server must list the names answered in any round.
  std::mutex mutex;
  std::set<std::string> acknowledged;
  // A kill lands in a write only now and then, so the server is killed several times over the
  // same folder, each time while eight clients keep replacing the same eight names.
  for (int round = 0; round < 4; ++round) {
    // The largest upload is 300000 + 976 * 131 = 427856 bytes, well under this limit.
    ServerProcess server(tmp / "stored", {"--max-bytes", "2000000"});
    ASSERT_NE(server.Port(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
      clients.emplace_back([&, t] {
        auto client = server.Client();
        // Shorter than the 60 seconds Client() sets, so a client left waiting when the server is
        // killed does not hold up the join for long.
        client->set_read_timeout(5);
        for (int i = 0; i < 200 && !stop; ++i) {
          std::string name = "edit" + std::to_string(t + 1);
          // i stays below 1000 and t * 1000 + i below 100000, so no seed occurs twice: round 2, t
          // = 3, i = 5 gives 203005.
          uint32_t seed = uint32_t(round * 100000 + t * 1000 + i);
          auto r = client->Post("/level", BridgeForm(name, SelfChecking(seed, 300000 + size_t(seed % 977) * 131)));
          // A file may be stored just before the kill without its answer arriving, so the names
          // collected are the least that must be there, not the exact set.
          if (r && r->status == 200) {
            ++answered;
            std::lock_guard lock(mutex);
            acknowledged.insert(name + ".dat");
          }
        }
      });
    // Waits for 12, 17, 22 and 27 answers in the four rounds, with at most 1000 pauses of 10 ms,
    // so each kill comes after some uploads have gone through.
    for (int i = 0; i < 1000 && answered < 12 + round * 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // SIGKILL leaves the server no chance to tidy up. `stop` is set only afterwards, so the
    // clients are not told to end before the server dies.
    server.Kill(SIGKILL);
    stop = true;
    for (auto& c : clients) c.join();
    EXPECT_GE(answered.load(), 12 + round * 5);
    for (const auto& name : Stored(tmp / "stored")) {
      if (name.rfind(".upload-", 0) == 0) continue;  // never renamed, so it names no stored file
      EXPECT_TRUE(IsWhole(ReadAll(tmp / "stored" / name))) << "round " << round << ": " << name;
    }
  }
  // A server started again on the folder clears what was never renamed, and lists every name
  // an upload was answered for.
  ServerProcess again(tmp / "stored");
  ASSERT_NE(again.Port(), 0);
  auto listed = again.Client()->Get("/levels");
  ASSERT_TRUE(listed);
  std::set<std::string> names;
  for (const auto& e : json::parse(listed->body)) names.insert(e["stored"].get<std::string>());
  for (const auto& name : acknowledged) EXPECT_EQ(names.count(name), 1u) << name << " in " << listed->body;
  for (const auto& name : Stored(tmp / "stored")) {
    // Here a temporary name is a failure, where the rounds above passed over it.
    EXPECT_NE(name.rfind(".upload-", 0), 0u) << name;
    EXPECT_TRUE(IsWhole(ReadAll(tmp / "stored" / name))) << name;
  }
}

}  // namespace
