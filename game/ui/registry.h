#pragma once
// The UI registry: the canvas's pages, texts, images and buttons by name, built once by
// `EstablishUI` from the "_name" nodes of the scene's canvas and read by every part of the game
// through `Game`'s page, text, image and button operations.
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

struct UiRegistry {
  std::map<std::string, std::vector<rp::Handle<rp::Image>>> images;
  std::map<std::string, rp::Handle<rp::Node>> pages;
  std::map<std::string, std::vector<rp::Handle<rp::Text>>> texts;
  std::map<std::string, std::vector<rp::Handle<rp::RichText>>> proTexts;
  std::map<std::string, std::vector<rp::Handle<rp::Button>>> buttons;
};

}  // namespace game
