/*
 * Lists the component types a scene can be built from and puts the game's static state back to its
 * starting values. The two functions share no data: one writes only to the registry it is given,
 * the other only to statics that outlive a scene. A new component type needs its header above and
 * a line in RegisterComponents, and a new static that a run changes needs its reset in
 * ResetStaticState.
 */
#include "game/registration.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_settings.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "game/components/animato.h"
#include "game/components/hide_if_android.h"
#include "game/components/movable.h"
#include "game/components/pressed.h"
#include "game/components/pulsar.h"
#include "game/components/rotato.h"
#include "game/components/slider.h"
#include "game/components/mask_follow.h"
#include "game/components/post_mark.h"
#include "game/components/tutorial_finger.h"
#include "game/core/board_camera.h"
#include "game/core/frame_pacer.h"
#include "game/access/key_focus.h"
#include "game/ui/back_key.h"
#include "game/core/game.h"
#include "game/core/scene_contract.h"
#include "game/core/util.h"
#include "game/core/utility.h"
#include "game/geometry/grid_water.h"
#include "game/geometry/rounded_cube.h"
#include "game/ads/ad_broker.h"
#include "game/ads/ads.h"
#include "game/ads/ads_manager.h"
#include "game/devtools/level_bridge.h"
#include "game/made/level_share.h"
#include "game/feedback/vibration.h"
#include "game/lang/localized.h"
#include "game/lang/texts.h"

namespace game {

void RegisterComponents(rp::ComponentRegistry& registry) {
  // Handed over as a function, not called here; the registry holds it for later.
  registry.AddSceneCheck(CheckSceneContract);
  // The engine's.
  registry.Register<rp::Camera>();
  // Localized is the game's own type, from game/lang, though it stands among the engine's.
  registry.Register<Localized>();
  registry.Register<rp::MeshFilter>();
  registry.Register<rp::MeshRenderer>();
  registry.Register<rp::SpriteRenderer>();
  registry.Register<rp::SpriteMask>();
  registry.Register<rp::ParticleBurst>();
  registry.Register<rp::PhysicsSettings>();
  registry.Register<rp::RigidBody>();
  registry.Register<rp::BoxCollider>();
  registry.Register<rp::CapsuleCollider>();
  registry.Register<rp::MeshCollider>();
  registry.Register<rp::Canvas>();
  registry.Register<rp::UIRect>();
  registry.Register<rp::Image>();
  registry.Register<rp::Text>();
  registry.Register<rp::RichText>();
  registry.Register<rp::Button>();
  registry.Register<rp::EventTrigger>();
  // The game's.
  registry.Register<Utility>();
  registry.Register<Game>();
  registry.Register<RoundedCube>();
  registry.Register<InverseCollider>();
  registry.Register<Grid>();
  registry.Register<Water>();
  registry.Register<Pulsar>();
  registry.Register<Slider>();
  registry.Register<Rotato>();
  registry.Register<Pressed>();
  registry.Register<Movable>();
  registry.Register<HideIfAndroid>();
  registry.Register<Animato>();
  registry.Register<MaskFollow>();
  registry.Register<TutorialFinger>();
  registry.Register<PostMark>();
  registry.Register<BoardCamera>();
  registry.Register<BackKey>();
  registry.Register<KeyFocus>();
  registry.Register<FramePacer>();
  registry.Register<Ads>();
}

void ResetStaticState() {
  Util::utility.Reset();
  // A new vector rather than a clear: a holder of the old pointer keeps the old list and sees none
  // of the new run's touches, and the pointer is not null afterwards.
  Util::touches = std::make_shared<std::vector<rp::Touch>>();
  Util::queuedTouches.clear();
  Util::throttling = false;
  Post::ResetStatics();
  // RewardGemsForLevel pays one gem for each entry of Hoop::pool, so with 12 hoops on the board
  // and 4 left from an earlier run it would pay 16.
  Hoop::ResetStatics();
  AdBroker::Reset();
  AdsManager::mdone = nullptr;
  // RewardVideo waits while a rewarded video counts as showing, up to 60 * 60 = 3600 frames, so a
  // stale true could hold back a new run's gem flights.
  AdsManager::rewardedShowing = false;
  Vibration::Reset();
  LevelBridge::Reset();
  LevelShare::Reset();
  // Texts is put back by loading an empty value instead of by a Reset call.
  Texts::Load({});
}

}  // namespace game
