#include "app/desktop_play.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <iostream>

#include "app/ad_overlay.h"
#include "app/identity.h"
#include "app/play.h"
#include "app/board_dump.h"
#include "engine/core/log.h"
#include "engine/platform/desktop.h"
#include "engine/platform/log_file.h"
#include "engine/platform/sdl_audio.h"
#include "engine/render/gl/png_writer.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "game/core/game.h"
#include "game/core/scene_contract.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
#include "game/progress/scene_names.h"
#include "game/registration.h"
#include "plugins/ads/ad_sdk.h"
#include "game/ads/ad_broker.h"
#include "game/registration.h"
#include "game/progress/keys.h"

namespace app {
namespace {

int NoDisplay(const std::string& why) {
  std::fprintf(stderr,
               "ringpeg: there is no display to open the game window on (%s).\n"
               "Run the game without a window:\n"
               "  ringpeg --headless --frames 600\n",
               why.c_str());
  return 1;
}

// "shots/board.png" for level 13 is "shots/board-13.png".
std::string VisitShotName(const std::string& file, const std::string& step) {
  std::filesystem::path p(file);
  return (p.parent_path() / (p.stem().string() + "-" + step + p.extension().string())).string();
}

// The sprites the scene shows as it starts: the art the first frame draws, named by the active
// images, sprites and textured materials. Others are read when first drawn.
void SpritesShown(rp::Node* n, std::set<std::string>& names) {
  if (!n->activeSelf() || n->destroyed()) return;
  if (auto* image = n->GetComponent<rp::Image>(); image && image->enabled() && !image->sprite.empty()) names.insert(image->sprite);
  if (auto* sprite = n->GetComponent<rp::SpriteRenderer>(); sprite && sprite->enabled() && !sprite->sprite.empty())
    names.insert(sprite->sprite);
  if (auto* mesh = n->GetComponent<rp::MeshRenderer>(); mesh && mesh->enabled())
    for (const auto& m : mesh->sharedMaterials)
      if (m && !m->texture.empty()) names.insert(m->texture);
  for (rp::Node* child : n->children()) SpritesShown(child, names);
}

// Decoded on the loading thread, which is done with the stores and the scene long before the
// window is open; more threads would each keep a heap of their own for a few milliseconds' work.
std::vector<std::pair<std::string, rp::gl::DecodedSprite>> DecodeSprites(const std::filesystem::path& art,
                                                                        const std::set<std::string>& names) {
  std::vector<std::pair<std::string, rp::gl::DecodedSprite>> out;
  for (const std::string& name : names) out.emplace_back(name, rp::gl::DecodeSprite(art, name));
  return out;
}

// What the window's run asks of the scene beyond what it loaded with; empty when it has it.
std::string SceneUnfit(rp::Runtime& rt, const Options& o) {
  std::vector<game::SceneUse> uses{game::SceneUse::Window};
  if (!o.visit.empty()) uses.push_back(game::SceneUse::Visit);
  if (o.dumpBoard) uses.push_back(game::SceneUse::DumpBoard);
  for (game::SceneUse use : uses)
    if (auto fits = game::CheckSceneFor(rt.scene(), use); !fits.ok()) return fits.error();
  return {};
}

}  // namespace

namespace {
std::filesystem::path chosenArt;
}  // namespace

void UseArtDir(std::filesystem::path folder) { chosenArt = std::move(folder); }

std::filesystem::path ArtDir() {
  if (!chosenArt.empty()) return chosenArt;
#ifdef RINGPEG_ART_DIR
  std::filesystem::path built = RINGPEG_ART_DIR;
  if (std::filesystem::is_directory(built)) return built;
#endif
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("art") : self.parent_path() / "art";
}

OpenedGame OpenGame(const rp::WindowDef& wdef, const rp::RuntimeOptions& options, bool antialias) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  OpenedGame g;
  auto t0 = Clock::now();
  std::filesystem::path art = ArtDir();
  std::vector<std::pair<std::string, rp::gl::DecodedSprite>> sprites;
  rp::Result<rp::FontAtlas> font = rp::Error{"not loaded"};
  // One loading thread for all of it: each thread that allocates keeps a heap of its own.
  auto starting = std::async(std::launch::async, [&options, &wdef, &art, &sprites, &font] {
    rp::RuntimeOptions o = options;
    // The window's drawable size takes over before the first frame.
    o.screenSize = glm::vec2(wdef.size);
    auto started = StartGame(o);
    rp::ReleaseStartupMemory();
    if (started.ok()) {
      std::set<std::string> names;
      for (rp::Node* root : started.value()->scene().roots()) SpritesShown(root, names);
      sprites = DecodeSprites(art, names);
      // The atlas the build baked; the glyphs are baked here only when it is missing or stale.
      font = rp::FontAtlas::LoadBakedOrBake(art / "font.atlas", art / "font.ttf");
    }
    return started;
  });
  auto opened = rp::DesktopWindow::Open(wdef);
  auto t1 = Clock::now();
  g.windowMs = ms(t1 - t0);
  auto started = starting.get();
  g.runtimeMs = ms(Clock::now() - t1);
  if (started.ok()) g.runtime = std::move(started.value());
  if (!opened.ok()) {
    g.noDisplay = true;
    g.error = opened.error();
    return g;
  }
  g.window = std::move(opened.value());
  if (!g.runtime) {
    g.error = started.error();
    return g;
  }
  g.runtime->screen().SetSize(glm::vec2(g.window->drawableSize()));
  // Only a game with a window may open the audio device; the game opens it when it wants sound.
  g.runtime->scene().Service<rp::Sound>().SetDeviceOpener(rp::OpenSdlAudio);
  auto t2 = Clock::now();
  if (!font.ok()) {
    g.error = "cannot draw: " + font.error();
    return g;
  }
  auto renderer = rp::gl::Renderer::Create({art, art / "font.ttf", antialias}, std::move(font.value()));
  g.rendererMs = ms(Clock::now() - t2);
  if (!renderer.ok()) {
    g.error = "cannot draw: " + renderer.error();
    return g;
  }
  g.renderer = std::move(renderer.value());
  g.renderer->AddDecodedSprites(std::move(sprites));
  return g;
}

int RunWindow(const Options& o, rp::RuntimeOptions ropts) {
  if (!rp::HasDisplay()) return NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
  UseArtDir(o.artDir);
  rp::FrameClock clock;
  AdOverlay ads([&clock] { return clock.Now(); });
  std::unique_ptr<rp::FileLogSink> logFile;
  std::shared_ptr<rp::ads::AdSdk> network;
  auto beforeLoad = ropts.beforeLoad;
  ropts.beforeLoad = [&](rp::Runtime& rt) {
    // Beside the progress, and nowhere when progress is kept in memory: a data folder that cannot
    // be used is never swapped for another one, the working folder included.
    if (!rt.settings().File().empty()) {
      logFile = std::make_unique<rp::FileLogSink>(rt.settings().File().parent_path() / "ringpeg.log");
      if (logFile->ok()) rp::AttachLogSink(logFile.get());
    }
    if (beforeLoad) beforeLoad(rt);
    // The game's ad network shows its full-screen ads through the window's overlay.
    network = std::make_shared<rp::ads::AdSdk>(game::AdBroker::networkConfig);
    network->SetPresenter(&ads);
    game::AdBroker::UseNetwork(network);
  };
  int status = 0;
  {
    rp::WindowDef wdef = rp::DefaultWindowDef();
    wdef.title = kTitle;
    if (o.windowSize) wdef.size = {o.windowSize->first, o.windowSize->second};
    wdef.iconFile = (ArtDir() / "icon.png").string();
    OpenedGame g = OpenGame(wdef, ropts);
    if (g.noDisplay) {
      status = NoDisplay(g.error);
    } else if (!g.renderer) {
      rp::LogError(g.error);
      status = 1;
    } else if (std::string unfit = SceneUnfit(*g.runtime, o); !unfit.empty()) {
      rp::LogError(SceneName(ropts) + ": " + unfit);
      status = 1;
    } else {
      rp::DesktopWindow& window = *g.window;
      rp::Runtime& rt = *g.runtime;
      rp::gl::Renderer& renderer = *g.renderer;
      StartRoad(rt, o, false);
      rp::DesktopRunDef def;
      bool screenshot = !o.screenshot.empty();
      def.frames = o.frames.value_or(-1);
      // A screenshot shows the same frame as a headless run of the same seed and level.
      def.fixedStep = screenshot;
      def.overlay = [&]() -> const rp::gl::ScreenOverlay* { return &ads.Build(glm::vec2(window.drawableSize())); };
      def.overlayPress = [&](glm::vec2 p) { ads.Press(p); };
      window.SetOverlayChoose([&] { ads.Choose(); });
      std::unique_ptr<BoardDump> dump;
      if (o.dumpBoard) {
        dump = std::make_unique<BoardDump>(rt, std::cout, &renderer.font());
        // A full-screen ad is a page of its own to the tools: "page ad shown" while one covers the game.
        def.afterFrame = [&, adShown = false](int) mutable {
          dump->Frame();
          if (ads.showing() != adShown) {
            adShown = !adShown;
            std::cout << "page ad " << (adShown ? "shown" : "hidden") << "\n" << std::flush;
          }
        };
      }
      auto shoot = [&](const std::string& file, int ran) {
        glm::ivec2 size;
        auto pixels = renderer.ReadPixels(size);
        if (rp::gl::WritePng(file, pixels, size))
          rp::Log("wrote " + file + " after " + std::to_string(ran) + " frames");
        else
          status = 1;
      };
      if (o.visit.empty()) {
        int ran = rp::RunDesktop(rt, window, renderer, def);
        if (dump) dump->Final();
        if (screenshot) shoot(o.screenshot, ran);
      } else {
        // One window, several boards: each level is started as a player's restart would.
        def.frames = o.frames.value_or(30);
        bool first = true;
        game::BoardDriver driver(rt);
        for (const std::string& step : o.visit) {
          std::string shot;
          if (step == "solve" || step == "store" || step == "pause" || step == "tutorial" || step == "hint" || step == "levels" ||
              step == "resume" || step == "home") {
            bool done = step == "solve" ? game::SolveCurrentLevel(rt)
                                        : driver.PressButton(step == "pause" ? "burger" : step);
            if (!done) rp::LogWarning("--visit: " + step + " did not work out here");
            shot = VisitShotName(o.screenshot, std::to_string(game::Util::GInt(game::keys::kLevel, 1)) + "-" + step);
          } else {
            game::Util::Int(game::keys::kLevel, std::stoi(step));
            // The first level is the one the game starts with; later ones are restarts.
            if (!first)
              if (rp::Node* n = rt.scene().Find(game::names::nodes::kGame))
                if (auto* gm = n->GetComponent<game::Game>()) gm->StartLevel();
            shot = VisitShotName(o.screenshot, step);
          }
          first = false;
          int ran = rp::RunDesktop(rt, window, renderer, def);
          if (dump) dump->Final();
          if (screenshot) shoot(shot, ran);
          if (ran < def.frames) break;
        }
      }
    }
    // The overlay goes with this window; the ad thread stops while the scene and log still exist.
    if (network) network->SetPresenter(nullptr);
    network.reset();
    game::ResetStaticState();
  }
  if (logFile) rp::DetachLogSink(logFile.get());
  return status;
}

}  // namespace app
