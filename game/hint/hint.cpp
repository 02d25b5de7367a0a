#include "game/hint/hints.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "game/components/post_mark.h"
#include "game/core/util.h"
#include "game/lang/texts.h"
#include "game/motion/node_extension.h"
#include "game/progress/scene_names.h"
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

// Keys of the note's words, looked up as they are shown, in the language spoken then.
const char* const kThinking = "hint.thinking";
const char* const kTooHard = "hint.toohard";
const char* const kNoSolution = "hint.nosolution";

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

void Hints::ShowMarks(const HintInputs& in, const std::optional<rp::rules::Move>& move) {
  Restore(s_);
  for (const char* key : {names::images::kHintLift, names::images::kHintDrop}) {
    bool lift = key == names::images::kHintLift;
    for (rp::Node* n : in.images(key)) {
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
  Tint(s_, Post::pool[size_t(move->from)], kLiftTint);
  Tint(s_, Post::pool[size_t(move->to)], kDropTint);
}

void Hints::Configure(HintSearchDef def) {
  s_.def = std::move(def);
  // A search under way goes with the old search; the next press asks the new one.
  s_.slot.search.reset();
  s_.waiting = false;
  s_.display = false;
  s_.cached.reset();
}

void Hints::Request(const HintInputs& in) {
  rp::rules::Board board = in.restingBoard();
  if (s_.askedRun == in.run && board.posts == s_.askedBoard.posts) {
    // A search of this position is under way (perhaps started ahead of the press): its answer
    // will show. One that has finished shows now; pressing again shows its marks again.
    if (s_.waiting) {
      s_.display = true;
      return;
    }
    // Out of budget is asked again: the table the solver keeps may carry the next search through.
    if (s_.cached && s_.cached->kind != HintAnswer::Kind::TooHard) {
      s_.display = true;
      Show(in, *s_.cached);
      return;
    }
  }
  Ask(in, std::move(board), true);
}

void Hints::Ask(const HintInputs& in, rp::rules::Board board, bool display) {
  if (!s_.slot.search) {
    s_.slot.search = std::make_unique<HintSearch>(s_.def);
    if (s_.line) s_.slot.search->Seed(s_.line->first, s_.line->second);
  }
  s_.askedBoard = std::move(board);
  s_.askedRun = in.run;
  s_.askedAt = in.host->scene().time().time;
  s_.waiting = true;
  s_.display = display;
  s_.cached.reset();
  s_.slot.search->Ask(s_.askedBoard, ++s_.lastRequest);
}

void Hints::Dismiss(const HintInputs& in) {
  if (!s_.shown) return;
  s_.shown.reset();
  ShowMarks(in, std::nullopt);
}

bool Hints::BoardChanged(const HintInputs& in) const {
  return s_.askedRun != in.run || in.hoopsInMotion() > 0 || in.restingBoard().posts != s_.askedBoard.posts;
}

void Hints::Poll(const HintInputs& in, bool levelOver) {
  double now = in.host->scene().time().time;
  if (!s_.note.empty() && !s_.waiting && now >= s_.noteUntil) {
    s_.note.clear();
    in.showLine("");
  }
  // The marks stay until the next touch, and never point at a move of a board that has changed.
  if (s_.shown && (NewTouch() || BoardChanged(in))) {
    s_.shown.reset();
    ShowMarks(in, std::nullopt);
  }
  // Once the player has asked for a hint, each level's first position is searched as the level
  // starts, so the first press finds its answer waiting; a player who never asks pays nothing.
  // Not where the search runs inside a frame: that frame would be held up at every level start.
  bool worker = s_.def.mode == HintSearchDef::Mode::Worker;
  if (s_.slot.search && worker && s_.prefetchedRun != in.run && !levelOver && !s_.waiting) {
    s_.prefetchedRun = in.run;
    if (!(s_.askedRun == in.run && s_.cached)) Ask(in, in.restingBoard(), false);
  }
  if (!s_.slot.search || !s_.waiting) return;
  std::optional<HintAnswer> answer = s_.slot.search->Take();
  if (!answer) {
    if (s_.display && s_.note.empty() && now - s_.askedAt >= kThinkingAfter) {
      s_.note = Texts::T(kThinking);
      in.showLine(s_.note);
    }
    return;
  }
  if (answer->request != s_.lastRequest) return;
  s_.waiting = false;
  if (BoardChanged(in)) {
    if (s_.display) {
      rp::Log("hint: the board changed during the search; its answer is dropped");
      ShowNote(in, "");
    }
    return;
  }
  s_.cached = answer;
  if (s_.display) Show(in, *answer);
}

void Hints::ShowNote(const HintInputs& in, const std::string& note) {
  s_.note = note;
  s_.noteUntil = in.host->scene().time().time + kNoteSeconds;
  in.showLine(note);
}

void Hints::Show(const HintInputs& in, const HintAnswer& answer) {
  switch (answer.kind) {
    case HintAnswer::Kind::Move: {
      const int posts = static_cast<int>(Post::pool.size());
      rp::rules::Move m = answer.move;
      if (m.from < 0 || m.from >= posts || m.to < 0 || m.to >= posts) return;
      rp::Log("hint: post " + std::to_string(m.from + 1) + " to post " + std::to_string(m.to + 1));
      ShowNote(in, "");
      s_.shown = m;
      ShowMarks(in, m);
      break;
    }
    case HintAnswer::Kind::TooHard:
      rp::Log("hint: no shortest solution proven within the budget");
      ShowNote(in, Texts::T(kTooHard));
      break;
    case HintAnswer::Kind::NoSolution:
      rp::Log("hint: the board has no solution");
      ShowNote(in, Texts::T(kNoSolution));
      break;
    case HintAnswer::Kind::Solved:
      ShowNote(in, "");
      break;
  }
}

void Hints::Clear(const HintInputs& in) {
  s_.shown.reset();
  s_.waiting = false;
  s_.display = false;
  s_.cached.reset();
  ShowMarks(in, std::nullopt);
  s_.note.clear();
  in.showLine("");
  if (s_.slot.search) s_.slot.search->Forget();
}

void Hints::Seed(int level, const std::vector<rp::rules::Move>* listed, rp::rules::Board start) {
  s_.line.reset();
  if (level <= 0 || !listed || s_.refusedLines.count(level)) return;
  std::string why;
  if (!rp::rules::ReplaysToSolved(start, *listed, why)) {
    s_.refusedLines.insert(level);
    rp::LogWarning("pack: the solution listed for level " + std::to_string(level) + " does not solve its board (" + why +
                   "); the hint searches instead");
    return;
  }
  s_.line.emplace(std::move(start), *listed);
  if (s_.slot.search) s_.slot.search->Seed(s_.line->first, s_.line->second);
}

void Hints::SeedMade(rp::rules::Board start, const std::vector<rp::rules::Move>& solution) {
  s_.line.reset();
  std::string why;
  if (!rp::rules::ReplaysToSolved(start, solution, why)) {
    rp::LogWarning("the made level's solution does not solve its board (" + why + "); the hint searches instead");
    return;
  }
  s_.line.emplace(std::move(start), solution);
  if (s_.slot.search) s_.slot.search->Seed(s_.line->first, s_.line->second);
}

}  // namespace game
