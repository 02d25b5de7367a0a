#include <algorithm>
#include <limits>
#include <memory>

#include "engine/core/scene.h"
#include "engine/core/log.h"
#include "game/ads/ads_manager.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/feedback/sound_effects.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"

namespace game {

namespace NE = NodeExtension;

// Every landing gem adds one to the count stored at that moment, so awards that overlap each
// other or the store's spending all add up; without overlap the total is the award's.
namespace {
void LandGem(Game* game) {
  int count = Util::GInt(keys::kGemCount, 0);
  // The count stops at the largest int rather than wrapping round to a negative one.
  Util::Int(keys::kGemCount, count < std::numeric_limits<int>::max() ? count + 1 : count);
  game->UpdateGems();
  Util::Sound(SoundEffect::Gem);
}
}  // namespace

void Game::RewardGemsForLevel() {
  rp::Handle<rp::Node> gemobject = scene().Find("gemobject");
  rp::Handle<rp::Node> canvas = scene().Find("Canvas");
  auto icons = image("gem icon alt");
  glm::vec3 endPos = icons.empty() ? glm::vec3(0) : icons.front()->position();
  std::vector<glm::vec3> startPositions;
  std::vector<rp::Handle<rp::Node>> hoopNodes;
  for (const auto& h : Hoop::pool) {
    startPositions.push_back(h->go ? h->go->position() : glm::vec3(0));
    hoopNodes.push_back(h->go);
  }
  StartTask(RewardLevel(gemobject, canvas, std::move(startPositions), std::move(hoopNodes), endPos));
}

rp::Task Game::RewardLevel(rp::Handle<rp::Node> gemobject, rp::Handle<rp::Node> canvas, std::vector<glm::vec3> startPositions,
                           std::vector<rp::Handle<rp::Node>> hoopNodes, glm::vec3 endPos) {
  co_await rp::WaitSeconds(1.0f);
  int gemCount = static_cast<int>(startPositions.size());
  rp::Handle<Game> self = this;
  for (int i = 0; i < gemCount; ++i) {
    if (!gemobject || !canvas) co_return;
    rp::Node* gem = scene().Clone(gemobject.get());
    NE::Parent(gem, canvas.get());
    gem->SetLocalScale({0.8f, 0.8f, 0.8f});
    gem->SetPosition(startPositions[i] + glm::vec3(0, 0, -1));
    rp::Handle<rp::Node> gemHandle = gem;
    rp::Handle<rp::Node> hoop = hoopNodes[i];
    bool last = i == gemCount - 1;
    HapticLight();
    auto flyGem = [self, gemHandle, hoop, endPos, last] {
      if (hoop) NE::Off(hoop.get());
      NE::To(gemHandle, endPos, 0.5f, -1, Motion::SMOOTH, {}, [self, gemHandle, last] {
        if (gemHandle) rp::Scene::Current()->Destroy(gemHandle.get());
        if (!self) return;
        LandGem(self.get());
        if (last) {
          auto next = self->button("nextlevel");
          if (!next.empty()) NE::On(next.front());
        }
      });
    };
    // A hoop already gone (the level was left meanwhile) sends its gem straight away.
    if (hoop)
      NE::ToScale(hoop, hoop->localScale() * 0.5f, 0.1f, Motion::ACCELERATE, {}, flyGem);
    else
      flyGem();
    co_await rp::WaitSeconds(0.1f);
  }
}

// The video's gems belong to the player the moment the video pays for them: they are stored at
// once, in one write, so a game closed or killed before the video goes keeps them. Only their
// flight waits for the video to close (a close never heard of holds it back a minute at most),
// and the counter then climbs towards the stored count as they land.
void Game::RewardGems(int amt) {
  if (amt <= 0) return;
  int before = Util::GInt(keys::kGemCount, 0);
  int total = before > std::numeric_limits<int>::max() - amt ? std::numeric_limits<int>::max() : before + amt;
  Util::Int(keys::kGemCount, total);
  rp::Log("rewarded video: " + std::to_string(amt) + " gems stored, " + std::to_string(total) + " in all");
  rp::Handle<rp::Node> gemobject = scene().Find("gemobject");
  rp::Handle<rp::Node> canvas = scene().Find("Canvas");
  auto watch = button("watch video");
  auto icons = image("gem icon");
  glm::vec3 startPos = watch.empty() ? glm::vec3(0) : watch.front()->position();
  glm::vec3 endPos = icons.empty() ? glm::vec3(0) : icons.front()->position();
  StartTask(RewardVideo(gemobject, canvas, startPos, amt, endPos));
}

rp::Task Game::RewardVideo(rp::Handle<rp::Node> gemobject, rp::Handle<rp::Node> canvas, glm::vec3 startPos, int amt,
                           glm::vec3 endPos) {
  for (int frames = 0; AdsManager::RewardedShowing() && frames < 60 * 60; ++frames) co_await rp::NextFrame();
  rp::Handle<Game> self = this;
  // Gems still in the air; the counter shows the stored count less these.
  auto inAir = std::make_shared<int>(amt);
  for (int i = 0; i < amt; ++i) {
    if (!gemobject || !canvas) {
      UpdateGems();
      co_return;
    }
    rp::Node* gem = scene().Clone(gemobject.get());
    NE::Parent(gem, canvas.get());
    gem->SetLocalScale({0.7f, 0.7f, 0.7f});
    float r1 = scene().random().Value();
    float r2 = scene().random().Value();
    gem->SetPosition(startPos + glm::vec3(-0.5f + (r1 - 0.5f) * 0.7f, (r2 - 0.5f) * 0.7f, 0));
    rp::Handle<rp::Node> gemHandle = gem;
    NE::To(gemHandle, endPos, 0.4f, -1, Motion::SMOOTH, {}, [self, gemHandle, inAir] {
      if (gemHandle) rp::Scene::Current()->Destroy(gemHandle.get());
      if (!self) return;
      --*inAir;
      if (*inAir > 0)
        self->text("gemcount", std::to_string(std::max(0, Util::GInt(keys::kGemCount, 0) - *inAir)));
      else
        self->UpdateGems();
      Util::Sound(SoundEffect::Gem);
      self->HapticLight();
    });
    co_await rp::WaitSeconds(0.03f);
  }
}

}  // namespace game
