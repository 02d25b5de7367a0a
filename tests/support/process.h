#pragma once
// Real processes for tests: the player run as a command with its output and exit status, and a
// child process that drops to an unprivileged user, since root passes every permission check.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace rp::testing {

// The uid and gid permission tests run as when the tests run as root.
constexpr uid_t kNobody = 65534;

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + signal
  std::string output;  // stdout and stderr together
};

// Runs a shell command line and collects what it prints.
inline ProcessResult RunCommand(const std::string& command) {
  ProcessResult r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), got);
  int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
  return r;
}

// The player of the build under test.
inline std::string PlayerPath() { return std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/app/ringpeg"; }

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A command prefix that runs the rest unprivileged; empty when the tests do not run as root
// (permissions already hold then). Sets `skip` to a reason when root cannot drop privileges.
inline std::string Unprivileged(std::string* skip) {
  if (geteuid() != 0) return "";
  if (RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups true").status != 0) {
    *skip = "setpriv cannot switch to an unprivileged user here";
    return "";
  }
  return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

// Hands a folder and everything in it to the unprivileged user (when root).
inline void GiveToNobody(const std::filesystem::path& dir) {
  if (geteuid() != 0) return;
  std::string command = "chown -R 65534:65534 " + Quote(dir.string());
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "chown failed: %s\n", command.c_str());
}

// Runs `body` in a forked child as the unprivileged user (when root) and returns its exit status:
// 0 for success, or the number of the first check that failed. nullopt when no user can be had.
inline std::optional<int> RunUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                           setresuid(kNobody, kNobody, kNobody) != 0))
      _exit(125);
    int rc = body();
    std::fflush(nullptr);
    _exit(rc);
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (WIFEXITED(raw) && WEXITSTATUS(raw) == 125) return std::nullopt;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// What one child may spend: seconds of processor time (the kernel stops it past them) and
// megabytes of memory it may add, so a runaway case fails on its own instead of filling the
// machine. The wall-clock bound only catches a child that waits on something for ever.
struct ChildLimits {
  int cpuSeconds = 60;
  size_t megabytes = 1024;
  int wallSeconds = 120;
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The address space this process holds now, in bytes.
inline size_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

namespace detail {
inline void LimitProcessor(int seconds) {
  rlimit cpu{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds) + 2};
  setrlimit(RLIMIT_CPU, &cpu);
}
// Reads the child's output until it ends or the wall-clock bound passes (then kills it).
inline ProcessResult Collect(pid_t pid, int out, int wallSeconds) {
  ProcessResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
  bool killed = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 && !killed) {
      kill(pid, SIGKILL);
      killed = true;
      r.output += "\n[killed: still running after " + std::to_string(wallSeconds) + " s]\n";
    }
    pollfd p{out, POLLIN, 0};
    int ready = poll(&p, 1, killed ? 1000 : static_cast<int>(std::min<long long>(left, 1000)));
    if (ready <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out, chunk, sizeof chunk);
    if (n <= 0) break;
    // Enough to judge a case by; a child that writes without end is cut here, not in memory.
    if (r.output.size() < (8u << 20)) r.output.append(chunk, static_cast<size_t>(n));
  }
  close(out);
  int raw = 0;
  waitpid(pid, &raw, 0);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
  return r;
}
}  // namespace detail

// Runs a program with its arguments under the limits and collects stdout and stderr together.
// The memory bound is the address space for a plain build; under the address sanitizer, whose
// shadow takes terabytes of address space, it is the sanitizer's own resident-memory bound.
inline ProcessResult RunLimited(const std::vector<std::string>& argv, const ChildLimits& limits) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    detail::LimitProcessor(limits.cpuSeconds);
    if (kAddressSanitizer) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      std::string opts = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                         "hard_rss_limit_mb=" + std::to_string(limits.megabytes);
      setenv("ASAN_OPTIONS", opts.c_str(), 1);
    } else {
      rlimit as{static_cast<rlim_t>(limits.megabytes) << 20, static_cast<rlim_t>(limits.megabytes) << 20};
      setrlimit(RLIMIT_AS, &as);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  close(fds[1]);
  return detail::Collect(pid, fds[0], limits.wallSeconds);
}

// Runs `body` in a forked child of this process under the limits; its exit status (the body's
// return value) or 128 + the signal that ended it. The memory bound is what the child may add to
// the address space it starts with, which works alike with and without the sanitizer.
inline int RunInChildWithLimits(const ChildLimits& limits, const std::function<int()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  size_t base = AddressSpaceBytes();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    detail::LimitProcessor(limits.cpuSeconds);
    rlimit as{static_cast<rlim_t>(base + (limits.megabytes << 20)), static_cast<rlim_t>(base + (limits.megabytes << 20))};
    setrlimit(RLIMIT_AS, &as);
    int rc = body();
    std::fflush(nullptr);
    close(fds[1]);
    _exit(rc);
  }
  close(fds[1]);
  ProcessResult r = detail::Collect(pid, fds[0], limits.wallSeconds);
  return r.status;
}

}  // namespace rp::testing
