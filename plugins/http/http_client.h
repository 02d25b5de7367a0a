#pragma once
// Form posts carried out on a worker thread of their own, so the main thread never blocks:
// the caller keeps the request and a frame task polls Done(); a completion callback, if
// given, is posted to the main thread. The client writes no log lines; results are values.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/http/multipart_form.h"

namespace rp::http {

struct HttpOptions {
  std::chrono::milliseconds connectTimeout{3000};
  // The whole exchange, connection included.
  std::chrono::milliseconds totalTimeout{15000};
};

class HttpRequest {
 public:
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}

  // Any thread. Once true, the fields below are final and safe to read from any thread.
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // The server's status code; 0 when no answer came.
  long Status() const { return status_; }
  // Empty when the exchange completed; otherwise what went wrong.
  const std::string& Error() const { return error_; }
  // The first 4 MB of the answer; the rest is read and dropped.
  const std::string& ResponseBody() const { return response_; }
  const std::string& Url() const { return url_; }
  bool Succeeded() const { return Done() && error_.empty() && status_ >= 200 && status_ < 300; }

 private:
  friend class HttpClient;
  void Complete(long status, std::string error);

  const std::string url_;
  long status_ = 0;
  std::string error_;
  std::string response_;
  std::atomic<bool> done_{false};
};

class HttpClient {
 public:
  using Completion = std::function<void(const HttpRequest&)>;

  HttpClient();
  // Requests still running end with the error "cancelled".
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A POST of the form with a fixed Content-Length (never chunked) to an http or https URL;
  // redirects are not followed. Any thread.
  std::shared_ptr<HttpRequest> PostForm(const std::string& url, const MultipartForm& form, HttpOptions options = {},
                                        Completion onComplete = {});

  struct Job;

 private:
  void Run();
  void Finish(Job& job, long status, std::string error);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Job>> incoming_;
  bool stopping_ = false;
  // The desktop's libcurl multi handle; the browser carries its requests itself.
  [[maybe_unused]] void* multi_ = nullptr;
  std::thread worker_;
};

}  // namespace rp::http
