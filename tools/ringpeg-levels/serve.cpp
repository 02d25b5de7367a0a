// The development server of the level bridge. Everything a client sends is data: a file is kept
// only under a name the server makes from a checked form name, in the server's own folder, and
// written whole or not at all.
#include "tools/ringpeg-levels/serve.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/file_read.h"
#include "formats/nrbf/level.h"
#include "game/rules/board.h"
#include "game/rules/solver.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace levels {

// Works in stages, and each early return leaves the later facts at their defaults: bytes that do
// not read, or do not make a board, give only `error`, with `record` not set. Once `record` is
// true the search fills in the rest, and the par and solution are set only when the shortest is
// proven.
LevelFacts ExamineLevel(const std::vector<unsigned char>& bytes, double seconds) {
  LevelFacts facts;
  auto level = rp::nrbf::ReadLevel(bytes);
  if (!level) {
    facts.error = level.error();
    return facts;
  }
  rp::rules::Board board;
  if (!rp::rules::BoardFromLevel(level.value(), board, facts.error)) return facts;
  facts.record = true;
  rp::rules::SolveLimits limits;
  limits.seconds = seconds;
  // 32 MiB for each search. Requests search side by side, so the eight default workers ask for at
  // most 256 MiB between them.
  limits.memoryBytes = size_t(32) << 20;
  auto s = rp::rules::SolveBoard(board, limits);
  facts.bound = s.bound;
  // Any solution found shows the level solvable, even if a shorter one may exist. An unproven
  // search that found no moves leaves both `solvable` and `known` false, which FactsJson reports
  // as null rather than as unsolvable.
  facts.solvable = s.status == rp::rules::Solution::Status::Proven || !s.moves.empty();
  facts.proven = s.status == rp::rules::Solution::Status::Proven;
  facts.known = facts.solvable || s.status == rp::rules::Solution::Status::Unsolvable;
  if (facts.proven) {
    facts.par = int(s.moves.size());
    for (const auto& m : s.moves) facts.solution.emplace_back(m.from, m.to);
  }
  return facts;
}

// Accepts exactly "data" or "edit" followed by a number from 1 to 999999. PostLevel builds the
// stored file's name from text that passed here, so no separator or dot can get into a path;
// ListLevels and the pack command use the same test to pick out stored files.
std::optional<FormName> ParseFormName(const std::string& name) {
  FormName out;
  std::string_view digits;
  if (name.rfind("data", 0) == 0) out.data = true;
  else if (name.rfind("edit", 0) != 0) return std::nullopt;
  digits = std::string_view(name).substr(4);
  // Six digits at most keep the number well inside an int. Refusing a leading zero gives each
  // number one spelling, so "data7" and "data07" cannot be two files for the same level.
  if (digits.empty() || digits.size() > 6 || digits[0] == '0') return std::nullopt;
  // from_chars also takes a minus sign, which the `< 1` test turns away; the end test refuses
  // trailing text such as "12x".
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out.number);
  if (ec != std::errc() || end != digits.data() + digits.size() || out.number < 1) return std::nullopt;
  return out;
}

namespace {

// A name with this prefix is no form name, so ListLevels passes over a half-written upload, and
// SweepTemporaryFiles knows what to remove.
constexpr const char* kTempPrefix = ".upload-";

int Usage() {
  std::cerr << "usage: ringpeg-levels serve [--host H] [--port P] [--max-bytes N] [--threads N]\n"
               "                            [--max-connections N] [--timeout S] [--seconds S] DIR\n";
  return 2;
}

// `solvable` has three values: true, false, or null when the search ended without an answer. `par`
// is null unless proven, and then `bound` gives the number of moves that no solution can go below.
json FactsJson(const LevelFacts& f) {
  json j = {{"record", f.record}};
  if (!f.record) {
    j["error"] = f.error;
    return j;
  }
  j["solvable"] = f.known ? json(f.solvable) : json(nullptr);
  j["proven"] = f.proven;
  j["par"] = f.proven ? json(f.par) : json(nullptr);
  if (!f.proven) j["bound"] = f.bound;
  return j;
}

// Writes `bytes` to dir/name so that the name holds either its old file or the whole new one,
// whatever happens to the process: a temporary file of the same folder, flushed to disk, then
// renamed over the name, and the folder flushed so the rename itself lasts.
std::string StoreAtomically(const fs::path& dir, const std::string& name, const std::string& bytes) {
  // mkstemp replaces the X's in place, so from here on `pattern` holds the real path that the
  // later steps rename or unlink. Being in the same folder keeps the rename within one file
  // system, where it replaces the old file in one step.
  std::string pattern = (dir / (std::string(kTempPrefix) + "XXXXXX")).string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) return std::string("cannot make a temporary file: ") + std::strerror(errno);
  size_t done = 0;
  // write may take only part of the data, so the loop goes on from `done`, and a call interrupted
  // by a signal is simply repeated. An empty upload skips the loop and stores an empty file.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is built before close and unlink, since either may change errno.
      std::string why = std::string("cannot write: ") + std::strerror(errno);
      ::close(fd);
      ::unlink(pattern.c_str());
      return why;
    }
    done += size_t(n);
  }
  // mkstemp creates the file readable by its owner alone, so the mode is widened. The flush must
  // come before the rename, or a crash could leave the final name on data that never reached the
  // disk.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
    std::string why = std::string("cannot flush: ") + std::strerror(errno);
    ::close(fd);
    ::unlink(pattern.c_str());
    return why;
  }
  ::close(fd);
  if (::rename(pattern.c_str(), (dir / name).c_str()) != 0) {
    std::string why = std::string("cannot rename: ") + std::strerror(errno);
    ::unlink(pattern.c_str());
    return why;
  }
  // By now the new file is in place, so a failure to open or flush the folder is not reported as a
  // failed store.
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

// A connection taken while the server already holds its limit is answered at once, without its
// body being read, on a worker of its own.
thread_local bool tRefuse = false;

// The connection limit: a bounded pool of workers for the connections held (queued or served),
// and one worker that refuses the rest. httplib hands over a connection only as a task that
// closes it, so a refused one must still be run, never dropped.
class BoundedQueue : public httplib::TaskQueue {
 public:
  BoundedQueue(size_t workers, int maxConnections) : pool_(workers), refuser_(1), max_(maxConnections) {}
  void enqueue(std::function<void()> fn) override {
    // fetch_add returns the count before this connection: with a limit of 32, the 32nd sees 31 and
    // is served, the 33rd sees 32 and is refused. Adding first and taking back on refusal lets no
    // two threads claim the last place.
    if (live_.fetch_add(1) >= max_) {
      live_.fetch_sub(1);
      refuser_.enqueue([fn = std::move(fn)] {
        // The flag belongs to the refusing worker's thread, where the pre-routing handler reads it
        // while `fn` runs. It is not counted in `live_`, so refusals take no place from served
        // connections.
        tRefuse = true;
        fn();
        tRefuse = false;
      });
      return;
    }
    // The place is given back only after the task has ended, so time spent waiting in the queue
    // counts towards the limit too.
    pool_.enqueue([this, fn = std::move(fn)] {
      fn();
      live_.fetch_sub(1);
    });
  }
  void shutdown() override {
    pool_.shutdown();
    refuser_.shutdown();
  }

 private:
  httplib::ThreadPool pool_;
  httplib::ThreadPool refuser_;
  std::atomic<int> live_{0};
  int max_;
};

// `timeout` bounds the waits for reading from and writing to a client, while `seconds` bounds the
// search on one level; both are in seconds.
struct Config {
  std::string host = "127.0.0.1";
  int port = 8080;
  size_t maxBytes = size_t(1) << 20;
  size_t threads = 8;
  int maxConnections = 32;
  double timeout = 10;
  double seconds = 5;
  fs::path dir;
};

bool ParseCount(const char* text, long long lo, long long hi, long long& out) {
  std::string_view s(text);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= lo && out <= hi;
}

// The negated comparison also refuses NaN, and infinity falls to the upper limit of an hour. `out`
// is left as it was on failure.
bool ParseSecondsArg(const char* text, double lo, double& out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= lo) || v > 3600) return false;
  out = v;
  return true;
}

bool ParseArgs(int argc, char** argv, Config& c) {
  std::string dir;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    long long n = 0;
    // An option given last, without its value, matches none of these branches and ends in the
    // final one, which refuses it, because a folder name may not begin with "--".
    if (a == "--host" && more) c.host = argv[++i];
    else if (a == "--port" && more) {
      if (!ParseCount(argv[++i], 0, 65535, n)) return false;
      c.port = int(n);
    } else if (a == "--max-bytes" && more) {
      if (!ParseCount(argv[++i], 1, 64LL << 20, n)) return false;
      c.maxBytes = size_t(n);
    } else if (a == "--threads" && more) {
      if (!ParseCount(argv[++i], 1, 256, n)) return false;
      c.threads = size_t(n);
    } else if (a == "--max-connections" && more) {
      if (!ParseCount(argv[++i], 1, 4096, n)) return false;
      c.maxConnections = int(n);
    } else if (a == "--timeout" && more) {
      if (!ParseSecondsArg(argv[++i], 0.1, c.timeout)) return false;
    } else if (a == "--seconds" && more) {
      if (!ParseSecondsArg(argv[++i], 0.01, c.seconds)) return false;
    } else if (dir.empty() && a.rfind("--", 0) != 0) {
      dir = a;
    } else {
      return false;
    }
  }
  if (dir.empty()) return false;
  c.dir = dir;
  return true;
}

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump() + "\n", "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why) { Answer(res, status, {{"error", why}}); }

// Why a client's file name is not a bare file name, or empty when it is one. The name is only
// checked, never used: the file is stored under the form name.
std::string FileNameFault(const std::string& name) {
  if (name.empty()) return "the file has no name";
  if (name == "." || name == "..") return "the file name is a folder";
  // Read as unsigned, so the bytes of a UTF-8 name, 0x80 and up, are not taken for negative values
  // below 0x20.
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "the file name has path parts";
    if (c < 0x20 || c == 0x7f) return "the file name has a control character";
  }
  if (name.size() > 255) return "the file name is too long";
  return {};
}

// Owns the configuration, the HTTP server and the cache of facts. Run sets everything up before it
// listens, because the handlers run on the pool's threads from then on; they share `c_`, which no
// longer changes, and `facts_`, which `mutex_` guards.
class LevelServer {
 public:
  explicit LevelServer(Config config) : c_(std::move(config)) {}

  int Run() {
    std::error_code ec;
    fs::create_directories(c_.dir, ec);
    // This test decides, not the error from creating the folder, so one that already exists is
    // fine and a plain file of that name is not.
    if (!fs::is_directory(c_.dir, ec)) {
      std::cerr << "ringpeg-levels serve: " << c_.dir.string() << " is not a folder\n";
      return 1;
    }
    // Must come before listening: later it could delete the temporary file of an upload in
    // progress.
    SweepTemporaryFiles();
    size_t threads = c_.threads;
    int maxConnections = c_.maxConnections;
    // httplib calls this when it starts to listen and takes ownership of the queue returned.
    server_.new_task_queue = [threads, maxConnections] { return new BoundedQueue(threads, maxConnections); };
    // One request a connection: an idle keep-alive connection would hold a worker.
    server_.set_keep_alive_max_count(1);
    auto timeout = std::chrono::duration<double>(c_.timeout);
    server_.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    server_.set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    server_.set_payload_max_length(c_.maxBytes);
    // A page served from anywhere may upload; the preflight below answers what it asks.
    server_.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    server_.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
      if (!tRefuse) return httplib::Server::HandlerResponse::Unhandled;
      res.set_header("Connection", "close");
      Refuse(res, 503, "too many connections; try again");
      return httplib::Server::HandlerResponse::Handled;
    });
    server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      // httplib calls this for answers with an error status, including those the handlers made
      // with Refuse; their body is kept, and only a bare status gets a text here.
      if (!res.body.empty()) return;
      std::string why = res.status == 413   ? "the body is larger than the limit"
                        : res.status == 400 ? "the request is malformed"
                        : res.status == 404 ? "no such path: POST /level, GET /levels"
                        : res.status == 405 ? "method not allowed"
                                            : "the request was refused";
      Refuse(res, res.status, why);
    });
    server_.Options("/level", [](const httplib::Request&, httplib::Response& res) {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "POST, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
    });
    server_.Options("/levels", [](const httplib::Request&, httplib::Response& res) {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "GET, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Content-Type");
    });
    server_.Post("/level", [this](const httplib::Request& req, httplib::Response& res) { PostLevel(req, res); });
    server_.Get("/levels", [this](const httplib::Request&, httplib::Response& res) { ListLevels(res); });

    int port = c_.port;
    // Port 0 lets the system choose a free port, and the line printed below tells which one it
    // was.
    if (port == 0) port = server_.bind_to_any_port(c_.host);
    else if (!server_.bind_to_port(c_.host, port)) port = -1;
    if (port <= 0) {
      std::cerr << "ringpeg-levels serve: cannot listen on " << c_.host << ":" << c_.port << "\n";
      return 1;
    }
    // An IPv6 host such as ::1 needs brackets in a URL, or its colons would run into the port's.
    std::string shown = c_.host.find(':') != std::string::npos ? "[" + c_.host + "]" : c_.host;
    std::printf("listening on http://%s:%d, storing in %s\n", shown.c_str(), port, c_.dir.string().c_str());
    std::fflush(stdout);
    return server_.listen_after_bind() ? 0 : 1;
  }

 private:
  // Temporary files left by a server killed mid-write were never renamed, so nothing names them.
  void SweepTemporaryFiles() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c_.dir, ec))
      if (e.path().filename().string().rfind(kTempPrefix, 0) == 0) fs::remove(e.path(), ec);
  }

  void PostLevel(const httplib::Request& req, httplib::Response& res) {
    if (!req.is_multipart_form_data()) return Refuse(res, 415, "the body must be a multipart/form-data form");
    // `files` may hold several parts of one name, so both counts and the total are checked: a
    // repeated "media" or an extra field is refused rather than ignored.
    if (req.files.count("media") != 1 || req.files.count("media_name") != 1 || req.files.size() != 2)
      return Refuse(res, 400, "the form must have exactly the fields \"media\" (a file) and \"media_name\"");
    const auto& media = req.files.find("media")->second;
    const auto& nameField = req.files.find("media_name")->second;
    if (!nameField.filename.empty()) return Refuse(res, 400, "\"media_name\" must be a text field");
    if (media.filename.empty()) return Refuse(res, 400, "\"media\" must be a file");
    if (std::string why = FileNameFault(media.filename); !why.empty()) return Refuse(res, 400, why);
    auto form = ParseFormName(nameField.content);
    if (!form) return Refuse(res, 400, "the form name must be data<N> or edit<N>");
    std::string stored = nameField.content + ".dat";
    // The file is stored before it is examined, so a data file that turns out not to be a level is
    // still kept and answered with 200; the "level" part of the answer says what is wrong with it.
    if (std::string why = StoreAtomically(c_.dir, stored, media.content); !why.empty()) {
      std::fprintf(stderr, "%s: not stored: %s\n", stored.c_str(), why.c_str());
      return Refuse(res, 500, "not stored: " + why);
    }
    json answer = {{"name", nameField.content}, {"stored", stored}, {"bytes", media.content.size()}};
    std::string line = stored + ": stored, " + std::to_string(media.content.size()) + " bytes";
    // Only data forms are read as levels and searched; an edit form is stored as it came.
    if (form->data) {
      LevelFacts facts = Facts(stored, media.content);
      answer["level"] = FactsJson(facts);
      line += !facts.record   ? ", not a level record: " + facts.error
              : facts.proven  ? ", par " + std::to_string(facts.par) + " proven"
              : facts.solvable ? ", solvable, par unproven"
              : facts.known    ? ", no solution"
                               : ", not known to be solvable in the time given";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    Answer(res, 200, answer);
  }

  void ListLevels(httplib::Response& res) {
    std::map<std::pair<int, int>, json> found;  // (number, kind): data before edit
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c_.dir, ec)) {
      std::string file = e.path().filename().string();
      if (file.size() < 5 || file.substr(file.size() - 4) != ".dat" || !e.is_regular_file(ec)) continue;
      auto form = ParseFormName(file.substr(0, file.size() - 4));
      if (!form) continue;
      // Cleared below so that one vanished file does not make the check after the loop refuse the
      // whole listing.
      auto size = e.file_size(ec);
      if (ec) {
        ec.clear();
        continue;  // gone since the listing
      }
      json entry = {{"name", file.substr(0, file.size() - 4)}, {"stored", file}, {"bytes", size}};
      if (form->data) {
        auto bytes = rp::ReadRegularFile(e.path());
        if (!bytes.ok()) continue;
        std::string content(bytes.value().begin(), bytes.value().end());
        // The size of what was actually read replaces the earlier one, so it matches the content
        // the facts describe even if an upload replaced the file in between.
        entry["bytes"] = content.size();
        entry["level"] = FactsJson(Facts(file, content));
      }
      found[{form->number, form->data ? 0 : 1}] = std::move(entry);
    }
    if (ec) return Refuse(res, 500, "cannot list the folder: " + ec.message());
    json list = json::array();
    for (auto& [key, entry] : found) list.push_back(std::move(entry));
    Answer(res, 200, list);
  }

  // The facts of a stored file are worked out once for each content it has held.
  LevelFacts Facts(const std::string& stored, const std::string& content) {
    {
      // The lock covers only the lookup and, below, the store. Holding it during a search would
      // make other requests wait for up to `seconds`.
      std::lock_guard lock(mutex_);
      auto it = facts_.find(stored);
      if (it != facts_.end() && it->second.first == content) return it->second.second;
    }
    LevelFacts facts = ExamineLevel(std::vector<unsigned char>(content.begin(), content.end()), c_.seconds);
    std::lock_guard lock(mutex_);
    facts_[stored] = {content, facts};
    return facts;
  }

  Config c_;
  httplib::Server server_;
  std::mutex mutex_;
  // Keyed by stored name, with the whole content beside its facts: a new upload under the same
  // name fails the comparison, is examined afresh and replaces the entry.
  std::map<std::string, std::pair<std::string, LevelFacts>> facts_;
};

}  // namespace

// Returns the exit code: 2 for bad arguments, 1 when the folder or the port cannot be used or
// listening fails, and 0 when the server stops normally.
int Serve(int argc, char** argv) {
  Config config;
  if (!ParseArgs(argc, argv, config)) return Usage();
  LevelServer server(std::move(config));
  return server.Run();
}

}  // namespace levels
