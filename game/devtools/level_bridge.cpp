#include "game/devtools/level_bridge.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/file_read.h"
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

std::vector<LevelBridge::Outcome> outcomes;

void Record(const std::string& name, const std::string& path, bool accepted, std::string what) {
  outcomes.push_back({name, path, accepted, std::move(what)});
}
}  // namespace

namespace LevelBridge {

namespace {
// Why `host` cannot be the host of a URL: a name of dot-separated labels (letters, digits and
// inner hyphens), four decimal bytes, or an IPv6 literal in brackets. Empty when it can.
std::string CheckHost(const std::string& host) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (host.front() == '[') {
    if (host.size() < 4 || host.back() != ']' || host.find_first_not_of("0123456789abcdefABCDEF:.", 1) != host.size() - 1 ||
        host.find(':') == std::string::npos)
      return "the host \"" + rp::Excerpt(host) + "\" is not an IPv6 address in brackets";
    return "";
  }
  if (host.size() > 253) return "the host is longer than 253 characters";
  if (host.find_first_not_of("0123456789.") == std::string::npos) {
    // All digits and dots: an IPv4 address, or nothing.
    int parts = 0;
    for (size_t at = 0; at <= host.size(); ++parts) {
      size_t dot = std::min(host.find('.', at), host.size());
      std::string part = host.substr(at, dot - at);
      if (part.empty() || part.size() > 3 || std::stoi(part) > 255) parts = 99;
      at = dot + 1;
    }
    if (parts != 4) return "the host \"" + rp::Excerpt(host) + "\" is not an IPv4 address";
    return "";
  }
  for (size_t at = 0; at <= host.size();) {
    size_t dot = std::min(host.find('.', at), host.size());
    std::string label = host.substr(at, dot - at);
    bool ok = !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-';
    for (char c : label) ok = ok && (isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-');
    if (!ok)
      return "the host \"" + rp::Excerpt(host) + "\" is not a host name (letters, digits and inner hyphens, between dots)";
    at = dot + 1;
  }
  return "";
}
}  // namespace

std::string CheckEndpoint(const std::string& url) {
  if (url.empty()) return "it is empty; give http:// or https://, a host and a port";
  size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return "it has no scheme; give http:// or https://, a host and a port";
  std::string scheme = url.substr(0, schemeEnd);
  if (scheme != "http" && scheme != "https") return "the scheme \"" + rp::Excerpt(scheme) + "\" is not http or https";
  std::string rest = url.substr(schemeEnd + 3);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.find_first_of("/?#") != std::string::npos)
    return "it has a path, query or fragment; give only scheme, host and port (\"/level\" is added)";
  if (rest.find('@') != std::string::npos) return "it carries a user name; give only scheme, host and port";
  if (rest.empty() || rest.front() == ':') return "it has no host";
  // A port, when given, is a number from 1 to 65535 after the last ':' (past an IPv6 literal's ']').
  size_t colon = rest.rfind(':');
  size_t bracket = rest.rfind(']');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    std::string port = rest.substr(colon + 1);
    bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535)
      return "the port \"" + rp::Excerpt(port) + "\" is not a number from 1 to 65535";
    rest.resize(colon);
  }
  for (char c : rest)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\\') return "it holds a space or a character a host cannot have";
  return CheckHost(rest);
}

bool SetEndpoint(std::string url) {
  std::string why = CheckEndpoint(url);
  if (!why.empty()) {
    rp::LogError("level bridge: refusing the URL \"" + url + "\": " + why);
    return false;
  }
  endpoint = std::move(url);
  return true;
}

std::vector<Outcome> Outcomes() { return outcomes; }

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
  return {};
}

bool UploadsRunning() {
  std::erase_if(uploads, [](const rp::TaskHandle& h) { return h.Done(); });
  return !uploads.empty();
}

void Reset() {
  uploads.clear();
  outcomes.clear();
  client.reset();
  endpoint = kDefaultEndpoint;
  dataFolder.reset();
}

}  // namespace LevelBridge

namespace Util {

void PostLevel(int levelNum) {
  std::string folder = LevelBridge::DataFolder().string();
  std::string n = std::to_string(levelNum);
  if (folder.empty()) {
    // Without a folder the names would point at the root of the file system.
    for (const std::string& name : {"data" + n, "edit" + n}) {
      rp::LogError("level bridge: no data folder is known; " + name + " is not sent");
      Record(name, "", false, "not sent: no data folder");
    }
    return;
  }
  // The folder is joined without its trailing separator, as a data folder is named.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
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
  // Opened now, read when the request's body is built: the file is held once, in that body.
  rp::Result<rp::RegularFile> file = rp::RegularFile::Open(path);
  if (!file.ok()) {
    rp::LogError("level bridge: " + file.error() + "; " + name + " is not sent");
    Record(name, path, false, "not sent: " + file.error());
    co_return;
  }
  std::string url = LevelBridge::Url();
  rp::Log("posting to: " + url);
  std::shared_ptr<rp::http::HttpRequest> request;
  {
    // The form, and with it the open file, goes once the request holds its body.
    rp::http::MultipartForm form;
    form.AddFile("media", std::move(file.value()), std::filesystem::path(path).filename().string(),
                 "application/octet-stream");
    form.AddText("media_name", name);
    request = Client().PostForm(url, form);
  }
  // Named, not a temporary of the co_await expression: this compiler mishandles the lifetime of
  // such temporaries across the suspension and releases the request's capture twice.
  rp::WaitUntilAwaiter finished = rp::WaitUntil([request] { return request->Done(); });
  co_await finished;
  long status = request->Status();
  if (request->Succeeded()) Record(name, path, true, "accepted (" + std::to_string(status) + ")");
  else if (!request->Error().empty()) Record(name, path, false, "failed: " + request->Error());
  else Record(name, path, false, "refused (" + std::to_string(status) + ")");
}

}  // namespace Util

}  // namespace game
