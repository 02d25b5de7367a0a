#pragma once
// The player's name as people see it (the window title) and as its data folder is called. The
// engine is told these; it names no program of its own.
namespace app {

inline constexpr const char* kTitle = "Ringpeg";
inline constexpr const char* kDataFolderName = "ringpeg";

}  // namespace app
