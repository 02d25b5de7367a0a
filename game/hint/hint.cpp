#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/game.h"
#include "game/motion/node_extension.h"

namespace game {

namespace NE = NodeExtension;

namespace {
// The posts' glow: the colour they pulse towards, how long one pulse lasts, how many come, and how
// far the target's pulses trail the source's, so the eye follows the move's direction.
const rp::Color kHintTint{1.0f, 0.79f, 0.24f, 1};
constexpr float kPulseSeconds = 0.6f;
constexpr int kPulses = 3;
constexpr float kTargetLag = 0.3f;
// A search that takes longer than this says it is under way.
constexpr double kThinkingAfter = 0.3;
constexpr double kNoteSeconds = 3.0;

const char* const kThinking = "finding a hint\u2026";
const char* const kTooHard = "no hint: too many moves to work out";
const char* const kNoSolution = "no hint: this board cannot be sorted";

// The drawn body of a post (not its base, marks or colliders).
rp::MeshRenderer* Body(const PostRef& post) {
  if (!post || !post->go) return nullptr;
  rp::Node* vis = NE::Child(NE::Child(post->go.get(), "obj"), "vis");
  return vis ? vis->GetComponent<rp::MeshRenderer>() : nullptr;
}

void Restore(HintState& h) {
  for (auto& [r, colour] : h.tinted)
    if (r) r->material()->color = colour;
  h.tinted.clear();
}

float PulseAt(float t) {
  if (t < 0 || t >= kPulseSeconds * kPulses) return 0;
  return std::sin(std::fmod(t, kPulseSeconds) / kPulseSeconds * 3.14159265f) * 0.8f;
}
}  // namespace

void Game::ConfigureHint(HintSearchDef def) {
  hint_.def = std::move(def);
  hint_.slot.search.reset();
}

void Game::RequestHint() {
  if (completed || !interactable || HoopInHand()) return;
  rp::rules::Board board = Post::RestingBoard();
  // Pressing again for the same position asks nothing new: the posts pulse again, or the search
  // under way goes on.
  if ((hint_.waiting || hint_.shown) && hint_.askedRun == levelRun && board.posts == hint_.askedBoard.posts) {
    if (hint_.shown) {
      Restore(hint_);
      StartTask(HintPulse(Post::pool[size_t(hint_.shown->from)], Post::pool[size_t(hint_.shown->to)], ++hint_.pulse));
    }
    return;
  }
  if (!hint_.slot.search) hint_.slot.search = std::make_unique<HintSearch>(hint_.def);
  hint_.askedBoard = std::move(board);
  hint_.askedRun = levelRun;
  hint_.askedAt = scene().time().time;
  hint_.waiting = true;
  hint_.slot.search->Ask(hint_.askedBoard, ++hint_.lastRequest);
}

void Game::PollHint() {
  double now = scene().time().time;
  if (!hint_.note.empty() && !hint_.waiting && now >= hint_.noteUntil) {
    hint_.note.clear();
    text("hintnote", false);
  }
  // The board has moved on from the hinted position: the posts stop pointing at a stale move.
  if (hint_.shown && (hint_.askedRun != levelRun || HoopsInMotion() > 0 || Post::RestingBoard().posts != hint_.askedBoard.posts)) {
    hint_.shown.reset();
    ++hint_.pulse;
    Restore(hint_);
  }
  if (!hint_.slot.search || !hint_.waiting) return;
  std::optional<HintAnswer> answer = hint_.slot.search->Take();
  if (!answer) {
    if (hint_.note.empty() && now - hint_.askedAt >= kThinkingAfter) {
      hint_.note = kThinking;
      text("hintnote", hint_.note);
      text("hintnote", true);
    }
    return;
  }
  if (answer->request != hint_.lastRequest) return;
  hint_.waiting = false;
  auto showNote = [&](const std::string& note) {
    hint_.note = note;
    hint_.noteUntil = now + kNoteSeconds;
    text("hintnote", note);
    text("hintnote", !note.empty());
  };
  if (hint_.askedRun != levelRun || HoopsInMotion() > 0 || Post::RestingBoard().posts != hint_.askedBoard.posts) {
    rp::Log("hint: the board changed during the search; its answer is dropped");
    showNote("");
    return;
  }
  switch (answer->kind) {
    case HintAnswer::Kind::Move: {
      const int posts = static_cast<int>(Post::pool.size());
      rp::rules::Move m = answer->move;
      if (m.from < 0 || m.from >= posts || m.to < 0 || m.to >= posts) return;
      rp::Log("hint: post " + std::to_string(m.from + 1) + " to post " + std::to_string(m.to + 1));
      showNote("");
      hint_.shown = m;
      Restore(hint_);
      StartTask(HintPulse(Post::pool[size_t(m.from)], Post::pool[size_t(m.to)], ++hint_.pulse));
      break;
    }
    case HintAnswer::Kind::TooHard:
      rp::Log("hint: no shortest solution proven within the budget");
      showNote(kTooHard);
      break;
    case HintAnswer::Kind::NoSolution:
      rp::Log("hint: the board has no solution");
      showNote(kNoSolution);
      break;
    case HintAnswer::Kind::Solved:
      showNote("");
      break;
  }
}

void Game::ClearHint() {
  hint_.shown.reset();
  hint_.waiting = false;
  ++hint_.pulse;
  Restore(hint_);
  hint_.note.clear();
  text("hintnote", false);
  if (hint_.slot.search) hint_.slot.search->Forget();
}

rp::Task Game::HintPulse(PostRef from, PostRef to, int pulse) {
  std::vector<std::pair<rp::Handle<rp::MeshRenderer>, float>> bodies;
  for (auto [post, lag] : {std::pair{from, 0.0f}, std::pair{to, kTargetLag}})
    if (rp::MeshRenderer* r = Body(post)) {
      hint_.tinted.emplace_back(r, r->material()->color);
      bodies.emplace_back(r, lag);
    }
  const std::vector<std::pair<rp::Handle<rp::MeshRenderer>, rp::Color>> rest = hint_.tinted;
  rp::Scene& s = scene();
  for (float t = 0; t < kPulseSeconds * kPulses + kTargetLag; t += s.time().deltaTime) {
    if (hint_.pulse != pulse) co_return;
    for (size_t i = 0; i < bodies.size(); ++i) {
      auto& [r, lag] = bodies[i];
      if (!r) continue;
      rp::Color base = rest[i].second;
      r->material()->color = rp::Color(glm::mix(glm::vec3(base), glm::vec3(kHintTint), PulseAt(t - lag)), base.a);
    }
    co_await rp::NextFrame();
  }
  if (hint_.pulse == pulse) Restore(hint_);
}

}  // namespace game
