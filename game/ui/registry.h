#pragma once
// The UI registry: the canvas's pages, texts, images and buttons by name, built once by
// `Establish` from the "_name" nodes of the scene's canvas and read by every part of the game
// through `Game`'s page, text, image and button operations. It holds references into the canvas
// and never creates or destroys an element.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/handle.h"

namespace rp {
class Node;
class Image;
class Text;
class RichText;
class Button;
}  // namespace rp

namespace game {

class UiRegistry {
 public:
  // Indexes the subtree of `canvas`, and wires every button in it to `onPress` with its own node.
  void Establish(rp::Node* canvas, const std::function<void(rp::Node*)>& onPress);

  // The page under `key`; the scene must have it.
  rp::Node* Page(const std::string& key) const;
  // Whether the page under `key` is there and shown.
  bool Shown(const std::string& key) const;
  void ShowText(const std::string& key, bool active) const;
  void SetText(const std::string& key, const std::string& value) const;
  // A new list on every call; empty for a name nothing is registered under.
  std::vector<rp::Node*> Images(const std::string& key) const;
  std::vector<rp::Node*> Buttons(const std::string& name) const;

  // What is registered, for the devtools and tests.
  const std::map<std::string, rp::Handle<rp::Node>>& pages() const { return pages_; }
  const std::map<std::string, std::vector<rp::Handle<rp::Text>>>& texts() const { return texts_; }

 private:
  std::map<std::string, std::vector<rp::Handle<rp::Image>>> images_;
  std::map<std::string, rp::Handle<rp::Node>> pages_;
  std::map<std::string, std::vector<rp::Handle<rp::Text>>> texts_;
  std::map<std::string, std::vector<rp::Handle<rp::RichText>>> proTexts_;
  std::map<std::string, std::vector<rp::Handle<rp::Button>>> buttons_;
};

}  // namespace game
