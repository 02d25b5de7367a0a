#pragma once
// The UI canvas: a flat layer of UI nodes held in front of a camera. Every frame, before UI
// events are delivered, the canvas node is put at the camera's position plus planeDistance along
// its forward axis, turned like the camera and scaled so that the canvas (canvas units, origin at
// the centre, y up) exactly covers the camera's view at that depth. UI nodes therefore have real
// world positions between the camera and the board, and world-space motion (a gem flying from a
// hoop to an icon) needs no conversion.
//
// The canvas size follows the screen: one canvas unit is scaleFactor() pixels, chosen from the
// reference resolution by the match mode, and the canvas is screen size / scaleFactor units, so
// a taller phone gets a taller canvas and anchored rects keep to the screen's edges. A phone's
// screen turned on its side (Screen::turnsInHand) fits the reference turned with it (1920 by 1080 for 1080 by 1920, in the Smaller
// mode), so a phone in landscape keeps the controls' size instead of shrinking them to its short
// side.
//
// The screen's safe insets (Screen::safeInsets) keep the UI's contents clear of a notch and
// rounded corners: a direct child of the canvas that draws (a page with its background) covers the
// whole canvas, while its own children, and direct children that draw nothing, are laid out in the
// safe part of it.
#include <span>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"

namespace rp {

class UIRect;

// Which screen edge the reference resolution is fitted to.
enum class CanvasMatch {
  Width,    // reference width fills the screen width; height follows the aspect
  Height,   // reference height fills the screen height; width follows the aspect
  Smaller,  // the whole reference rect fits on the screen, the other side grows
};

// The scene file's names for the match modes.
inline std::span<const EnumName> EnumNames(CanvasMatch) {
  static constexpr EnumName names[] = {{static_cast<int>(CanvasMatch::Width), "width"},
                                       {static_cast<int>(CanvasMatch::Height), "height"},
                                       {static_cast<int>(CanvasMatch::Smaller), "smaller"}};
  return names;
}

class Canvas : public ComponentT<Canvas> {
 public:
  static constexpr const char* kTypeName = "Canvas";

  // The camera the canvas hangs in front of; unset means the scene's main camera.
  Handle<Camera> camera;
  // World units in front of the camera; keep it between the near clip and the board.
  float planeDistance = 1;
  glm::vec2 referenceResolution{1080, 1920};
  CanvasMatch matchMode = CanvasMatch::Smaller;
  // Canvases with a higher order are drawn and hit above lower ones; ties go by scene order.
  int sortingOrder = 0;
  // Every label of the canvas is drawn this many times its font size, shrunk where its rect has
  // no room for that (the player's text size).
  float textScale = 1;

  void Reflect(FieldVisitor& v) override;
  // Gives the canvas node its root rect and makes sure the scene delivers UI events.
  void OnCreate() override;

  // The camera in use: `camera` when set and alive, else the main camera (may be nullptr).
  Camera* worldCamera() const;
  // Screen pixels per canvas unit.
  float scaleFactor() const;
  // The canvas in canvas units: the screen size divided by scaleFactor.
  glm::vec2 size() const;
  // The root rect on the canvas node (created with the canvas).
  UIRect* rect() const;

  // Puts the canvas node in front of its camera and lays out every UIRect below it, parents
  // first, inactive nodes included (game code reads positions of hidden elements). Does nothing
  // without a camera.
  void UpdateLayout();
};

}  // namespace rp
