#pragma once
// Conversions between the screen, the world and UI rects. Screen points are pixels with the
// origin at the bottom left; a rect's local points are canvas units in its node's plane (z = 0),
// with the rect's pivot at the origin.
#include <optional>

#include "engine/core/math.h"

namespace rp {

class Camera;
class Canvas;
class UIRect;

// The point of the rect's plane that the camera sees at `screen`, in the rect node's local
// x and y. Works for points outside the rect too (test with rect->rect().Contains). Empty when
// there is no rect or camera, or the ray through the pixel runs parallel to the plane or meets
// it behind the camera.
std::optional<glm::vec2> ScreenPointToLocalPointInRectangle(const UIRect* rect, glm::vec2 screen, const Camera* camera);

// The world position of the rect-local point (x, y, 0).
glm::vec3 RectLocalPointToWorld(const UIRect* rect, glm::vec2 local);

// Where a world point appears on the canvas, in the canvas root's local units (origin at the
// canvas centre): the point is projected through the canvas's camera onto the canvas plane, so a
// UI node placed there covers it on screen. Empty without a camera, or for points behind it.
std::optional<glm::vec2> WorldToCanvas(const Canvas& canvas, glm::vec3 world);

}  // namespace rp
