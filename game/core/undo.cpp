#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "game/core/game.h"
#include "game/motion/node_extension.h"

namespace game {

namespace NE = NodeExtension;

namespace {
int IndexOf(const PostRef& post) {
  auto it = std::find(Post::pool.begin(), Post::pool.end(), post);
  return it == Post::pool.end() ? -1 : static_cast<int>(it - Post::pool.begin());
}
}  // namespace

void Game::RecordMove(const PostRef& from, const PostRef& to) {
  int a = IndexOf(from), b = IndexOf(to);
  // A hoop that goes home is no move.
  if (a < 0 || b < 0 || a == b) return;
  moves_.moveHistory.emplace_back(a, b);
  UpdateUndoButton();
  CountMove();
}

void Game::UpdateUndoButton() {
  for (rp::Node* n : button("undo"))
    if (auto* im = n->GetComponent<rp::Image>()) im->color = moves_.moveHistory.empty() ? disabledColor : buttonColor;
}

bool Game::HoopInHand() const {
  if (moves_.activePost || !moves_.activeHoops.empty()) return true;
  for (const auto& p : Post::pool)
    if (!p->projectedHoops.empty()) return true;
  for (const auto& h : Hoop::pool)
    if (h->rising || h->transfering) return true;
  return false;
}

void Game::Undo() {
  // A tap waiting for a landing belongs to the moves being taken back.
  moves_.heldTap = moves_.nextTap = nullptr;
  if (moves_.completed || !moves_.interactable || moves_.moveHistory.empty() || HoopInHand()) return;
  auto [from, to] = moves_.moveHistory.back();
  moves_.moveHistory.pop_back();
  const int posts = static_cast<int>(Post::pool.size());
  PostRef back = from < posts ? Post::pool[static_cast<size_t>(from)] : nullptr;
  PostRef source = to < posts ? Post::pool[static_cast<size_t>(to)] : nullptr;
  // Moves are taken back in the order they were made, so this holds unless the history is wrong.
  if (!back || !source || source->hoops.empty() || back->Full()) {
    rp::LogWarning("undo: the board does not match the last move; history cleared");
    moves_.moveHistory.clear();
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
  StartTask(UndoFlight(back, h, levels_.levelRun));
}

rp::Task Game::UndoFlight(PostRef back, HoopRef hoop, int run) {
  while (hoop->go && hoop->rising && levels_.levelRun == run) co_await rp::NextFrame();
  if (!hoop->go || levels_.levelRun != run) co_return;
  // ToPost reserves the place itself.
  auto& held = back->projectedHoops;
  if (auto it = std::find(held.begin(), held.end(), hoop); it != held.end()) held.erase(it);
  moves_.receivingPost = back;
  ToPost(back, hoop);
}

}  // namespace game
