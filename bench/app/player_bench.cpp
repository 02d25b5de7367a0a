// The player's own figures, in a real window (on a private Xvfb when there is no display):
// start-up to the first drawn frame of level 1, frame times on the 14-post level 100 while hoops
// move, the main thread's time in our code, and peak memory. A timing program rather than a
// Google Benchmark: each figure needs a fresh window and a whole run. RINGPEG_BENCH_STARTUP_ONLY=1
// leaves out the frames on level 100 (and the peak memory they give).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "app/desktop_play.h"
#include "engine/core/log.h"
#include "engine/platform/desktop.h"
#include "engine/platform/runtime.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/gl/shader.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
#include "game/registration.h"
#include "support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

using Session = app::OpenedGame;

constexpr int kAttempts = 4;
// A fresh-start child tries once: its parent starts it again, so that a retry is never timed.
int openAttempts = kAttempts;
// Opens that needed another try; a timed start-up that did is left out of the figures.
int openRetries = 0;
void Backoff(int attempt) { usleep(static_cast<useconds_t>(250000 * attempt)); }

void Close(Session& s) {
  game::ResetStaticState();
  s.renderer.reset();
  s.runtime.reset();
  s.window.reset();
}

// The folder every session of this run keeps its settings in, gone however the run ends.
struct DataFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("ringpeg-bench-" + std::to_string(getpid()));
  DataFolder() { std::filesystem::create_directories(path); }
  ~DataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Edge smoothing of the renderer, the player's own by default; RINGPEG_BENCH_ANTIALIAS=0 shows what it costs.
bool antialias = rp::gl::RendererDef{}.antialias;

// The player's own start-up, on the data folder and at `level`.
bool Open(Session& s, int level, const std::filesystem::path& data) {
  rp::RuntimeOptions o;
  o.dataDir = data;
  o.seed = 5;
  o.beforeLoad = [level](rp::Runtime&) {
    game::ResetStaticState();
    game::Util::Int("level", level);
    // RINGPEG_BENCH_SYMBOLS=1: every hoop carries its colour symbol, as with the pause page's switch on.
    game::Util::Int("symbols", std::getenv("RINGPEG_BENCH_SYMBOLS") ? 1 : 0);
  };
  rp::WindowDef w;
  w.vsync = false;
  // A loaded X server now and then turns a connection away; a figure is worth a short wait.
  for (int attempt = 1; attempt <= openAttempts; ++attempt) {
    s = app::OpenGame(w, o, antialias);
    if (s.renderer) return true;
    std::fprintf(stderr, "player_bench: the game's window did not open (%s)%s\n", s.error.c_str(),
                 attempt < openAttempts ? "; trying again" : "");
    Close(s);
    if (attempt < openAttempts) {
      ++openRetries;
      Backoff(attempt);
    }
  }
  return false;
}

// Opens level 1 and draws its first frame; the moment it is on screen, in steady-clock ticks.
long long FirstFrame(Session& s, const std::filesystem::path& data) {
  if (!Open(s, 1, data)) return -1;
  s.runtime->Step();
  s.renderer->Draw(s.runtime->scene(), s.window->drawableSize());
  s.window->Swap();
  glFinish();  // waits until the frame is really drawn
  return static_cast<long long>(Clock::now().time_since_epoch().count());
}

// Start-ups as a player has them: a new process each time, so the libraries load and the GL
// driver links as they do at a real launch. The child says when its first frame was on screen
// (the steady clock is the same for every process).
// Milliseconds from spawning `program` (this one when empty) with `mode` to its first frame on
// screen; nothing when it did not draw one.
std::optional<double> FreshStartOnce(const std::string& program, const char* mode, const std::filesystem::path& data) {
  std::string self = program.empty() ? std::filesystem::read_symlink("/proc/self/exe").string() : program;
  std::string dir = data.string();
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char* argv[] = {self.data(), const_cast<char*>(mode), dir.data(), nullptr};
  auto t0 = Clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string said;
  char buf[64];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  long long at = std::atoll(said.c_str());
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || at <= 0) {
    std::string why = spawned != 0          ? "could not start it"
                      : !WIFEXITED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                           : "exit status " + std::to_string(WEXITSTATUS(status));
    std::fprintf(stderr, "player_bench: a fresh start of %s %s did not draw its first frame (%s)\n", self.c_str(), mode,
                 why.c_str());
    return std::nullopt;
  }
  return Ms(Clock::duration(at) - t0.time_since_epoch());
}

std::optional<double> FreshStart(const std::string& program, const char* mode, const std::filesystem::path& data) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (auto ms = FreshStartOnce(program, mode, data)) return ms;
    if (attempt < kAttempts) std::fprintf(stderr, "player_bench: trying again\n");
    Backoff(attempt);
  }
  return std::nullopt;
}

long PeakKb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// What the GL driver costs any program here: a window of the same size that draws one triangle
// with the simplest program, `frames` times. The play session's peak memory and a fresh start's
// first frame read against it as the driver's floor plus ours.
bool DrawTriangle(int frames) {
  rp::WindowDef w;
  w.vsync = false;
  auto win = rp::DesktopWindow::Open(w);
  if (!win.ok()) {
    std::fprintf(stderr, "player_bench: %s\n", win.error().c_str());
    return false;
  }
  auto program = rp::gl::Program::Build(
      "void main() { gl_Position = vec4(float(gl_VertexID & 1) * 2.0 - 1.0, float(gl_VertexID >> 1) * 2.0 - 1.0, 0.0, 1.0); }",
      "precision mediump float; out vec4 c; void main() { c = vec4(gl_FragCoord.xy / 960.0, 0.5, 1.0); }");
  if (!program.ok()) return false;
  GLuint vao;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glUseProgram(program.value().id);
  for (int i = 0; i < frames; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    win.value()->Swap();
  }
  glFinish();
  glDeleteVertexArrays(1, &vao);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* s = std::getenv("RINGPEG_BENCH_ANTIALIAS")) antialias = std::atoi(s) != 0;
  if (argc == 3 && (std::string(argv[1]) == "--first-frame" || std::string(argv[1]) == "--triangle")) {
    openAttempts = 1;
    Session s;
    long long at = -1;
    if (std::string(argv[1]) == "--triangle") {
      if (DrawTriangle(1)) at = static_cast<long long>(Clock::now().time_since_epoch().count());
    } else {
      at = FirstFrame(s, argv[2]);
    }
    if (at < 0) return 1;
    std::printf("%lld\n", at);
    std::fflush(stdout);
    // Nothing the figure needs comes after the frame; the settings store survives a quick exit.
    std::_Exit(0);
  }
  std::unique_ptr<rp::testing::Xvfb> xvfb;
  if (!rp::HasDisplay()) {
    xvfb = std::make_unique<rp::testing::Xvfb>();
    if (!xvfb->ok()) {
      std::fprintf(stderr, "player_bench: no display and Xvfb did not start\n");
      return 1;
    }
  }
  DataFolder folder;
  const std::filesystem::path& data = folder.path;

  // Frames on the 14-post level: a tap every 15 frames keeps hoops lifting and flying.
  std::vector<double> frame, step, draw, swap, stepCpu, drawCpu;
  long peakKb = 0, floorKb = 0;
  if (!std::getenv("RINGPEG_BENCH_STARTUP_ONLY")) {
    bool drawn = false;
    for (int attempt = 1; attempt <= kAttempts && !drawn; ++attempt) {
      drawn = DrawTriangle(30);
      if (!drawn) std::fprintf(stderr, "player_bench: the one-triangle window did not draw%s\n", attempt < kAttempts ? "; trying again" : "");
      if (!drawn) Backoff(attempt);
    }
    if (!drawn) return 1;
    floorKb = PeakKb();
    Session s;
    if (!Open(s, 100, data)) return 1;
    rp::Runtime& rt = *s.runtime;
    game::BoardDriver board(rt);
    int posts = 14;
    for (int f = 0; f < 660; ++f) {
      auto t0 = Clock::now();
      s.window->PumpEvents(rt.input());
      if (f >= 30 && f % 15 == 0) rt.input().Press(0, board.ScreenOf(board.PostTapPoint((f / 15 * 5) % posts)));
      if (f >= 30 && f % 15 == 1) rt.input().Release(0);
      double c0 = ThreadCpuMs();
      auto t1 = Clock::now();
      rt.Step();
      auto t2 = Clock::now();
      double c1 = ThreadCpuMs();
      s.renderer->Draw(rt.scene(), s.window->drawableSize());
      double c2 = ThreadCpuMs();
      auto t3 = Clock::now();
      s.window->Swap();
      auto t4 = Clock::now();
      if (f < 60) continue;  // warm-up: uploads, the first flights
      frame.push_back(Ms(t4 - t0));
      step.push_back(Ms(t2 - t1));
      draw.push_back(Ms(t3 - t2));
      swap.push_back(Ms(t4 - t3));
      stepCpu.push_back(c1 - c0);
      drawCpu.push_back(c2 - c1);
    }
    peakKb = PeakKb();
    Close(s);
  }

  // Start-up: window, stores, scene, font and shaders, and the first frame on screen.
  std::vector<double> startup, windowMs, runtimeMs, rendererMs, firstFrameMs;
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    Session s;
    int retriesBefore = openRetries;
    long long at = FirstFrame(s, data);
    if (at < 0) return 1;
    if (openRetries != retriesBefore && openRetries < 12) {
      std::fprintf(stderr, "player_bench: that start-up needed another try; measuring it again\n");
      Close(s);
      --i;
      continue;
    }
    auto drawn = Clock::time_point(Clock::duration(at));
    firstFrameMs.push_back(Ms(drawn - t0) - s.windowMs - s.runtimeMs - s.rendererMs);
    startup.push_back(Ms(drawn - t0));
    windowMs.push_back(s.windowMs);
    runtimeMs.push_back(s.runtimeMs);
    rendererMs.push_back(s.rendererMs);
    Close(s);
  }
  // Interleaved, so that the three see the machine alike.
  std::vector<double> fresh, freshTriangle, freshFloor;
  for (int i = 0; i < 5; ++i) {
    if (auto ms = FreshStart("", "--first-frame", data)) fresh.push_back(*ms);
    if (auto ms = FreshStart("", "--triangle", data)) freshTriangle.push_back(*ms);
    if (auto ms = FreshStart(RINGPEG_GL_FLOOR, "--", data)) freshFloor.push_back(*ms);
  }

  std::string title = antialias ? "player (540x960, edges smoothed, Mesa software GL)"
                                 : "player (540x960, no edge smoothing, Mesa software GL)";
  std::printf("%-58s %10s %10s\n", title.c_str(), "median", "p99");
  auto row = [](const char* what, const std::vector<double>& v) {
    if (v.empty()) return;
    std::printf("%-58s %8.3f ms %8.3f ms\n", what, Percentile(v, 0.5), Percentile(v, 0.99));
  };
  row("start-up to the first drawn frame of level 1, new process", fresh);
  row("  this program, new process, only one triangle", freshTriangle);
  row("  the floor: a bare SDL program's first triangle", freshFloor);
  row("the same within one process, driver already loaded", startup);
  row("  window and GL context (font, stores and scene load meanwhile)", windowMs);
  row("  then the rest of the stores, scene, first sprites decoded", runtimeMs);
  row("  renderer: font atlas upload, shaders", rendererMs);
  row("  first frame: level built, uploads, driver's shader variants", firstFrameMs);
  row("frame, level 100 (14 posts), hoops moving", frame);
  row("  scene step: physics, game, UI (wall)", step);
  row("  renderer submit: scene walk, batches, GL calls (wall)", draw);
  row("  swap: the driver draws and presents (wall)", swap);
  row("main thread CPU in step", stepCpu);
  row("main thread CPU in renderer submit (ours + GL front end)", drawCpu);
  if (peakKb) {
    std::printf("%-58s %8.1f MB\n", "peak memory while playing (resident, whole process)", peakKb / 1024.0);
    std::printf("%-58s %8.1f MB\n", "  the GL driver's floor: a window drawing one triangle", floorKb / 1024.0);
    std::printf("%-58s %8.1f MB\n", "  the game above that floor", (peakKb - floorKb) / 1024.0);
  }
  return 0;
}
