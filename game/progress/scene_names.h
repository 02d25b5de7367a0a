#pragma once
// Every name the code looks a scene node up by, in one place. The scene is authored to carry these
// names, so a name here changes only together with the scene file; the registry's keys are what
// follows the "_" of a label's or image's node name, and a page's key is its name before " page".
namespace game::names {

// Pages, switched on and off whole.
namespace pages {
inline constexpr const char* kGame = "game";
inline constexpr const char* kEnding = "ending";
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kStore = "store";
inline constexpr const char* kTutorial = "tutorial";
// The level map with the other roads.
inline constexpr const char* kLevels = "levels";
}  // namespace pages

// Labels, plain and rich text alike.
namespace labels {
inline constexpr const char* kGemCount = "gemcount";
// "level " and the level number.
inline constexpr const char* kLevel = "level#";
inline constexpr const char* kTutorialHint = "tuttext";
// The line under the board: why there is no hint, or that one is coming.
inline constexpr const char* kHintNote = "hintnote";
inline constexpr const char* kMoves = "moves";
// The ending page's line: the level and its moves against the par.
inline constexpr const char* kEndScore = "endscore";
// A pause-page switch's label is the switch's button name and this: "vibrationstate".
inline constexpr const char* kSwitchStateSuffix = "state";
// The level map's lines for the day's puzzle and the endless road.
inline constexpr const char* kDailyState = "dailystate";
inline constexpr const char* kEndlessState = "endlessstate";
// What is being made while the board waits for it.
inline constexpr const char* kMaking = "making";
// A line about level links, over every page: shared, copied, or why a link was refused.
inline constexpr const char* kLinkNote = "linknote";
}  // namespace labels

namespace images {
inline constexpr const char* kTutorialFinger = "tutfinger";
// Where the level's gems fly to, and where a video's gems fly to.
inline constexpr const char* kGemIconAlt = "gem icon alt";
inline constexpr const char* kGemIcon = "gem icon";
// Each grid's children are the store's cells, in skin order.
inline constexpr const char* kGrid = "grid";
inline constexpr const char* kHeaderPaper = "headerpaper";
inline constexpr const char* kDarkPanel = "darkpanel";
// The marks of a hinted move: over the post to lift from, and over the post to drop on.
inline constexpr const char* kHintLift = "hintlift";
inline constexpr const char* kHintDrop = "hintdrop";
// The ending page's stars, first to third.
inline constexpr const char* kStars[3] = {"star1", "star2", "star3"};
// The level map's list, which scrolls.
inline constexpr const char* kMapList = "maplist";
}  // namespace images

// Buttons, by their whole node name; a press is dispatched by it.
namespace buttons {
inline constexpr const char* kReset = "reset";
inline constexpr const char* kBurger = "burger";
inline constexpr const char* kSkip = "skip";
inline constexpr const char* kClose = "x";
inline constexpr const char* kResume = "resume";
inline constexpr const char* kRestart = "restart";
inline constexpr const char* kVibration = "vibration";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kSymbols = "symbols";
// Steps through the three text sizes; its label is "textsizestate".
inline constexpr const char* kTextSize = "textsize";
// The pause page's switch for playing with a single switch: the focus moves by itself.
inline constexpr const char* kScan = "switch scan";
// The language switch: each press speaks the next of the six languages.
inline constexpr const char* kLanguage = "language";
inline constexpr const char* kUndo = "undo";
inline constexpr const char* kHint = "hint";
// The ending page: a tap anywhere lands the gems still to come; replay plays the level again.
inline constexpr const char* kHurry = "hurry";
inline constexpr const char* kReplay = "replay";
inline constexpr const char* kNextLevel = "nextlevel";
// The ending page's link to the level just solved.
inline constexpr const char* kShare = "share";
// The level map: opened from the game page's level label, closed, and its two other roads.
inline constexpr const char* kLevels = "levels";
inline constexpr const char* kLevelsClose = "levelsclose";
inline constexpr const char* kDaily = "daily";
inline constexpr const char* kEndless = "endless";
// The map's list rows are "maprow(0)", "maprow(1)" and on.
inline constexpr const char* kMapRowPrefix = "maprow(";
inline constexpr const char* kTutorial = "tutorial";
inline constexpr const char* kStore = "store";
inline constexpr const char* kHome = "home";
inline constexpr const char* kWatchVideo = "watch video";
inline constexpr const char* kUnlockRandom = "unlock random";
// Store cells are "paperunlock(0)" to "paperunlock(8)".
inline constexpr const char* kStoreCellPrefix = "paperunlock";
}  // namespace buttons

// Children of a store cell.
namespace cell {
inline constexpr const char* kOutline = "outline";
inline constexpr const char* kLock = "lock";
inline constexpr const char* kItem = "item";
}  // namespace cell

// Nodes found by name in the whole scene (the active one of that name).
namespace nodes {
inline constexpr const char* kCanvas = "Canvas";
inline constexpr const char* kGame = "Game";
inline constexpr const char* kGemObject = "gemobject";
inline constexpr const char* kPost = "post";
inline constexpr const char* kConfettis = "confettis";
// Its emitters: "c0", "c1", "c2".
inline constexpr const char* kConfettiPrefix = "c";
inline constexpr const char* kMainCamera = "Main Camera";
inline constexpr const char* kPlatform = "platform";
// The part of the screen the board is fitted into.
inline constexpr const char* kBoardArea = "board area";
// The ring around what the keys' focus is on, over every page.
inline constexpr const char* kFocusRing = "focus ring";
// The tutorial hint's own node, which the board keeps clear of.
inline constexpr const char* kTutorialHint = "_tuttext";
}  // namespace nodes

}  // namespace game::names
