#pragma once
// The second rewarded-video service: placements are fetched after Initialize, asked whether
// they are ready, and shown with a callback that hears Failed, Skipped or Finished.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/ads/ad_sdk.h"

namespace rp::ads {

enum class ShowResult { Failed, Skipped, Finished };
std::string_view ShowResultName(ShowResult result);

struct ShowOptions {
  // Ad thread, once per Show.
  std::function<void(ShowResult)> resultCallback;
};

class VideoAdService {
 public:
  explicit VideoAdService(AdSdk& sdk);
  ~VideoAdService();
  VideoAdService(const VideoAdService&) = delete;
  VideoAdService& operator=(const VideoAdService&) = delete;

  // Starts fetching a video for every placement; a fetch without fill retries after the
  // load latency. Later calls do nothing. Until it runs nothing is ever ready.
  void Initialize(std::vector<std::string> placementIds);
  bool IsInitialized() const;
  bool IsReady(std::string_view placementId) const;
  // A placement that is not ready reports Failed. A video closed before its countdown ends
  // reports Skipped, one watched to the end Finished; the placement then fetches again.
  void Show(std::string_view placementId, ShowOptions options);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace rp::ads
