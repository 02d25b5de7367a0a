// The player's own figures, in a real window (on a private Xvfb when there is no display):
// start-up to the first drawn frame of level 1, frame times on the 14-post level 100 while hoops
// move, the main thread's time in our code, and peak memory. A timing program rather than a
// Google Benchmark: each figure needs a fresh window and a whole run. RINGPEG_BENCH_STARTUP_ONLY=1
// leaves out the frames on level 100 (and the peak memory they give).
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
#include "tests/support/xvfb.h"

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

struct Session {
  std::unique_ptr<rp::DesktopWindow> window;
  std::unique_ptr<rp::Runtime> runtime;
  std::unique_ptr<rp::gl::Renderer> renderer;
  rp::ComponentRegistry registry;
};

double gWindowMs = 0, gRuntimeMs = 0, gRendererMs = 0;
// Edge smoothing of the renderer, the player's own by default; RINGPEG_BENCH_ANTIALIAS=0 shows what it costs.
bool antialias = rp::gl::RendererDef{}.antialias;
bool Open(Session& s, int level, const std::filesystem::path& data) {
  auto t0 = Clock::now();
  rp::WindowDef w;
  w.vsync = false;
  auto win = rp::DesktopWindow::Open(w);
  if (!win.ok()) {
    std::fprintf(stderr, "player_bench: %s\n", win.error().c_str());
    return false;
  }
  s.window = std::move(win.value());
  auto t1 = Clock::now();
  gWindowMs = Ms(t1 - t0);
  game::RegisterComponents(s.registry);
  rp::RuntimeOptions o;
  o.dataDir = data;
  o.seed = 5;
  o.screenSize = glm::vec2(s.window->drawableSize());
  o.beforeLoad = [level](rp::Runtime&) {
    game::ResetStaticState();
    game::Util::Int("level", level);
  };
  auto rt = rp::Runtime::Start(o, s.registry);
  if (!rt.ok()) {
    std::fprintf(stderr, "player_bench: %s\n", rt.error().c_str());
    return false;
  }
  s.runtime = std::move(rt.value());
  auto t2 = Clock::now();
  gRuntimeMs = Ms(t2 - t1);
  std::filesystem::path art = app::ArtDir();
  auto r = rp::gl::Renderer::Create({art, art / "font.ttf", antialias});
  if (!r.ok()) {
    std::fprintf(stderr, "player_bench: %s\n", r.error().c_str());
    return false;
  }
  s.renderer = std::move(r.value());
  gRendererMs = Ms(Clock::now() - t2);
  return true;
}

long PeakKb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// What the GL driver costs any program here: a window of the same size drawing one triangle with
// the simplest program, so the play session's peak can be read as the driver's floor plus ours.
bool DriverFloor(long& kb) {
  rp::WindowDef w;
  w.vsync = false;
  auto win = rp::DesktopWindow::Open(w);
  if (!win.ok()) return false;
  {
    auto program = rp::gl::Program::Build(
        "void main() { gl_Position = vec4(float(gl_VertexID & 1) * 2.0 - 1.0, float(gl_VertexID >> 1) * 2.0 - 1.0, 0.0, 1.0); }",
        "precision mediump float; out vec4 c; void main() { c = vec4(gl_FragCoord.xy / 960.0, 0.5, 1.0); }");
    if (!program.ok()) return false;
    GLuint vao;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glUseProgram(program.value().id);
    for (int i = 0; i < 30; ++i) {
      glClear(GL_COLOR_BUFFER_BIT);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      win.value()->Swap();
    }
    glFinish();
    glDeleteVertexArrays(1, &vao);
  }
  kb = PeakKb();
  return true;
}

void Close(Session& s) {
  game::ResetStaticState();
  s.renderer.reset();
  s.runtime.reset();
  s.window.reset();
}

}  // namespace

int main() {
  if (const char* s = std::getenv("RINGPEG_BENCH_ANTIALIAS")) antialias = std::atoi(s) != 0;
  std::unique_ptr<rp::testing::Xvfb> xvfb;
  if (!rp::HasDisplay()) {
    xvfb = std::make_unique<rp::testing::Xvfb>();
    if (!xvfb->ok()) {
      std::fprintf(stderr, "player_bench: no display and Xvfb did not start\n");
      return 1;
    }
  }
  auto data = std::filesystem::temp_directory_path() / ("ringpeg-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(data);

  // Frames on the 14-post level: a tap every 15 frames keeps hoops lifting and flying.
  std::vector<double> frame, step, draw, swap, stepCpu, drawCpu;
  long peakKb = 0, floorKb = 0;
  if (!std::getenv("RINGPEG_BENCH_STARTUP_ONLY")) {
    if (!DriverFloor(floorKb)) {
      std::fprintf(stderr, "player_bench: the one-triangle window did not draw\n");
      return 1;
    }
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
    if (!Open(s, 1, data)) return 1;
    auto a = Clock::now();
    s.runtime->Step();
    s.renderer->Draw(s.runtime->scene(), s.window->drawableSize());
    s.window->Swap();
    glFinish();  // waits until the frame is really drawn
    firstFrameMs.push_back(Ms(Clock::now() - a));

    startup.push_back(Ms(Clock::now() - t0));
    windowMs.push_back(gWindowMs);
    runtimeMs.push_back(gRuntimeMs);
    rendererMs.push_back(gRendererMs);
    Close(s);
  }
  std::filesystem::remove_all(data);

  std::string title = antialias ? "player (540x960, edges smoothed, Mesa software GL)"
                                 : "player (540x960, no edge smoothing, Mesa software GL)";
  std::printf("%-58s %10s %10s\n", title.c_str(), "median", "p99");
  auto row = [](const char* what, const std::vector<double>& v) {
    if (v.empty()) return;
    std::printf("%-58s %8.3f ms %8.3f ms\n", what, Percentile(v, 0.5), Percentile(v, 0.99));
  };
  row("start-up to the first drawn frame of level 1", startup);
  row("  window and GL context", windowMs);
  row("  stores, scene file, components", runtimeMs);
  row("  renderer: font atlas, shaders", rendererMs);
  row("  first frame: level built, uploads, driver compiles shaders", firstFrameMs);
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
