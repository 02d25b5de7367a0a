#pragma once
// Real processes for tests: the player run as a command with its output and exit status, and a
// child process that drops to an unprivileged user, since root passes every permission check.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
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

}  // namespace rp::testing
