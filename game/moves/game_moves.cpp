// Game's move operations: the order of a frame (the made level, the map, the hint, the solve, the
// board's touches), and what the moves are handed.
#include <utility>

#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/moves/move_controller.h"
#include "game/progress/scene_names.h"

namespace game {

namespace {
MoveInputs Inputs(Game& g) {
  MoveInputs in;
  in.host = &g;
  in.camera = g.MainCamera();
  in.moved = [&g](const PostRef& from, const PostRef& to) { g.RecordMove(from, to); };
  return in;
}
}  // namespace

void Game::OnFrame() {
  PollMaking();
  ScrollMap();
  PollHint();
  if (moves_->completed() || EndIfSolved() || !BoardTakesTouches()) return;
  MoveInputs in = Inputs(*this);
  moves_->RunHeldTap(in);
  auto touches = Util::touches;
  if (touches->empty()) return;
  const rp::Touch touch = touches->front();
  auto& physics = scene().Service<rp::PhysicsWorld>();
  if (!in.camera) return;
  moves_->OnTouch(touch, physics, in);
}

bool Game::EndIfSolved() {
  if (!Post::RestingBoard().IsSolved(HoopsInMotion())) return false;
  StartTask(End());
  moves_->Complete();
  return true;
}

bool Game::BoardTakesTouches() {
  // A tap made before another page came up is not carried out behind it or after it.
  if (!page(names::pages::kGame)->activeInHierarchy()) moves_->DropTaps();
  // The tutorial page covers the board like the settings page: a tap on it is not a move.
  if (!moves_->interactable() || page(names::pages::kSettings)->activeInHierarchy() || page(names::pages::kTutorial)->activeInHierarchy() ||
      page(names::pages::kLevels)->activeInHierarchy()) {
    moves_->DropTaps();
    return false;
  }
  return true;
}

bool Game::TapStep(const PostRef& p) { return moves_->TapStep(p, Inputs(*this)); }

void Game::TapPost(const PostRef& p) { moves_->TapPost(p, Inputs(*this)); }

void Game::OutOfPost(const PostRef& post, const HoopRef& hoop) { MoveController::OutOfPost(post, hoop); }

void Game::ToPostShort(const PostRef& post, const HoopRef& hoop) { moves_->ToPostShort(post, hoop, Inputs(*this)); }

void Game::ToPost(const PostRef& post, const HoopRef& hoop) { moves_->ToPost(post, hoop, Inputs(*this)); }

rp::Task Game::Move(PostRef post, HoopRef hoop) { return moves_->Move(std::move(post), std::move(hoop), this); }

void Game::FlyTo(const PostRef& post, const HoopRef& hoop) { moves_->FlyTo(post, hoop, Inputs(*this)); }

const MoveController& Game::Moves() const { return *moves_; }

int Game::HoopsInMotion() const { return moves_->HoopsInMotion(); }

bool Game::HoopInHand() const { return moves_->HoopInHand(); }

bool Game::Completed() const { return moves_->completed(); }

bool Game::TakesMoves() const { return !moves_->completed() && moves_->interactable() && !moves_->HoopInHand(); }

PostRef Game::LiftedFrom() const { return moves_->activePost(); }

void Game::DropHeldTaps() { moves_->DropTaps(); }

void Game::HoldBoard() { moves_->Hold(); }

void Game::ResetMoves() { moves_->Clear(); }

}  // namespace game
