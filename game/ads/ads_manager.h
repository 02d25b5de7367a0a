#pragma once
// The facade the rest of the game talks to for ads; every call goes on to AdBroker.
#include <functional>

namespace rp {
class Component;
}

namespace game::AdsManager {

// The completion action of the latest rewarded-video request; main thread only.
inline std::function<void()> mdone;

// Stores `done` (replacing the previous action) and asks for a rewarded video. `done` runs on the
// main thread, once per reward the network grants, and never for a video that gave no reward.
void Rewarded(std::function<void()> done);
// Runs the stored action; the broker's reward handler posts it to the main thread.
void RewardedOK();
// Asks for a paced interstitial; `done` is never run.
void Interstitial(std::function<void()> done = {});
bool IsRewardedReady();
// Whether a rewarded video is on the screen now (from its opening to its closing, as the main
// thread has heard of them); rewards wait for it to go, so the player sees them arrive.
inline bool rewardedShowing = false;
inline bool RewardedShowing() { return rewardedShowing; }
// The argument is ignored.
void Init(rp::Component* source = nullptr);
// The banner stays on screen for the whole run.
void HideBanner();

}  // namespace game::AdsManager
