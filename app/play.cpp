#include "app/play.h"

#include <cstdio>
#include <iostream>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/platform/runtime.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
#include "game/registration.h"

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
  if (o.autoplay) return game::RunAutoplay(rt, o.levels.value_or(1), std::cout);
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
  if (o.headless) {
    status = RunHeadless(o);
  } else {
    std::fprintf(stderr,
                 "ringpeg: this build has no window yet; run it without one:\n"
                 "  ringpeg --headless --frames 600\n");
    status = 1;
  }
  rp::DetachLogSink(&stderrSink);
  return status;
}

}  // namespace app
