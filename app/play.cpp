#include "app/play.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/log.h"
#include "engine/platform/runtime.h"
#include "game/core/util.h"
#include "game/registration.h"

#if RINGPEG_HAS_DESKTOP
#include "app/desktop_play.h"
#endif

namespace app {
namespace {

rp::RuntimeOptions RuntimeOptionsFrom(const Options& o) {
  rp::RuntimeOptions r;
  if (!o.assetsDir.empty()) r.assetsDir = o.assetsDir;
  if (!o.sceneFile.empty()) r.sceneFile = o.sceneFile;
  if (!o.dataDir.empty()) r.dataDir = o.dataDir;
  if (o.seed) r.seed = *o.seed;
  r.beforeLoad = [level = o.level](rp::Runtime&) {
    game::ResetStaticState();
    if (level) game::Util::Int("level", *level);
  };
  return r;
}

int RunHeadless(const Options& o) {
  rp::ComponentRegistry registry;
  game::RegisterComponents(registry);
  auto started = rp::Runtime::Start(RuntimeOptionsFrom(o), registry);
  if (!started.ok()) {
    rp::LogError(started.error());
    return 1;
  }
  rp::Runtime& rt = *started.value();
  int frames = o.frames.value_or(300);
  rt.RunFrames(frames);
  rp::Log("ran " + std::to_string(frames) + " frames headless");
  return 0;
}

}  // namespace

int Play(const Options& o) {
  rp::StderrSink stderrSink;
  rp::AttachLogSink(&stderrSink);
  int status;
  if (o.headless && !o.screenshot.empty()) {
    std::fprintf(stderr, "ringpeg: --screenshot draws the scene and needs a display; drop --headless (run it under Xvfb)\n");
    status = 2;
  } else if (o.headless) {
    status = RunHeadless(o);
  } else {
#if RINGPEG_HAS_DESKTOP
    status = RunWindow(o, RuntimeOptionsFrom(o));
#else
    std::fprintf(stderr,
                 "ringpeg: this build has no window; run it without one:\n"
                 "  ringpeg --headless --frames 600\n");
    status = 1;
#endif
  }
  rp::DetachLogSink(&stderrSink);
  return status;
}

}  // namespace app
