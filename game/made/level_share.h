#pragma once
// What the platform does with a level's code when the player shares it: the page builds a link
// with the code in its address and hands it to the phone's share sheet or the clipboard, the
// desktop prints the command that opens it. The game knows only the code.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "formats/nrbf/level_record.h"

namespace game::LevelShare {

// Returns the line to show at once, or empty when the platform says how it went later
// (Game::ShowLinkNote).
using Sharer = std::function<std::string(const std::string& code)>;
// Set by the program at start-up, after the scene's statics are reset.
void SetSharer(Sharer sharer);
// The platform's share, or none: the game then writes the code to its log.
const Sharer& Current();
void Reset();

// The level a link or a code holds, checked as the game plays it (the record's limits, something
// to sort, posts the camera can frame); or why it is refused, in one line for the log.
rp::Result<rp::nrbf::Level> LevelOfLink(std::string_view link);

}  // namespace game::LevelShare
