/*
 * Reads and writes progress and settings through the settings store of the current scene.
 * Settings() looks it up on each call and nothing is kept here, so a scene with a store has to be
 * running first.
 */
#include <cassert>

#include "engine/core/scene.h"
#include "engine/prefs/settings_store.h"
#include "game/core/util.h"

namespace game::Util {

rp::SettingsStore& Settings() {
  rp::Scene* scene = rp::Scene::Current();
  assert(scene && "the progress accessors need a running scene");
  auto* store = scene->FindService<rp::SettingsStore>();
  assert(store && "the scene has no settings store: provide one before loading (rp::Runtime does)");
  return *store;
}

int GInt(std::string_view key, int defaultValue) { return Settings().GetInt(key, defaultValue); }
void Int(std::string_view key, int value) { Settings().SetInt(key, value); }
std::string GString(std::string_view key, std::string_view defaultValue) { return Settings().GetString(key, defaultValue); }
void String(std::string_view key, std::string_view value) { Settings().SetString(key, value); }
float GFloat(std::string_view key, float defaultValue) { return Settings().GetFloat(key, defaultValue); }
void Float(std::string_view key, float value) { Settings().SetFloat(key, value); }
// Only a stored 1 reads as true; any other number reads as false.
bool GBool(std::string_view key, bool defaultValue) { return GInt(key, defaultValue ? 1 : 0) == 1; }
void Bool(std::string_view key, bool value) { Int(key, value ? 1 : 0); }
// Hands the pairs over in one SetInts call; the result tells UnlockRandom whether its purchase was
// stored.
bool Ints(std::initializer_list<std::pair<std::string_view, int>> values) {
  return Settings().SetInts(values);
}

}  // namespace game::Util
