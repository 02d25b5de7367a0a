#pragma once
// A private X server for one test or benchmark: Xvfb on a display number it picks itself
// (-displayfd), so programs running side by side never share one, stopped and reaped when the
// object goes.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace rp::testing {

// Mesa's software driver, which draws under Xvfb. Tests keep it loaded for the whole process:
// once the driver is unloaded at exit, what it still held can no longer be told apart from a
// leak of ours, and the leak checker would report it.
inline constexpr const char* kSoftwareGlDriver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

inline void KeepGlDriverLoaded() { dlopen(kSoftwareGlDriver, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE); }

// The same for a program the test starts: the driver is loaded first and never unloaded.
inline void KeepGlDriverLoadedInChildren() {
  if (access(kSoftwareGlDriver, R_OK) != 0) return;
  setenv("LD_PRELOAD", kSoftwareGlDriver, 1);
  // A preloaded library comes before the sanitizer's runtime; that order is fine here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string opts = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
  setenv("ASAN_OPTIONS", opts.c_str(), 1);
}

class Xvfb {
 public:
  // Starts the server and sets DISPLAY for this process and the programs it starts. The screen
  // is as large as the largest window a test opens: the pointer cannot leave it.
  explicit Xvfb(const char* screen = "1080x1920x24") {
    KeepGlDriverLoaded();
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it is ready for clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace rp::testing
