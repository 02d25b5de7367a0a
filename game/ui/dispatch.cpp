#include <charconv>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "game/ads/ads_manager.h"
#include "game/core/game.h"
#include "game/core/hoop_symbol.h"
#include "game/core/util.h"
#include "game/display/text_size.h"
#include "game/feedback/sound_effects.h"
#include "game/lang/texts.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"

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
  g.text(name + names::labels::kSwitchStateSuffix, Texts::T("pause." + name + (on ? ".on" : ".off")));
  for (rp::Node* n : g.button(name))
    if (auto* im = n->GetComponent<rp::Image>()) im->color = on ? g.buttonColor : g.disabledColor;
}

// The vibration switch ("vibration", on unless set to 0).
void ShowVibration(Game& g) { ShowSwitch(g, names::buttons::kVibration, Util::GInt(keys::kVibration, 1) != 0); }
// The sound switch ("sound", likewise).
void ShowSound(Game& g) { ShowSwitch(g, names::buttons::kSound, Util::SoundOn()); }
// The colour symbols switch ("symbols", off unless set to 1).
void ShowSymbols(Game& g) { ShowSwitch(g, names::buttons::kSymbols, Util::SymbolsOn()); }
// The text size switch steps normal, large, largest and round again; it is never off.
void ShowTextSize(Game& g) {
  g.text(std::string(names::buttons::kTextSize) + names::labels::kSwitchStateSuffix,
         Texts::T(std::string("pause.textsize.") + TextSizeName(Util::GetTextSize())));
}
// The switch scan ("scan", off unless set to 1).
void ShowScan(Game& g) { ShowSwitch(g, names::buttons::kScan, Util::GInt(keys::kScan, 0) != 0); }

// Every label in the language now spoken: the canvas's fixed words, and the lines the game wrote.
void SpeakAgain(Game& g) {
  Texts::Apply(g.page(names::pages::kSettings)->parent());
  ShowVibration(g);
  ShowSound(g);
  ShowSymbols(g);
  ShowTextSize(g);
  ShowScan(g);
  g.ShowLevelLabel();
  g.ShowMoves();
  g.ShowMaking();
}

// The pause page hides the board while it is open; closing it shows every post and hoop again.
void ShowSettings(Game& g, bool shown) {
  if (shown) {
    NE::On(g.page(names::pages::kSettings));
    NE::Off(g.page(names::pages::kGame));
  } else {
    NE::Off(g.page(names::pages::kSettings));
    NE::On(g.page(names::pages::kGame));
  }
  Post::ShowBoard(!shown);
}

// A button's action, by the button's whole name.
struct ButtonRow {
  const char* name;
  // Between the solve and the ending page the level is over: leaving or restarting it then would
  // show two pages at once or celebrate a board that was never solved, so these do nothing then.
  bool leavesLevel;
  // While a level is being made the old board is hidden: these, and every row that leaves the
  // level, do nothing then.
  bool onBoard;
  void (*action)(Game& g);
};

// Looked through in this order; the map's rows and the store cells, named by their number, come
// after every row.
const ButtonRow kButtons[] = {
    {names::buttons::kReset, true, false, [](Game& g) { g.StartTask(g.Wait()); }},
    {names::buttons::kBurger, true, false,
     [](Game& g) {
       ShowSettings(g, true);
       ShowVibration(g);
       ShowSound(g);
       ShowSymbols(g);
       ShowTextSize(g);
       ShowScan(g);
     }},
    {names::buttons::kSkip, true, false,
     [](Game& g) {
       AdsManager::Rewarded([self = rp::Handle<Game>(&g)] {
         rp::Log("finished ad => to next level.");
         if (self) self->RoadSkip();
       });
     }},
    {names::buttons::kClose, false, false, [](Game& g) { ShowSettings(g, false); }},
    {names::buttons::kResume, false, false, [](Game& g) { ShowSettings(g, false); }},
    // The pause page's restart: back to the board, which restarts as "reset" does.
    {names::buttons::kRestart, false, true,
     [](Game& g) {
       ShowSettings(g, false);
       g.StartTask(g.Wait());
     }},
    {names::buttons::kVibration, false, false,
     [](Game& g) {
       Util::Int(keys::kVibration, Util::GInt(keys::kVibration, 1) != 0 ? 0 : 1);
       ShowVibration(g);
     }},
    {names::buttons::kSound, false, false,
     [](Game& g) {
       Util::SetSoundOn(!Util::SoundOn());
       ShowSound(g);
       Util::Sound(SoundEffect::Button);
     }},
    {names::buttons::kSymbols, false, false,
     [](Game& g) {
       Util::SetSymbolsOn(!Util::SymbolsOn());
       ShowSymbols(g);
       ShowScan(g);
     }},
    {names::buttons::kScan, false, false,
     [](Game& g) {
       Util::Int(keys::kScan, Util::GInt(keys::kScan, 0) != 0 ? 0 : 1);
       ShowScan(g);
     }},
    {names::buttons::kTextSize, false, false,
     [](Game& g) {
       Util::SetTextSize(g.scene(), static_cast<TextSize>((static_cast<int>(Util::GetTextSize()) + 1) % 3));
       ShowTextSize(g);
     }},
    {names::buttons::kLanguage, false, false,
     [](Game& g) {
       Texts::Choose(Texts::Next());
       SpeakAgain(g);
     }},
    {names::buttons::kUndo, false, true, [](Game& g) { g.Undo(); }},
    {names::buttons::kHint, false, true, [](Game& g) { g.RequestHint(); }},
    {names::buttons::kHurry, false, false, [](Game& g) { g.HurryEnding(); }},
    {names::buttons::kReplay, false, false, [](Game& g) { g.Replay(); }},
    {names::buttons::kShare, false, false, [](Game& g) { g.ShareLevel(); }},
    {names::buttons::kNextLevel, false, false,
     [](Game& g) {
       AdsManager::Interstitial({});
       g.RoadNext();
     }},
    {names::buttons::kLevels, true, false, [](Game& g) { g.ShowLevels(); }},
    {names::buttons::kLevelsClose, false, false, [](Game& g) { g.HideLevels(); }},
    {names::buttons::kDaily, false, false, [](Game& g) { g.PlayDaily(); }},
    {names::buttons::kEndless, false, false, [](Game& g) { g.PlayEndless(); }},
    {names::buttons::kTutorial, false, false, [](Game& g) { g.DismissTutorial(); }},
    {names::buttons::kStore, true, false,
     [](Game& g) {
       g.ShowStore();
       g.UpdateGems();
       g.UpdateUnlockButtons();
       g.UpdateUnlocks();
     }},
    {names::buttons::kHome, true, false,
     [](Game& g) {
       g.HideStore();
       g.StartLevel();
     }},
    {names::buttons::kWatchVideo, false, false,
     [](Game& g) {
       AdsManager::Rewarded([self = rp::Handle<Game>(&g)] {
         if (self) self->RewardGems(50);
       });
     }},
    {names::buttons::kUnlockRandom, false, false, [](Game& g) { g.UnlockRandom(); }},
};

bool IsStoreCell(const std::string& name) {
  const std::string prefix = names::buttons::kStoreCellPrefix;
  return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

void Game::OnButton(rp::Node* go) {
  const std::string name = go->name();
  rp::Log(name);
  // A press on a button is a new tap: a tap on a post still waiting for a landing is dropped.
  DropHeldTaps();
  // The sound switch clicks once it is on, so turning sound on is heard and turning it off is not.
  if (name != names::buttons::kSound) Util::Sound(SoundEffect::Button);
  bool isCell = IsStoreCell(name);
  if (!isCell) {
    glm::vec3 small = go->localScale();
    rp::Handle<rp::Node> node = go;
    NE::ToScale(node, small * 1.1f, 0.1f, Motion::ACCELERATE, {}, [node, small] {
      if (node) NE::ToScale(node, small, 0.1f, Motion::DECELERATE);
    });
  }
  for (const ButtonRow& row : kButtons) {
    if (name != row.name) continue;
    bool blocked = (Completed() && row.leavesLevel) || (Making() && (row.leavesLevel || row.onBoard));
    if (!blocked) row.action(*this);
    return;
  }
  if (name.rfind(names::buttons::kMapRowPrefix, 0) == 0) {
    PressMapRow(go);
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
      if (!Completed()) ResetLevel();
      co_return;
    }
  }
}

}  // namespace game
