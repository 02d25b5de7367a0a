#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "game/ads/ads_manager.h"
#include "game/components/pulsar.h"
#include "game/components/rotato.h"
#include "game/core/board_camera.h"
#include "game/core/hoop.h"
#include "game/core/util.h"
#include "game/geometry/rounded_cube.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/store/skin_store.h"

namespace game {

namespace NE = NodeExtension;

namespace {
constexpr int kPrice = 300;
constexpr int kRevealHops = 20;
// The colour each skin's store model is shown in, by skin index.
constexpr BallColor kStoreColors[9] = {BallColor::DarkGreen, BallColor::Yellow,     BallColor::Pink,
                                       BallColor::LightGrey, BallColor::Cornflower, BallColor::Magenta,
                                       BallColor::Orange,    BallColor::DarkGreen,  BallColor::Yellow};

void Tint(rp::Node* n, rp::Color c) {
  if (!n) return;
  if (auto* img = n->GetComponent<rp::Image>()) img->color = c;
}

void SetActiveIf(rp::Node* n, bool on) {
  if (n) n->SetActive(on);
}

void SetSpin(rp::Node* item, bool on) {
  if (!item) return;
  if (auto* r = item->GetComponent<Rotato>()) r->on = on;
}

// A pulse of a store model: up to 1.3 times its scale and back.
void PulseItem(rp::Node* item) {
  if (!item) return;
  rp::Handle<rp::Node> h = item;
  glm::vec3 s = item->localScale();
  NE::ToScale(h, s * 1.3f, 0.2f, Motion::ACCELERATE, {}, [h, s] {
    if (h) NE::ToScale(h, s, 0.2f, Motion::DECELERATE);
  });
}

// A pulse of a button up to 1.15 times its rest scale and back; the rest is the pulsing
// component's when there is one, so taps in quick succession do not grow it.
void PulseButton(rp::Node* b) {
  rp::Handle<rp::Node> h = b;
  glm::vec3 rest = b->localScale();
  if (auto* pulsar = b->GetComponent<Pulsar>()) rest = pulsar->initialScale;
  NE::ToScale(h, rest * 1.15f, 0.12f, Motion::ACCELERATE, {}, [h, rest] {
    if (h) NE::ToScale(h, rest, 0.12f, Motion::DECELERATE);
  });
}

}  // namespace

bool SkinStore::IsUnlocked(int index) {
  if (index == 0) return Util::GBool(keys::Unlock(0), true);
  return Util::GBool(keys::Unlock(index), false);
}

void SkinStore::SetUnlocked(int index) { Util::Bool(keys::Unlock(index), true); }

void SkinStore::UpdateUnlocks(const StoreInputs& in) {
  rp::Scene& scene = in.host->scene();
  if (!createdShopItems_) {
    for (rp::Node* grid : in.images(names::images::kGrid)) {
      auto cells = NE::Children(grid);
      for (size_t k = 0; k < cells.size(); ++k) {
        const char* templateName = k < 9 ? Hoop::kTemplateNames[k] : "hoop";
        BallColor color = k < 9 ? kStoreColors[k] : BallColor::Orange;
        rp::Node* source = scene.Find(templateName);
        if (!source) {
          rp::LogError(std::string("store model template missing: ") + templateName);
          continue;
        }
        rp::Node* item = scene.Clone(source);
        item->SetName(names::cell::kItem);
        if (auto* cube = item->GetComponent<RoundedCube>()) cube->Generate(-1, true);
        if (auto* body = item->GetComponent<rp::RigidBody>()) body->SetKinematic(true);
        NE::Parent(item, cells[k]);
        item->SetLocalPosition({0, 0, -30});
        // Sized as under the scene's own view: the canvas's scale follows the camera's field of
        // view, which the board's framing narrows, and the model would grow when it widens again.
        BoardCamera* framing = BoardCamera::Find(scene);
        item->SetLocalScale(item->localScale() * 0.8f * (framing ? framing->Narrowing() : 1.0f));
        Hoop::Paint(item, in.palette->at(static_cast<size_t>(color)));
        // The cell's own picture shows the skin; the model keeps its place, spin and pulses but is
        // not drawn over that picture.
        for (auto* r : item->GetComponentsInChildren<rp::MeshRenderer>(true)) r->SetEnabled(false);
      }
    }
    createdShopItems_ = true;
  }

  int p = Util::GInt(keys::kPaperIndex, 0);
  for (rp::Node* grid : in.images(names::images::kGrid)) {
    auto cells = NE::Children(grid);
    for (size_t k = 0; k < cells.size(); ++k) {
      rp::Node* c = cells[k];
      rp::Node* outline = NE::Child(c, names::cell::kOutline);
      rp::Node* item = NE::Child(c, names::cell::kItem);
      if (static_cast<int>(k) == p) {
        Tint(outline, in.outline);
        SetActiveIf(outline, true);
        if (auto* picture = c->GetComponent<rp::Image>())
          for (rp::Node* header : in.images(names::images::kHeaderPaper))
            if (auto* h = header->GetComponent<rp::Image>()) h->sprite = picture->sprite;
        SetSpin(item, true);
      } else {
        SetActiveIf(outline, false);
        SetSpin(item, false);
      }
      bool owned = IsUnlocked(static_cast<int>(k));
      SetActiveIf(NE::Child(c, names::cell::kLock), !owned);
      SetActiveIf(item, owned);
    }
  }
}

void SkinStore::UpdateUnlockButtons(const StoreInputs& in) {
  bool anyLocked = false;
  for (int i = 1; i <= 8; ++i) anyLocked |= !IsUnlocked(i);
  bool affordable = anyLocked && Util::GInt(keys::kGemCount, 0) >= kPrice;
  for (rp::Node* b : in.buttons(names::buttons::kUnlockRandom)) {
    if (auto* pulsar = b->GetComponent<Pulsar>()) pulsar->speed = affordable ? 0.5f : 0.0f;
    Tint(b, affordable ? in.enabled : in.disabled);
  }
  bool ready = AdsManager::IsRewardedReady();
  for (rp::Node* b : in.buttons(names::buttons::kWatchVideo)) {
    if (auto* pulsar = b->GetComponent<Pulsar>()) pulsar->speed = ready && !affordable ? 0.5f : 0.0f;
    Tint(b, ready ? in.enabled : in.disabled);
  }
}

void SkinStore::UnlockRandom(const StoreInputs& in) {
  std::vector<int> lockedIndices;
  for (int i = 1; i <= 8; ++i)
    if (!IsUnlocked(i)) lockedIndices.push_back(i);
  if (lockedIndices.empty() || Util::GInt(keys::kGemCount, 0) < kPrice) return;
  // The skin is drawn and stored with the payment, and the reveal only shows it: a game that
  // ends during the reveal keeps what it paid for. The twentieth hop lands on it.
  int count = static_cast<int>(lockedIndices.size());
  int start = in.host->scene().random().Range(0, count);
  int s = lockedIndices[static_cast<size_t>((start + kRevealHops) % count)];
  if (!Util::Ints({{keys::kGemCount, Util::GInt(keys::kGemCount, 0) - kPrice}, {keys::Unlock(s), 1}, {keys::kPaperIndex, s}})) {
    rp::LogError("random unlock not stored; no gems spent");
    return;
  }
  in.gemsChanged();
  UpdateUnlockButtons(in);
  in.host->StartTask(Unlock(in, std::move(lockedIndices), start));
}

rp::Task SkinStore::Unlock(StoreInputs in, std::vector<int> lockedIndices, int index) {
  for (rp::Node* d : in.images(names::images::kDarkPanel)) NE::On(d);
  int count = static_cast<int>(lockedIndices.size());
  const int hopCount = kRevealHops;
  for (int i = 0; i < hopCount; ++i) {
    index += 1;
    if (index >= count) index = 0;
    int s = lockedIndices[index];
    for (rp::Node* grid : in.images(names::images::kGrid)) {
      auto cells = NE::Children(grid);
      for (size_t k = 0; k < cells.size(); ++k) {
        rp::Node* outline = NE::Child(cells[k], names::cell::kOutline);
        if (static_cast<int>(k) == s) {
          SetActiveIf(outline, true);
          Tint(outline, in.outline);
        } else {
          SetActiveIf(outline, false);
        }
      }
    }
    in.hopped();
    float t = 0.2f + (0.8f - 0.2f) * (static_cast<float>(i) / static_cast<float>(hopCount));
    co_await rp::WaitSeconds(Tools::Juice(t, Motion::CUBE));
  }
  for (rp::Node* d : in.images(names::images::kDarkPanel)) NE::Off(d);
  int s = lockedIndices[index];
  UpdateUnlocks(in);
  UpdateUnlockButtons(in);
  for (rp::Node* grid : in.images(names::images::kGrid)) {
    auto cells = NE::Children(grid);
    if (static_cast<size_t>(s) < cells.size()) PulseItem(NE::Child(cells[s], names::cell::kItem));
  }
}

bool SkinStore::SelectSkin(int index, rp::Node* cell, const StoreInputs& in) {
  int prev = Util::GInt(keys::kPaperIndex, 0);
  PulseItem(NE::Child(cell, names::cell::kItem));
  if (!IsUnlocked(index)) {
    // A locked skin is had only through the random unlock: point the player at it.
    for (rp::Node* b : in.buttons(names::buttons::kUnlockRandom)) PulseButton(b);
    return false;
  }
  Util::Int(keys::kPaperIndex, index);
  UpdateUnlocks(in);
  return index == prev;
}

}  // namespace game
