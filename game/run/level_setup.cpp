#include <algorithm>
#include <cstdio>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "game/core/board_camera.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/lang/texts.h"
#include "game/rules/level_limits.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/run/level_run.h"

namespace game {

namespace NE = NodeExtension;

namespace {
std::string FormatPosition(glm::vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", p.x, p.y);
  return buf;
}

// The scene's camera suits no board in particular: every board is framed to the screen.
void FrameBoard() {
  if (BoardCamera* framing = BoardCamera::Find(*rp::Scene::Current())) framing->Fit();
}

// The record as it was read, for a look back at what a level start was given.
void LogRecord(const Data& record, const std::vector<glm::vec2>& positions) {
  rp::Log("data vialcontests: " + std::to_string(record.vialContents.size()));
  for (const auto& vial : record.vialContents) {
    rp::Log("vial");
    for (BallColor c : vial) rp::Log(BallColorName(c));
  }
  for (glm::vec2 p : positions) rp::Log("vp: " + FormatPosition(p));
}

// The stored skin, or skin 0 for one that no longer exists.
int StoredSkin() {
  int skin = Util::GInt(keys::kPaperIndex, 0);
  if (skin < 0 || skin >= 9) {
    rp::LogWarning("stored skin " + std::to_string(skin) + " does not exist; using skin 0");
    skin = 0;
  }
  return skin;
}

// Seen from the camera, a lifted hoop floats above its post's top; rows built tighter than that
// are spread apart, so it is never drawn over the stack of a post in the row above.
glm::vec3 LiftUp(const rp::Camera* camera) { return camera ? camera->node()->rotation() * glm::vec3(0, 1, 0) : glm::vec3(0, 1, 0); }

// Every hoop before any post, so the hoop pool keeps the record's order, vial by vial.
void BuildOnce(const Data& d, const std::vector<glm::vec2>& positions, int skin) {
  std::vector<std::vector<HoopRef>> vials;
  for (const auto& vial : d.vialContents) {
    std::vector<HoopRef> list;
    for (BallColor c : vial)
      if (c != BallColor::Null) list.push_back(Hoop::Create(c, skin));
    vials.push_back(std::move(list));
  }
  for (size_t i = 0; i < positions.size(); ++i) Post::Create(positions[i], vials[i], static_cast<int>(d.vialContents[i].size()));
}

// The board as built, then once more with its rows spread where a lifted hoop needs the room.
void BuildBoard(const Data& d, std::vector<glm::vec2> positions, int skin, glm::vec3 up) {
  BuildOnce(d, positions, skin);
  std::vector<float> room = RoomToLift(up);
  if (std::none_of(room.begin(), room.end(), [](float dy) { return dy > 1e-4f; })) return;
  for (size_t i = 0; i < positions.size() && i < room.size(); ++i) positions[i].y += room[i];
  Post::Reset();
  Hoop::Reset();
  BuildOnce(d, positions, skin);
}
}  // namespace

void Game::StartLevel() {
  ClearForLevel();
  // The board of another road: the level made for it, or an earlier numbered level replayed.
  Data madeRecord;
  std::string madeLabel;
  bool made = MadeBoard(madeRecord, madeLabel);
  int n = CurrentRoad() == Road::Replay ? ReplayLevel() : Util::GInt(keys::kLevel, 1);
  ShowLevelPages(n);
  int played = 0;
  Data record = made ? std::move(madeRecord) : LoadPlayable(n, played);
  std::vector<glm::vec2> positions = ToVector2(record.vialPositions);
  LogRecord(record, positions);
  KeepStarted(record);

  run_->FindView(scene());

  int skin = StoredSkin();
  BuildBoard(record, positions, skin, LiftUp(run_->camera()));
  text(names::labels::kLevel, made ? madeLabel : Texts::Format("level", {{"n", std::to_string(n)}}));
  if (made) {
    StartMadeScore();
  } else {
    StartScore(played);
    SeedHint();
  }
  MoveOnIfNothingToSort(n, skin);
}

void Game::ShowLevelLabel() {
  Data madeRecord;
  std::string madeLabel;
  bool made = MadeBoard(madeRecord, madeLabel);
  int n = CurrentRoad() == Road::Replay ? ReplayLevel() : Util::GInt(keys::kLevel, 1);
  text(names::labels::kLevel, made ? madeLabel : Texts::Format("level", {{"n", std::to_string(n)}}));
}

void Game::ClearForLevel() {
  Post::Reset();
  Hoop::Reset();
  run_->NewRun();

  ResetMoves();
  ClearUndo();
  ClearHint();

  rp::Node* confettis = scene().Find(names::nodes::kConfettis);
  for (int i = 0; i < 3; ++i) NE::Off(NE::Child(confettis, std::string(names::nodes::kConfettiPrefix).append(std::to_string(i))));
}

void Game::ShowLevelPages(int n) {
  NE::On(page(names::pages::kGame));
  NE::Off(page(names::pages::kLevels));
  NE::Off(page(names::pages::kEnding));
  text(names::labels::kLevel, true);

  auto fingers = image(names::images::kTutorialFinger);
  if (n == 1 && CurrentRoad() == Road::Numbered) {
    text(names::labels::kTutorialHint, true);
    if (!fingers.empty()) NE::On(fingers.front());
    if (!run_->tutorialDismissed()) NE::On(page(names::pages::kTutorial));
  } else {
    text(names::labels::kTutorialHint, false);
    if (!fingers.empty()) NE::Off(fingers.front());
    NE::Off(page(names::pages::kTutorial));
  }
  UpdateGems();
}

Data Game::LoadPlayable(int n, int& played) { return run_->LoadPlayable(n, played, scene().Service<rp::AssetStore>(), scene().random()); }

void Game::MoveOnIfNothingToSort(int n, int skin) {
  // A board that is solved before the first move has nothing to sort: no celebration, no gems,
  // no button would come, so the game moves on; so it does from a board with no legal move,
  // where the player could only skip. A pack of nothing
  // but such levels ends on the built-in one rather than skipping for ever.
  // A board whose colours fill no set of posts is still played: its moves are legal, and the
  // hint says it has no solution.
  rp::rules::StartState start = rp::rules::AtStart(Post::RestingBoard());
  if (start == rp::rules::StartState::Playable || start == rp::rules::StartState::Unsolvable) {
    run_->Played();
    FrameBoard();
    return;
  }
  if (run_->SkipNothingToSort() == LevelRun::NothingToSort::PlayBuiltIn) {
    rp::LogError("no level with something to sort; playing the built-in level");
    Post::Reset();
    Hoop::Reset();
    Data fallback = LevelRun::FallbackLevel();
    KeepStarted(fallback);
    BuildBoard(fallback, ToVector2(fallback.vialPositions), skin, LiftUp(run_->camera()));
    StartScore(0);
    SeedHint();
    FrameBoard();
    return;
  }
  rp::LogWarning("level " + std::to_string(n) + " " + rp::rules::StartStateText(start) + "; moving on to level " + std::to_string(n + 1));
  ToNextLevel();
}

void Game::DismissTutorial() {
  NE::Off(page(names::pages::kTutorial));
  run_->DismissTutorial();
}

}  // namespace game
