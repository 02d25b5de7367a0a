#pragma once
// The developer's level bridge: uploads a level's two files from the persistent data folder to
// a development server, one multipart form POST to its "/level" path per file. Nothing in the
// game calls it; `ringpeg --post-level N` does.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/task.h"

namespace game {

namespace Util {
// Uploads data<N>.dat as form name data<N> and edit<N>.dat as edit<N>, side by side.
void PostLevel(int levelNum);
// Starts the upload of one file under a form name on Util::utility and returns at once. Without
// a Utility in the scene nothing is sent and the handle is already done.
rp::TaskHandle PostToBridge(std::string name, std::string path);
// The upload task: reads the file (never blocking on it: a FIFO, a device or a folder is refused
// with a log line), posts it and waits for the answer, which it records (see Outcomes) but does
// not act on.
rp::Task Post(std::string path, std::string name);
}  // namespace Util

namespace LevelBridge {
// Scheme, host and port of the development server; "/level" is appended.
inline constexpr const char* kDefaultEndpoint = "http://127.0.0.1:8080";
// Why `url` is not a bridge endpoint (http or https, a host name, IPv4 address or bracketed IPv6
// address, an optional port, nothing after but an optional "/"), or empty when it is one.
std::string CheckEndpoint(const std::string& url);
// Takes the endpoint when CheckEndpoint accepts it; otherwise logs why and keeps the old one.
bool SetEndpoint(std::string url);
// The URL uploads go to: the endpoint without a trailing '/', then "/level".
std::string Url();
// The persistent data folder. Until one is set: the folder of the current scene's settings
// store, or none (empty) when the store is in memory; the program sets it at start-up.
void SetDataFolder(std::filesystem::path folder);
std::filesystem::path DataFolder();
// True while an upload started by PostToBridge is still running.
bool UploadsRunning();
// How each finished upload went, in the order they finished.
struct Outcome {
  std::string name;
  std::string path;
  bool accepted = false;  // the server answered 2xx
  std::string what;       // "accepted (200)", "not sent: ...", "refused (404)", "failed: ..."
};
std::vector<Outcome> Outcomes();
// Forgets the running uploads (they belong to a scene being replaced) and goes back to the
// default endpoint and data folder.
void Reset();
}  // namespace LevelBridge

}  // namespace game
