/*
 * Indexes the canvas by node name in a single run of Establish, then answers lookups from the
 * resulting maps, which Game's page, text, image and button calls forward to. The maps hold
 * handles rather than owning elements, so the list lookups skip an element whose handle has gone
 * empty. A press travels the other way: the button's listener calls the callback given to
 * Establish, which reaches Game::OnButton. Until Establish has run, lists come back empty and Page
 * has nothing to return.
 */
#include <cassert>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/ui/registry.h"

namespace game {

namespace {
std::vector<std::string> Split(const std::string& s, char sep) {
  // Starting with one empty piece means the result is never empty, and a leading separator leaves
  // an empty first piece.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// "_gemcount_top" registers under "gemcount"; a name that does not begin with "_" is not registered.
bool UnderscoreKey(const std::string& name, std::string& key) {
  auto pieces = Split(name, '_');
  // "_gemcount_top" splits into "", "gemcount" and "top": the empty first piece proves the leading
  // underscore, and whatever follows the second piece is dropped, so several nodes can share a
  // key.
  if (pieces.size() < 2 || !pieces[0].empty()) return false;
  key = pieces[1];
  return true;
}
}  // namespace

// The maps are rebuilt on each call, but listeners are added without removing earlier ones, so run
// it once per canvas.
void UiRegistry::Establish(rp::Node* canvas, const std::function<void(rp::Node*)>& onPress) {
  buttons_.clear();
  for (rp::Button* b : canvas->GetComponentsInChildren<rp::Button>(true)) {
    rp::Handle<rp::Node> node = b->node();
    b->onClick.AddListener([onPress, node](rp::Node*) {
      if (node) onPress(node.get());
    });
    // Buttons go by their whole node name, with no underscore needed; nodes of the same name share
    // one list.
    buttons_[b->node()->name()].push_back(b);
  }

  images_.clear();
  auto allImages = canvas->GetComponentsInChildren<rp::Image>(true);
  for (rp::Image* img : allImages) {
    std::string key;
    if (UnderscoreKey(img->node()->name(), key)) images_[key].push_back(img);
  }

  pages_.clear();
  for (rp::Image* img : allImages) {
    auto pieces = Split(img->node()->name(), ' ');
    if (pieces.size() < 2 || pieces.back() != "page") continue;
    std::string key;
    // The words before "page" are joined without spaces, so "level select page" would register as
    // "levelselect".
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      rp::Log(pieces[i]);
      key += pieces[i];
    }
    // A key holds one node, so the first page found wins.
    if (pages_.count(key)) {
      rp::LogError("two pages under \"" + key + "\": keeping " + pages_[key]->Path() + ", ignoring " + img->node()->Path());
      continue;
    }
    pages_[key] = img->node();
  }

  proTexts_.clear();
  for (rp::RichText* t : canvas->GetComponentsInChildren<rp::RichText>(true)) {
    rp::Log("got text: " + t->node()->name());
    std::string key;
    if (UnderscoreKey(t->node()->name(), key)) proTexts_[key].push_back(t);
  }

  texts_.clear();
  for (rp::Text* t : canvas->GetComponentsInChildren<rp::Text>(true)) {
    std::string key;
    if (UnderscoreKey(t->node()->name(), key)) texts_[key].push_back(t);
  }
}

rp::Node* UiRegistry::Page(const std::string& key) const {
  auto it = pages_.find(key);
  assert(it != pages_.end() && it->second && "the scene has no page of that name: add a node \"<name> page\" with an Image to the Canvas");
  return it->second.get();
}

// Unlike Page, this accepts an unknown key and answers false, so callers can ask about a page the
// scene may lack.
bool UiRegistry::Shown(const std::string& key) const {
  auto it = pages_.find(key);
  return it != pages_.end() && it->second && it->second->activeInHierarchy();
}

// A key may be in both text maps, so both are searched; an unknown key changes nothing.
void UiRegistry::ShowText(const std::string& key, bool active) const {
  if (auto it = texts_.find(key); it != texts_.end())
    for (auto& t : it->second)
      if (t) t->node()->SetActive(active);
  if (auto it = proTexts_.find(key); it != proTexts_.end())
    for (auto& t : it->second)
      if (t) t->node()->SetActive(active);
}

void UiRegistry::SetText(const std::string& key, const std::string& value) const {
  if (auto it = texts_.find(key); it != texts_.end())
    for (auto& t : it->second)
      if (t) t->text = value;
  if (auto it = proTexts_.find(key); it != proTexts_.end())
    for (auto& t : it->second)
      if (t) t->text = value;
}

std::vector<rp::Node*> UiRegistry::Images(const std::string& key) const {
  std::vector<rp::Node*> out;
  if (auto it = images_.find(key); it != images_.end())
    for (auto& i : it->second)
      if (i) out.push_back(i->node());
  return out;
}

std::vector<rp::Node*> UiRegistry::Buttons(const std::string& name) const {
  std::vector<rp::Node*> out;
  if (auto it = buttons_.find(name); it != buttons_.end())
    for (auto& b : it->second)
      if (b) out.push_back(b->node());
  return out;
}

void Game::EstablishUI() {
  rp::Log("establish ui");
  rp::Node* canvas = scene().Find(names::nodes::kCanvas);
  assert(canvas && "the scene needs an active node named \"Canvas\" holding the UI");
  // The listener holds a handle to the game, not the game: a press after it has gone does nothing.
  rp::Handle<Game> self = this;
  ui_->Establish(canvas, [self](rp::Node* node) {
    if (self) self->OnButton(node);
  });
}

rp::Node* Game::page(const std::string& name) { return ui_->Page(name); }

void Game::text(const std::string& name, bool active) { ui_->ShowText(name, active); }

// Pass a std::string as the value: between these two overloads a string literal would convert to
// bool and pick the one that shows or hides.
void Game::text(const std::string& name, const std::string& value) { ui_->SetText(name, value); }

std::vector<rp::Node*> Game::image(const std::string& name) { return ui_->Images(name); }

void Game::button(const std::string& name, bool active) {
  // The one-argument overload returns a fresh list, so the loop doesn't walk the registry's own.
  for (rp::Node* n : button(name)) n->SetActive(active);
}

std::vector<rp::Node*> Game::button(const std::string& name) { return ui_->Buttons(name); }

void Game::UpdateGems() {
  text(names::labels::kGemCount, std::to_string(Util::GInt(keys::kGemCount, 0)));
  // While the store is open its buttons' tints follow the count (a video's gems land there).
  if (ui_->Shown(names::pages::kStore)) UpdateUnlockButtons();
}

}  // namespace game
