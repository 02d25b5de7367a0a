#include "app/play.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/identity.h"
#include "engine/core/log.h"
#include "engine/platform/log_file.h"
#include "engine/platform/runtime.h"
#include "game/lang/texts.h"
#include "game/core/game.h"
#include "game/core/scene_contract.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
#include "game/devtools/level_bridge.h"
#include "game/made/level_share.h"
#include "game/progress/keys.h"
#include "game/registration.h"
#include "game/rules/level_maker.h"

#if RINGPEG_HAS_DESKTOP
#include "app/desktop_play.h"
#endif

namespace app {

void StartRoad(rp::Runtime& rt, const Options& o, bool wait) {
  rp::Node* node = rt.scene().Find("Game");
  game::Game* g = node ? node->GetComponent<game::Game>() : nullptr;
  if (!g) return;
  if (auto date = rp::rules::ParseDate(o.date)) g->SetToday(*date);
  if (!o.daily && !o.endless && !o.open) return;
  // The first frame sets the game up (its pages, the stored level); the road starts after it.
  rt.Step();
  if (o.daily) g->PlayDaily();
  else if (o.endless) g->PlayEndless();
  else if (!g->OpenLink(*o.open)) return;
  // Bounded by frames: a making that never ends shows as a log line, not a hang.
  if (wait && !rt.RunUntil([&] { return !g->Making(); }, 60 * 60)) rp::LogError("the level was not made within a minute of frames");
  if (wait) rt.Step();
}

namespace {

rp::RuntimeOptions RuntimeOptionsFrom(const Options& o) {
  rp::RuntimeOptions r;
  r.dataFolderName = kDataFolderName;
  if (!o.assetsDir.empty()) r.assetsDir = o.assetsDir;
  if (!o.sceneFile.empty()) r.sceneFile = o.sceneFile;
  if (o.dataDir) r.dataDir = *o.dataDir;
  if (o.seed) r.seed = *o.seed;
  r.beforeLoad = [level = o.level, language = o.language](rp::Runtime&) {
    game::ResetStaticState();
    // The desktop shares a level as the command that opens it.
    game::LevelShare::SetSharer([](const std::string& code) {
      std::printf("share: ringpeg --open %s\n", code.c_str());
      std::fflush(stdout);
      return game::Texts::T("link.terminal");
    });
    if (level) game::Util::Int(game::keys::kLevel, *level);
    if (!language.empty()) game::Util::String(game::keys::kLanguage, language);
  };
  return r;
}

int RunHeadless(const Options& o) {
  // The log file keeps the lines the quiet terminal leaves out, from the level start on.
  std::unique_ptr<rp::FileLogSink> logFile;
  rp::RuntimeOptions ropts = RuntimeOptionsFrom(o);
  ropts.beforeLoad = [&logFile, beforeLoad = ropts.beforeLoad](rp::Runtime& rt) {
    // Beside the progress, as the window keeps it, and nowhere when progress is kept in memory.
    if (!rt.settings().File().empty()) {
      logFile = std::make_unique<rp::FileLogSink>(rt.settings().File().parent_path() / "ringpeg.log");
      if (logFile->ok()) rp::AttachLogSink(logFile.get());
    }
    if (beforeLoad) beforeLoad(rt);
  };
  struct Detach {
    std::unique_ptr<rp::FileLogSink>& file;
    ~Detach() {
      if (file) rp::DetachLogSink(file.get());
    }
  } detach{logFile};
  auto started = StartGame(ropts);
  if (!started.ok()) {
    rp::LogError(started.error());
    return 1;
  }
  rp::Runtime& rt = *started.value();
  if (auto fits = game::CheckSceneFor(rt.scene(), o.autoplay ? game::SceneUse::Autoplay : game::SceneUse::Headless);
      !fits.ok()) {
    rp::LogError(SceneName(ropts) + ": " + fits.error());
    game::ResetStaticState();
    return 1;
  }
  StartRoad(rt, o, true);
  int status = 0;
  if (o.autoplay) {
    status = game::RunAutoplay(rt, o.levels.value_or(1), std::cout);
  } else {
    int frames = o.frames.value_or(300);
    rt.RunFrames(frames);
    rp::Log("ran " + std::to_string(frames) + " frames headless");
  }
  // The ad network's thread stops here, while the log and the scene still exist.
  game::ResetStaticState();
  return status;
}

// Uploads one level's files to the development bridge, stepping frames until both uploads
// have ended; the wait is bounded by wall time, since frames run as fast as they can here.
int RunPostLevel(const Options& o) {
  if (o.bridgeUrl) {
    if (std::string why = game::LevelBridge::CheckEndpoint(*o.bridgeUrl); !why.empty()) {
      std::fprintf(stderr, "ringpeg: --bridge-url %s is refused: %s\n", rp::Excerpt(*o.bridgeUrl, 100).c_str(), why.c_str());
      return 2;
    }
  }
  auto started = StartGame(RuntimeOptionsFrom(o));
  if (!started.ok()) {
    rp::LogError(started.error());
    return 1;
  }
  rp::Runtime& rt = *started.value();
  if (rt.dataDir().empty()) {
    rp::LogError("level bridge: no data folder to upload from (--data-dir is empty); nothing is sent");
    return 1;
  }
  if (o.bridgeUrl) game::LevelBridge::SetEndpoint(*o.bridgeUrl);
  game::LevelBridge::SetDataFolder(rt.dataDir());
  game::Util::PostLevel(*o.postLevel);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (game::LevelBridge::UploadsRunning() && std::chrono::steady_clock::now() < deadline) {
    rt.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bool finished = !game::LevelBridge::UploadsRunning();
  if (!finished) rp::LogError("level bridge: uploads still running after 30 s; giving up");
  // One line per file; the run succeeds only when the server took both.
  auto outcomes = game::LevelBridge::Outcomes();
  bool allAccepted = finished && outcomes.size() == 2;
  for (const auto& out : outcomes) {
    std::printf("%s (%s): %s\n", out.name.c_str(), out.path.c_str(), out.what.c_str());
    allAccepted = allAccepted && out.accepted;
  }
  std::fflush(stdout);
  game::ResetStaticState();
  return allAccepted ? 0 : 1;
}

}  // namespace

std::string SceneName(const rp::RuntimeOptions& options) {
  return (options.sceneFile.empty() ? std::filesystem::path("scene.json") : options.sceneFile.filename()).string();
}

rp::Result<std::unique_ptr<rp::Runtime>> StartGame(const rp::RuntimeOptions& options) {
  rp::ComponentRegistry registry;
  game::RegisterComponents(registry);
  return rp::Runtime::Start(options, registry);
}

int Play(const Options& o) {
  // Every line still reaches the log file; the terminal shows what needs attention.
  rp::StderrSink stderrSink(o.verbose ? rp::LogLevel::Info : rp::LogLevel::Warning);
  rp::AttachLogSink(&stderrSink);
  int status;
  // A shared level that cannot be opened is a bad flag: said in one line, before anything starts.
  auto openable = o.open ? game::LevelShare::LevelOfLink(*o.open) : rp::Result<rp::nrbf::Level>(rp::nrbf::Level{});
  if (!openable) {
    std::fprintf(stderr, "ringpeg: --open %s is refused: %s\n", rp::Excerpt(*o.open, 48).c_str(), openable.error().c_str());
    status = 2;
  } else if (o.postLevel) {
    status = RunPostLevel(o);
  } else if (o.headless && !o.screenshot.empty()) {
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
  // Also after a failed start: the ad network's thread stops while the log still exists.
  game::ResetStaticState();
  rp::DetachLogSink(&stderrSink);
  return status;
}

}  // namespace app
