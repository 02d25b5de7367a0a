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

// One level award: which gems have landed, which fly, and whether a tap on the ending page has
// landed the rest at once. Its flights and the hurry both read it, so no gem is paid twice.
struct LevelAward {
  int total = 0;
  int landed = 0;
  bool hurried = false;
  std::vector<rp::Handle<rp::Node>> hoops;
  std::vector<rp::Handle<rp::Node>> gems;
};

void Game::RewardGemsForLevel() {
  rp::Handle<rp::Node> gemobject = scene().Find("gemobject");
  rp::Handle<rp::Node> canvas = scene().Find("Canvas");
  auto icons = image("gem icon alt");
  glm::vec3 endPos = icons.empty() ? glm::vec3(0) : icons.front()->position();
  std::vector<glm::vec3> startPositions;
  auto award = std::make_shared<LevelAward>();
  for (const auto& h : Hoop::pool) {
    startPositions.push_back(h->go ? h->go->position() : glm::vec3(0));
    award->hoops.push_back(h->go);
  }
  award->total = static_cast<int>(startPositions.size());
  award_ = award;
  StartTask(RewardLevel(gemobject, canvas, std::move(startPositions), std::move(award), endPos));
}

rp::Task Game::RewardLevel(rp::Handle<rp::Node> gemobject, rp::Handle<rp::Node> canvas, std::vector<glm::vec3> startPositions,
                           std::shared_ptr<LevelAward> award, glm::vec3 endPos) {
  co_await rp::WaitSeconds(1.0f);
  int gemCount = award->total;
  rp::Handle<Game> self = this;
  for (int i = 0; i < gemCount && !award->hurried; ++i) {
    if (!gemobject || !canvas) co_return;
    rp::Node* gem = scene().Clone(gemobject.get());
    NE::Parent(gem, canvas.get());
    gem->SetLocalScale({0.8f, 0.8f, 0.8f});
    gem->SetPosition(startPositions[i] + glm::vec3(0, 0, -1));
    rp::Handle<rp::Node> gemHandle = gem;
    award->gems.push_back(gemHandle);
    rp::Handle<rp::Node> hoop = award->hoops[size_t(i)];
    HapticLight();
    auto flyGem = [self, gemHandle, hoop, endPos, award] {
      if (award->hurried) return;
      if (hoop) NE::Off(hoop.get());
      NE::To(gemHandle, endPos, 0.5f, -1, Motion::SMOOTH, {}, [self, gemHandle, award] {
        // A hurried award has paid this gem already.
        if (award->hurried) return;
        if (gemHandle) rp::Scene::Current()->Destroy(gemHandle.get());
        if (!self) return;
        LandGem(self.get());
        if (++award->landed == award->total) {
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

bool Game::HurryLevelAward() {
  std::shared_ptr<LevelAward> award = award_;
  if (!award || award->hurried || award->landed >= award->total) return false;
  award->hurried = true;
  int left = award->total - award->landed;
  award->landed = award->total;
  for (auto& gem : award->gems)
    if (gem) scene().Destroy(gem.get());
  for (auto& hoop : award->hoops)
    if (hoop) NE::Off(hoop.get());
  // The gems still to come land together: one write, to the count the award was worth.
  int count = Util::GInt(keys::kGemCount, 0);
  Util::Int(keys::kGemCount, count > std::numeric_limits<int>::max() - left ? std::numeric_limits<int>::max() : count + left);
  UpdateGems();
  Util::Sound(SoundEffect::Gem);
  HapticLight();
  auto next = button("nextlevel");
  if (!next.empty()) NE::On(next.front());
  return true;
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
