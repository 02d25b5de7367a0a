#include "game/devtools/level_bridge.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/settings_store.h"
#include "game/core/util.h"
#include "game/core/utility.h"
#include "plugins/http/http_client.h"

namespace game {

namespace {
std::string endpoint = LevelBridge::kDefaultEndpoint;
std::optional<std::filesystem::path> dataFolder;
std::vector<rp::TaskHandle> uploads;

// One client for the uploads of a scene; made on first use so a game that never uploads starts
// no network thread, and dropped with the scene so no connection outlives it.
std::unique_ptr<rp::http::HttpClient> client;

rp::http::HttpClient& Client() {
  if (!client) client = std::make_unique<rp::http::HttpClient>();
  return *client;
}

std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    rp::LogError("level bridge: cannot open " + path);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    rp::LogError("level bridge: cannot read " + path);
    return std::nullopt;
  }
  return bytes;
}
}  // namespace

namespace LevelBridge {

void SetEndpoint(std::string url) { endpoint = std::move(url); }

std::string Url() {
  std::string base = endpoint;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/level";
}

void SetDataFolder(std::filesystem::path folder) { dataFolder = std::move(folder); }

std::filesystem::path DataFolder() {
  if (dataFolder) return *dataFolder;
  if (rp::Scene* scene = rp::Scene::Current())
    if (auto* store = scene->FindService<rp::SettingsStore>(); store && !store->File().empty())
      return store->File().parent_path();
  return rp::DefaultDataDir();
}

bool UploadsRunning() {
  std::erase_if(uploads, [](const rp::TaskHandle& h) { return h.Done(); });
  return !uploads.empty();
}

void Reset() {
  uploads.clear();
  client.reset();
  endpoint = kDefaultEndpoint;
  dataFolder.reset();
}

}  // namespace LevelBridge

namespace Util {

void PostLevel(int levelNum) {
  std::string folder = LevelBridge::DataFolder().string();
  // The folder is joined without its trailing separator, as a data folder is named.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string n = std::to_string(levelNum);
  PostToBridge("data" + n, folder + "/data" + n + ".dat");
  PostToBridge("edit" + n, folder + "/edit" + n + ".dat");
}

rp::TaskHandle PostToBridge(std::string name, std::string path) {
  Utility* host = utility.get();
  if (!host) {
    rp::LogWarning("no Utility in the scene to run the upload of " + path + "; nothing is sent");
    return {};
  }
  rp::TaskHandle handle = host->StartTask(Post(std::move(path), std::move(name)));
  uploads.push_back(handle);
  return handle;
}

rp::Task Post(std::string path, std::string name) {
  std::optional<std::vector<std::uint8_t>> bytes = ReadAllBytes(path);
  if (!bytes) co_return;
  rp::http::MultipartForm form;
  form.AddFile("media", std::move(*bytes), std::filesystem::path(path).filename().string(),
               "application/octet-stream");
  form.AddText("media_name", name);
  std::string url = LevelBridge::Url();
  rp::Log("posting to: " + url);
  std::shared_ptr<rp::http::HttpRequest> request = Client().PostForm(url, form);
  // Named, not a temporary of the co_await expression: this compiler mishandles the lifetime of
  // such temporaries across the suspension and releases the request's capture twice.
  rp::WaitUntilAwaiter finished = rp::WaitUntil([request] { return request->Done(); });
  co_await finished;
}

}  // namespace Util

}  // namespace game
