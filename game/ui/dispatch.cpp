#include <charconv>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "game/ads/ads_manager.h"
#include "game/core/game.h"
#include "game/core/hoop_symbol.h"
#include "game/core/util.h"
#include "game/feedback/sound_effects.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"

namespace game {

namespace NE = NodeExtension;

namespace {

// The skin number of "paperunlock(3)": after the last "(" and before the first ")" that follows.
std::optional<int> CellIndex(const std::string& name) {
  size_t open = name.rfind('(');
  std::string piece = open == std::string::npos ? name : name.substr(open + 1);
  piece = piece.substr(0, piece.find(')'));
  int value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size() || piece.empty()) return std::nullopt;
  return value;
}

// A pause-page switch shows the stored choice: "vibration: on" in its label, dimmed when off.
void ShowSwitch(Game& g, const std::string& name, bool on) {
  g.text(name + "state", name + (on ? ": on" : ": off"));
  for (rp::Node* n : g.button(name))
    if (auto* im = n->GetComponent<rp::Image>()) im->color = on ? g.buttonColor : g.disabledColor;
}

// The vibration switch ("vibration", on unless set to 0).
void ShowVibration(Game& g) { ShowSwitch(g, "vibration", Util::GInt(keys::kVibration, 1) != 0); }
// The sound switch ("sound", likewise).
void ShowSound(Game& g) { ShowSwitch(g, "sound", Util::SoundOn()); }
// The colour symbols switch ("symbols", off unless set to 1).
void ShowSymbols(Game& g) { ShowSwitch(g, "symbols", Util::SymbolsOn()); }

}  // namespace

void Game::OnButton(rp::Node* go) {
  const std::string name = go->name();
  rp::Log(name);
  // A press on a button is a new tap: a tap on a post still waiting for a landing is dropped.
  moves_.heldTap = moves_.nextTap = nullptr;
  // The sound switch clicks once it is on, so turning sound on is heard and turning it off is not.
  if (name != "sound") Util::Sound(SoundEffect::Button);
  bool isCell = name.size() >= 11 && name.compare(0, 11, "paperunlock") == 0;
  if (!isCell) {
    glm::vec3 small = go->localScale();
    rp::Handle<rp::Node> node = go;
    NE::ToScale(node, small * 1.1f, 0.1f, Motion::ACCELERATE, {}, [node, small] {
      if (node) NE::ToScale(node, small, 0.1f, Motion::DECELERATE);
    });
  }
  rp::Handle<Game> self = this;
  // Between the solve and the ending page the level is over: leaving or restarting it then would
  // show two pages at once or celebrate a board that was never solved.
  bool leavesLevel = name == "reset" || name == "burger" || name == "skip" || name == "store" || name == "home" || name == "levels";
  if (moves_.completed && leavesLevel) return;
  // While a level is being made the old board is hidden and nothing on it may be pressed.
  if (Making() && (leavesLevel || name == "undo" || name == "hint" || name == "restart")) return;
  if (name == "reset") {
    StartTask(Wait());
  } else if (name == "burger") {
    NE::On(page("settings"));
    NE::Off(page("game"));
    Post::ShowBoard(false);
    ShowVibration(*this);
    ShowSound(*this);
    ShowSymbols(*this);
  } else if (name == "skip") {
    AdsManager::Rewarded([self] {
      rp::Log("finished ad => to next level.");
      if (self) self->RoadSkip();
    });
  } else if (name == "x" || name == "resume") {
    NE::Off(page("settings"));
    NE::On(page("game"));
    Post::ShowBoard(true);
  } else if (name == "restart") {
    // The pause page's restart: back to the board, which restarts as "reset" does.
    NE::Off(page("settings"));
    NE::On(page("game"));
    Post::ShowBoard(true);
    StartTask(Wait());
  } else if (name == "vibration") {
    Util::Int(keys::kVibration, Util::GInt(keys::kVibration, 1) != 0 ? 0 : 1);
    ShowVibration(*this);
  } else if (name == "sound") {
    Util::SetSoundOn(!Util::SoundOn());
    ShowSound(*this);
    Util::Sound(SoundEffect::Button);
  } else if (name == "symbols") {
    Util::SetSymbolsOn(!Util::SymbolsOn());
    ShowSymbols(*this);
  } else if (name == "undo") {
    Undo();
  } else if (name == "hint") {
    RequestHint();
  } else if (name == "hurry") {
    HurryEnding();
  } else if (name == "replay") {
    Replay();
  } else if (name == "nextlevel") {
    AdsManager::Interstitial({});
    RoadNext();
  } else if (name.rfind("maprow(", 0) == 0) {
    PressMapRow(go);
  } else if (name == "levels") {
    ShowLevels();
  } else if (name == "levelsclose") {
    HideLevels();
  } else if (name == "daily") {
    PlayDaily();
  } else if (name == "endless") {
    PlayEndless();
  } else if (name == "tutorial") {
    NE::Off(page("tutorial"));
    levels_.tutorialDismissed = true;
  } else if (name == "store") {
    ShowStore();
    UpdateGems();
    UpdateUnlockButtons();
    UpdateUnlocks();
  } else if (name == "home") {
    HideStore();
    StartLevel();
  } else if (name == "watch video") {
    AdsManager::Rewarded([self] {
      if (self) self->RewardGems(50);
    });
  } else if (name == "unlock random") {
    UnlockRandom();
  } else if (isCell) {
    if (auto index = CellIndex(name))
      SelectSkin(*index, go);
    else
      rp::LogWarning("store cell without a readable skin number: " + name);
  }
}

rp::Task Game::Wait() {
  for (;;) {
    // Hoops flying to a post stand in its projected list until they land, so both lists count.
    bool transfering = false;
    for (const auto& p : Post::pool) {
      for (const auto& h : p->hoops) transfering |= h->transfering;
      for (const auto& h : p->projectedHoops) transfering |= h->transfering;
    }
    co_await rp::NextFrame();
    if (!transfering) {
      // The last flight may have solved the level; then the solve wins over the restart.
      if (!moves_.completed) ResetLevel();
      co_return;
    }
  }
}

}  // namespace game
