// Game's undo operations: the board's moves recorded as post indices, taken back by flying the
// hoop home, and the board before a restart built again.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "game/core/board_camera.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/undo/undo_history.h"

namespace game {

namespace NE = NodeExtension;

namespace {
int IndexOf(const PostRef& post) {
  auto it = std::find(Post::pool.begin(), Post::pool.end(), post);
  return it == Post::pool.end() ? -1 : static_cast<int>(it - Post::pool.begin());
}
}  // namespace

void Game::RecordMove(const PostRef& from, const PostRef& to) {
  // A hoop that goes home is no move.
  if (!undo_->Record(IndexOf(from), IndexOf(to))) return;
  UpdateUndoButton();
  CountMove();
}

void Game::UpdateUndoButton() {
  for (rp::Node* n : button(names::buttons::kUndo))
    if (auto* im = n->GetComponent<rp::Image>()) im->color = undo_->CanUndo() ? buttonColor : disabledColor;
}

void Game::ClearUndo() {
  undo_->Clear();
  UpdateUndoButton();
}

void Game::Undo() {
  // A tap waiting for a landing belongs to the moves being taken back.
  DropHeldTaps();
  if (!TakesMoves()) return;
  if (undo_->moveHistory().empty()) {
    if (undo_->hasBeforeReset()) RestoreBeforeReset();
    return;
  }
  auto [from, to] = *undo_->TakeLast();
  const int posts = static_cast<int>(Post::pool.size());
  PostRef back = from < posts ? Post::pool[static_cast<size_t>(from)] : nullptr;
  PostRef source = to < posts ? Post::pool[static_cast<size_t>(to)] : nullptr;
  // Moves are taken back in the order they were made, so this holds unless the history is wrong.
  if (!back || !source || source->hoops.empty() || back->Full()) {
    rp::LogWarning("undo: the board does not match the last move; history cleared");
    undo_->ClearMoves();
    UpdateUndoButton();
    return;
  }
  UpdateUndoButton();
  HoopRef h = source->Pop();
  NE::Orphan(h->go.get());
  h->startingPostPosition = h->go->position();
  h->startingPointPosition = {0, 0, 0};
  // Hold its place at home while it rises, so no other hoop can take it or lift from under it.
  back->Project(h);
  OutOfPost(source, h);
  StartTask(UndoFlight(back, h, CurrentRun()));
}

void Game::ResetLevel() {
  std::vector<std::vector<BallColor>> board;
  for (const auto& p : Post::pool) {
    std::vector<BallColor>& colours = board.emplace_back();
    for (const auto& h : p->hoops) colours.push_back(h->color);
  }
  std::optional<BoardBeforeReset> kept = undo_->BeforeReset(std::move(board), MovesCounted(), ScoredLevel());
  StartLevel();
  // Only over the same board: a restart that had to play another level cannot go back.
  if (kept && kept->level == ScoredLevel() && kept->posts.size() == Post::pool.size() && !Completed()) {
    undo_->KeepBeforeReset(std::move(*kept));
    UpdateUndoButton();
  }
}

void Game::RestoreBeforeReset() {
  BoardBeforeReset r = undo_->TakeBeforeReset();
  std::vector<glm::vec2> positions;
  std::vector<int> capacities;
  for (const auto& p : Post::pool) {
    positions.emplace_back(p->go ? glm::vec2(p->go->position()) : glm::vec2(0));
    capacities.push_back(p->capacity);
  }
  int skin = Util::GInt(keys::kPaperIndex, 0);
  if (skin < 0 || skin >= 9) skin = 0;
  Post::Reset();
  Hoop::Reset();
  // Tasks of the restarted board (a flight) see that it is gone.
  NewRun();
  ClearHint();
  // Every hoop before any post, as a level start builds them; a post lists its hoops top first.
  std::vector<std::vector<HoopRef>> stacks;
  for (const auto& colours : r.posts) {
    std::vector<HoopRef>& stack = stacks.emplace_back();
    for (auto c = colours.rbegin(); c != colours.rend(); ++c) stack.push_back(Hoop::Create(*c, skin));
  }
  for (size_t i = 0; i < stacks.size(); ++i) Post::Create(positions[i], stacks[i], capacities[i]);
  UpdateUndoButton();
  RestoreMoves(r.moves);
  if (BoardCamera* framing = BoardCamera::Find(scene())) framing->Fit();
  rp::Log("undo: the board before the restart is back");
}

rp::Task Game::UndoFlight(PostRef back, HoopRef hoop, int run) {
  while (hoop->go && hoop->rising && CurrentRun() == run) co_await rp::NextFrame();
  if (!hoop->go || CurrentRun() != run) co_return;
  // ToPost reserves the place itself.
  auto& held = back->projectedHoops;
  if (auto it = std::find(held.begin(), held.end(), hoop); it != held.end()) held.erase(it);
  FlyTo(back, hoop);
}

}  // namespace game
