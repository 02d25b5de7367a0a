#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "game/components/post_mark.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/motion/node_extension.h"
#include "game/rules/replay.h"

namespace game {

namespace NE = NodeExtension;

namespace {
// The hinted move in two marks that cannot be mistaken for each other: the post to lift from
// glows gold under a gold arrow pointing up, the post to drop on glows teal under a teal arrow
// pointing down onto a bar. They stay until the next touch.
const rp::Color kLiftTint{1.0f, 0.79f, 0.24f, 1};
const rp::Color kDropTint{0.18f, 0.83f, 0.72f, 1};
constexpr float kTintShare = 0.6f;
// A search that takes longer than this says it is under way.
constexpr double kThinkingAfter = 0.3;
constexpr double kNoteSeconds = 3.0;

const char* const kThinking = "finding a hint\u2026";
const char* const kTooHard = "no hint: too many moves to work out";
const char* const kNoSolution = "no hint: this board cannot be sorted";

// The drawn body of a post (not its base, marks or colliders).
rp::Node* Body(const PostRef& post) {
  if (!post || !post->go) return nullptr;
  rp::Node* vis = NE::Child(NE::Child(post->go.get(), "obj"), "vis");
  return vis && vis->GetComponent<rp::MeshRenderer>() ? vis : nullptr;
}

void Paint(rp::Node* body, rp::Color c) { body->GetComponent<rp::MeshRenderer>()->material()->color = c; }

void Tint(HintState& h, const PostRef& post, rp::Color tint) {
  rp::Node* body = Body(post);
  if (!body) return;
  rp::Color base = body->GetComponent<rp::MeshRenderer>()->material()->color;
  h.tinted.emplace_back(body, base);
  Paint(body, rp::Color(glm::mix(glm::vec3(base), glm::vec3(tint), kTintShare), base.a));
}

void Restore(HintState& h) {
  for (auto& [body, colour] : h.tinted)
    if (body) Paint(body.get(), colour);
  h.tinted.clear();
}

// A touch that has just come down, on the board or on a button.
bool NewTouch() {
  for (const rp::Touch& t : *Util::touches)
    if (t.phase == rp::TouchPhase::Began) return true;
  return false;
}
}  // namespace

void Game::ShowHintMarks(const std::optional<rp::rules::Move>& move) {
  Restore(hint_);
  for (auto [key, lift] : {std::pair{"hintlift", true}, std::pair{"hintdrop", false}}) {
    for (rp::Node* n : image(key)) {
      if (!move) {
        NE::Off(n);
        continue;
      }
      if (auto* mark = n->GetComponent<PostMark>()) {
        mark->post = lift ? move->from : move->to;
        mark->Place();
      }
      NE::On(n);
    }
  }
  if (!move) return;
  Tint(hint_, Post::pool[size_t(move->from)], kLiftTint);
  Tint(hint_, Post::pool[size_t(move->to)], kDropTint);
}

void Game::ConfigureHint(HintSearchDef def) {
  hint_.def = std::move(def);
  // A search under way goes with the old search; the next press asks the new one.
  hint_.slot.search.reset();
  hint_.waiting = false;
  hint_.display = false;
  hint_.cached.reset();
}

void Game::RequestHint() {
  if (moves_.completed || !moves_.interactable || HoopInHand()) return;
  rp::rules::Board board = Post::RestingBoard();
  if (hint_.askedRun == levels_.levelRun && board.posts == hint_.askedBoard.posts) {
    // A search of this position is under way (perhaps started ahead of the press): its answer
    // will show. One that has finished shows now; pressing again shows its marks again.
    if (hint_.waiting) {
      hint_.display = true;
      return;
    }
    // Out of budget is asked again: the table the solver keeps may carry the next search through.
    if (hint_.cached && hint_.cached->kind != HintAnswer::Kind::TooHard) {
      hint_.display = true;
      ShowHint(*hint_.cached);
      return;
    }
  }
  AskHint(std::move(board), true);
}

void Game::AskHint(rp::rules::Board board, bool display) {
  if (!hint_.slot.search) {
    hint_.slot.search = std::make_unique<HintSearch>(hint_.def);
    if (hint_.line) hint_.slot.search->Seed(hint_.line->first, hint_.line->second);
  }
  hint_.askedBoard = std::move(board);
  hint_.askedRun = levels_.levelRun;
  hint_.askedAt = scene().time().time;
  hint_.waiting = true;
  hint_.display = display;
  hint_.cached.reset();
  hint_.slot.search->Ask(hint_.askedBoard, ++hint_.lastRequest);
}

bool Game::HintBoardChanged() const {
  return hint_.askedRun != levels_.levelRun || HoopsInMotion() > 0 || Post::RestingBoard().posts != hint_.askedBoard.posts;
}

void Game::PollHint() {
  GuideTutorial();
  double now = scene().time().time;
  if (!hint_.note.empty() && !hint_.waiting && now >= hint_.noteUntil) {
    hint_.note.clear();
    text("hintnote", false);
  }
  // The marks stay until the next touch, and never point at a move of a board that has changed.
  if (hint_.shown && (NewTouch() || HintBoardChanged())) {
    hint_.shown.reset();
    ShowHintMarks(std::nullopt);
  }
  // Once the player has asked for a hint, each level's first position is searched as the level
  // starts, so the first press finds its answer waiting; a player who never asks pays nothing.
  // Not where the search runs inside a frame: that frame would be held up at every level start.
  bool worker = hint_.def.mode == HintSearchDef::Mode::Worker;
  if (hint_.slot.search && worker && hint_.prefetchedRun != levels_.levelRun && !moves_.completed && !hint_.waiting) {
    hint_.prefetchedRun = levels_.levelRun;
    if (!(hint_.askedRun == levels_.levelRun && hint_.cached)) AskHint(Post::RestingBoard(), false);
  }
  if (!hint_.slot.search || !hint_.waiting) return;
  std::optional<HintAnswer> answer = hint_.slot.search->Take();
  if (!answer) {
    if (hint_.display && hint_.note.empty() && now - hint_.askedAt >= kThinkingAfter) {
      hint_.note = kThinking;
      text("hintnote", hint_.note);
      text("hintnote", true);
    }
    return;
  }
  if (answer->request != hint_.lastRequest) return;
  hint_.waiting = false;
  if (HintBoardChanged()) {
    if (hint_.display) {
      rp::Log("hint: the board changed during the search; its answer is dropped");
      ShowNote("");
    }
    return;
  }
  hint_.cached = answer;
  if (hint_.display) ShowHint(*answer);
}

void Game::ShowNote(const std::string& note) {
  hint_.note = note;
  hint_.noteUntil = scene().time().time + kNoteSeconds;
  text("hintnote", note);
  text("hintnote", !note.empty());
}

void Game::ShowHint(const HintAnswer& answer) {
  switch (answer.kind) {
    case HintAnswer::Kind::Move: {
      const int posts = static_cast<int>(Post::pool.size());
      rp::rules::Move m = answer.move;
      if (m.from < 0 || m.from >= posts || m.to < 0 || m.to >= posts) return;
      rp::Log("hint: post " + std::to_string(m.from + 1) + " to post " + std::to_string(m.to + 1));
      ShowNote("");
      hint_.shown = m;
      ShowHintMarks(m);
      break;
    }
    case HintAnswer::Kind::TooHard:
      rp::Log("hint: no shortest solution proven within the budget");
      ShowNote(kTooHard);
      break;
    case HintAnswer::Kind::NoSolution:
      rp::Log("hint: the board has no solution");
      ShowNote(kNoSolution);
      break;
    case HintAnswer::Kind::Solved:
      ShowNote("");
      break;
  }
}

void Game::ClearHint() {
  hint_.shown.reset();
  hint_.waiting = false;
  hint_.display = false;
  hint_.cached.reset();
  ShowHintMarks(std::nullopt);
  hint_.note.clear();
  text("hintnote", false);
  if (hint_.slot.search) hint_.slot.search->Forget();
}

void Game::SeedHint() {
  hint_.line.reset();
  const int level = score_.level;
  const std::vector<rp::rules::Move>* listed = level > 0 ? score_.pack.ProvenSolution(level) : nullptr;
  if (!listed || hint_.refusedLines.count(level)) return;
  rp::rules::Board start = Post::RestingBoard();
  std::string why;
  if (!rp::rules::ReplaysToSolved(start, *listed, why)) {
    hint_.refusedLines.insert(level);
    rp::LogWarning("pack: the solution listed for level " + std::to_string(level) + " does not solve its board (" + why +
                   "); the hint searches instead");
    return;
  }
  hint_.line.emplace(std::move(start), *listed);
  if (hint_.slot.search) hint_.slot.search->Seed(hint_.line->first, hint_.line->second);
}

}  // namespace game
