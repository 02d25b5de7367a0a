/*
 * Plays two short board effects as coroutines that advance once a frame: a sideways shake of a
 * post's drawn parts and a brightening of a filled post's hoops. Each works from a list taken at
 * its start, skips nodes that have gone since, and ends by putting positions or colours back.
 */
#include "game/core/board_feedback.h"

#include <cmath>

#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/core/hoop.h"
#include "game/feedback/haptics.h"
#include "game/motion/node_extension.h"
#include "game/progress/scene_names.h"

namespace game {

namespace NE = NodeExtension;

rp::Task ShakePost(PostRef post) {
  if (!post || !post->go) co_return;
  rp::Node* obj = NE::Child(post->go.get(), "obj");
  if (!obj) co_return;
  // The drawn parts only: the body that holds hoops up stays where physics expects it.
  std::vector<std::pair<rp::Handle<rp::Node>, glm::vec3>> parts;
  for (rp::Node* c : NE::Children(obj))
    if (c->name() != "phys") parts.emplace_back(c, c->localPosition());
  Util::Haptic(HapticStrength::Light);
  rp::Scene& scene = *rp::Scene::Current();
  for (float t = 0; t < kShakeSeconds; t += scene.time().deltaTime) {
    // Four swings that die away.
    float swing = std::sin(t / kShakeSeconds * 8 * 3.14159265f) * (1 - t / kShakeSeconds) * 0.12f;
    // The swing is a world distance, so it is divided by the parent's scale: 0.12 under a scale of
    // 2 becomes 0.06 locally.
    for (auto& [n, rest] : parts)
      if (n) n->SetLocalPosition(rest + glm::vec3(swing / obj->lossyScale().x, 0, 0));
    co_await rp::NextFrame();
  }
  // The loop ends without drawing a zero offset, so the rest positions are set here.
  for (auto& [n, rest] : parts)
    if (n) n->SetLocalPosition(rest);
}

bool FullOfOneColour(const Post& post) { return !post.hoops.empty() && post.Complete(); }

rp::Task GlowFullPost(PostRef post) {
  co_await rp::WaitSeconds(kGlowDelay);
  // Tested after the delay, since the post may have changed during it.
  if (!post || !post->go || !FullOfOneColour(*post)) co_return;
  rp::Scene& scene = *rp::Scene::Current();
  Game* game = nullptr;
  if (rp::Node* n = scene.Find(names::nodes::kGame)) game = n->GetComponent<Game>();
  if (!game) co_return;
  auto colourOf = [&](BallColor c) {
    int i = static_cast<int>(c);
    return i >= 0 && i < static_cast<int>(game->hoopColorValues.size()) ? game->hoopColorValues[size_t(i)] : rp::Color(1);
  };
  std::vector<HoopRef> hoops = post->hoops;
  for (float t = 0;; t += scene.time().deltaTime) {
    // Brightness peaks at 0.55 halfway, at 0.25 s; from 0.5 s it is exactly 0, so the last pass
    // repaints the plain colours before returning.
    float k = t >= kGlowSeconds ? 0 : std::sin(t / kGlowSeconds * 3.14159265f) * 0.55f;
    for (const HoopRef& h : hoops) {
      if (!h->go) continue;
      rp::Color base = colourOf(h->color);
      Hoop::Paint(h->go.get(), rp::Color(glm::mix(glm::vec3(base), glm::vec3(1), k), base.a));
    }
    if (t >= kGlowSeconds) co_return;
    co_await rp::NextFrame();
  }
}

}  // namespace game
