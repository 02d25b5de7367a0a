#pragma once
// A small scene for UI tests: a screen, a camera at (0, 0, -10) looking at the board plane z = 0,
// a canvas named "Canvas" in front of it, helpers that add rects, images and buttons, and taps
// that go through the real input staging and frame loop.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"

namespace rp::testing {

class UiScene {
 public:
  explicit UiScene(glm::vec2 screen = {540, 960}, bool orthographic = false) : input(scene.Service<Input>()) {
    scene.Service<Screen>().SetSize(screen);
    Node* camNode = scene.CreateNode("Main Camera");
    camNode->SetLocalPosition({0, 0, -10});
    camera = camNode->AddComponent<Camera>();
    camera->orthographic = orthographic;
    canvasNode = scene.CreateNode("Canvas");
    canvas = canvasNode->AddComponent<Canvas>();
    canvas->planeDistance = 2;
  }

  // A centred rect with an image; position and size in canvas units.
  Node* AddImage(const std::string& name, Node* parent, glm::vec2 position, glm::vec2 size) {
    Node* n = scene.CreateNode(name, parent ? parent : canvasNode);
    auto* r = n->AddComponent<UIRect>();
    r->anchoredPosition = position;
    r->sizeDelta = size;
    n->AddComponent<Image>();
    return n;
  }
  // An image with a button that counts its clicks into `clicks` (when given).
  Node* AddButton(const std::string& name, Node* parent, glm::vec2 position, glm::vec2 size, int* clicks = nullptr) {
    Node* n = AddImage(name, parent, position, size);
    auto* b = n->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks](Node*) { ++*clicks; });
    return n;
  }

  void Frame() { scene.Step(1.0f / 60); }
  // Where a canvas-local point of the canvas root shows on screen (after a layout frame).
  glm::vec2 ScreenOfCanvasPoint(glm::vec2 p) {
    glm::vec3 s = camera->WorldToScreenPoint(canvasNode->TransformPoint({p, 0}));
    return {s.x, s.y};
  }
  glm::vec2 ScreenOf(const Node* n) {
    glm::vec3 s = camera->WorldToScreenPoint(n->position());
    return {s.x, s.y};
  }
  void Press(glm::vec2 p) {
    input.Press(0, p);
    Frame();
  }
  void MoveTo(glm::vec2 p) {
    input.MoveTo(0, p);
    Frame();
  }
  void Release() {
    input.Release(0);
    Frame();
  }
  void Tap(glm::vec2 p) {
    Press(p);
    Release();
  }

  Scene scene;
  Input& input;
  Camera* camera = nullptr;
  Node* canvasNode = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace rp::testing
