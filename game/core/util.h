#pragma once
// Util: the game's static helpers. This header holds the touch feed and the progress accessors;
// the haptic call and the level bridge are declared beside the code that owns them.
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/input/input.h"

namespace rp {
class SettingsStore;
}

namespace game {

class Utility;

namespace Util {

// Host of the tweens and uploads that static code starts; set by Utility::OnCreate.
inline rp::Handle<Utility> utility;
// This frame's touches. The feed gives every frame a new list, so a reader that kept an earlier
// frame's list still sees that frame; read the field anew each frame.
inline std::shared_ptr<std::vector<rp::Touch>> touches = std::make_shared<std::vector<rp::Touch>>();
inline std::deque<rp::Touch> queuedTouches;
inline bool throttling = false;

void Init(Utility* u);
void Throttle();
void Release();

// Progress in the settings store. Booleans are stored as 1 and 0; only a stored 1 reads true.
int GInt(std::string_view key, int defaultValue);
void Int(std::string_view key, int value);
std::string GString(std::string_view key, std::string_view defaultValue);
void String(std::string_view key, std::string_view value);
float GFloat(std::string_view key, float defaultValue);
void Float(std::string_view key, float value);
bool GBool(std::string_view key, bool defaultValue);
void Bool(std::string_view key, bool value);
// Integers that belong together, such as a price and what it bought: stored all or none.
bool Ints(std::initializer_list<std::pair<std::string_view, int>> values);

// The highest level the page's address may ask for; the pack wraps onto it.
inline constexpr int kMaxRequestedLevel = 999999;

// The store the accessors use: the current scene's.
rp::SettingsStore& Settings();

}  // namespace Util
}  // namespace game
