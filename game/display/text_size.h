#pragma once
// The player's text size: every label of the canvas drawn larger, for players who read small
// text hardly. Three steps, chosen on the pause page and kept under "textsize" (0 normal, 1 large,
// 2 largest). Labels keep their boxes; one whose box has no room for the larger size shrinks to fit
// it, so no layout leaves the screen.
#include <string>

namespace rp {
class Scene;
}

namespace game {

enum class TextSize { Normal = 0, Large = 1, Largest = 2 };

// How many times its authored size a label is drawn at.
float TextScale(TextSize size);
// "normal", "large", "largest".
const char* TextSizeName(TextSize size);

// Gives the scene's canvas the stored text size; called once the scene is up.
void ApplyTextSize(rp::Scene& scene);

namespace Util {
// The stored text size; a stored value out of range reads as normal.
TextSize GetTextSize();
// Stores the size and draws every label at it from the next frame on.
void SetTextSize(rp::Scene& scene, TextSize size);
}  // namespace Util

}  // namespace game
