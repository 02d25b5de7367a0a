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
  if (pieces.size() < 2 || !pieces[0].empty()) return false;
  key = pieces[1];
  return true;
}
}  // namespace

void Game::EstablishUI() {
  rp::Log("establish ui");
  rp::Node* canvas = scene().Find(names::nodes::kCanvas);
  assert(canvas && "the scene needs an active node named \"Canvas\" holding the UI");

  ui_->buttons.clear();
  rp::Handle<Game> self = this;
  for (rp::Button* b : canvas->GetComponentsInChildren<rp::Button>(true)) {
    rp::Handle<rp::Node> node = b->node();
    b->onClick.AddListener([self, node](rp::Node*) {
      if (self && node) self->OnButton(node.get());
    });
    ui_->buttons[b->node()->name()].push_back(b);
  }

  ui_->images.clear();
  auto allImages = canvas->GetComponentsInChildren<rp::Image>(true);
  for (rp::Image* img : allImages) {
    std::string key;
    if (UnderscoreKey(img->node()->name(), key)) ui_->images[key].push_back(img);
  }

  ui_->pages.clear();
  for (rp::Image* img : allImages) {
    auto pieces = Split(img->node()->name(), ' ');
    if (pieces.size() < 2 || pieces.back() != "page") continue;
    std::string key;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      rp::Log(pieces[i]);
      key += pieces[i];
    }
    if (ui_->pages.count(key)) {
      rp::LogError("two pages under \"" + key + "\": keeping " + ui_->pages[key]->Path() + ", ignoring " + img->node()->Path());
      continue;
    }
    ui_->pages[key] = img->node();
  }

  ui_->proTexts.clear();
  for (rp::RichText* t : canvas->GetComponentsInChildren<rp::RichText>(true)) {
    rp::Log("got text: " + t->node()->name());
    std::string key;
    if (UnderscoreKey(t->node()->name(), key)) ui_->proTexts[key].push_back(t);
  }

  ui_->texts.clear();
  for (rp::Text* t : canvas->GetComponentsInChildren<rp::Text>(true)) {
    std::string key;
    if (UnderscoreKey(t->node()->name(), key)) ui_->texts[key].push_back(t);
  }
}

rp::Node* Game::page(const std::string& name) {
  auto it = ui_->pages.find(name);
  assert(it != ui_->pages.end() && it->second && "the scene has no page of that name: add a node \"<name> page\" with an Image to the Canvas");
  return it->second.get();
}

void Game::text(const std::string& name, bool active) {
  if (auto it = ui_->texts.find(name); it != ui_->texts.end())
    for (auto& t : it->second)
      if (t) t->node()->SetActive(active);
  if (auto it = ui_->proTexts.find(name); it != ui_->proTexts.end())
    for (auto& t : it->second)
      if (t) t->node()->SetActive(active);
}

void Game::text(const std::string& name, const std::string& value) {
  if (auto it = ui_->texts.find(name); it != ui_->texts.end())
    for (auto& t : it->second)
      if (t) t->text = value;
  if (auto it = ui_->proTexts.find(name); it != ui_->proTexts.end())
    for (auto& t : it->second)
      if (t) t->text = value;
}

std::vector<rp::Node*> Game::image(const std::string& name) {
  std::vector<rp::Node*> out;
  if (auto it = ui_->images.find(name); it != ui_->images.end())
    for (auto& i : it->second)
      if (i) out.push_back(i->node());
  return out;
}

void Game::button(const std::string& name, bool active) {
  for (rp::Node* n : button(name)) n->SetActive(active);
}

std::vector<rp::Node*> Game::button(const std::string& name) {
  std::vector<rp::Node*> out;
  if (auto it = ui_->buttons.find(name); it != ui_->buttons.end())
    for (auto& b : it->second)
      if (b) out.push_back(b->node());
  return out;
}

void Game::UpdateGems() {
  text(names::labels::kGemCount, std::to_string(Util::GInt(keys::kGemCount, 0)));
  // While the store is open its buttons' tints follow the count (a video's gems land there).
  auto store = ui_->pages.find(names::pages::kStore);
  if (store != ui_->pages.end() && store->second && store->second->activeInHierarchy()) UpdateUnlockButtons();
}

}  // namespace game
