// The browser's HTTP client: the same form POST through the page's fetch (emscripten's Fetch
// API), completed on the main thread. What the browser decides for itself: redirects are followed,
// the server must allow the page's origin (CORS), the whole exchange has one time-out, and a
// server that cannot be reached answers with status 0.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "engine/core/main_thread.h"
#include "plugins/http/http_client.h"
#include "plugins/http/usable_url.h"

namespace rp::http {

namespace {

constexpr size_t kMaxResponseBytes = 4 * 1024 * 1024;

}  // namespace

struct HttpClient::Job {
  HttpClient* client = nullptr;
  std::shared_ptr<HttpRequest> request;
  Completion onComplete;
  std::string body;
  std::string contentType;
  const char* headers[3] = {nullptr, nullptr, nullptr};
  emscripten_fetch_t* fetch = nullptr;

  // The browser's answer, on the main thread: the request is completed and the job let go.
  static void Ended(emscripten_fetch_t* fetch, bool succeeded) {
    auto* job = static_cast<Job*>(fetch->userData);
    long status = fetch->status;
    std::string error;
    // An answer of any status is a completed exchange; status 0 means none came.
    if (!succeeded && status == 0)
      error = std::string("no answer: ") + (fetch->statusText[0] ? fetch->statusText : "the server could not be reached");
    if (fetch->data && fetch->numBytes > 0)
      job->request->response_.assign(fetch->data, static_cast<size_t>(std::min<uint64_t>(fetch->numBytes, kMaxResponseBytes)));
    emscripten_fetch_close(fetch);
    job->fetch = nullptr;
    HttpClient* client = job->client;
    client->Finish(*job, status, std::move(error));
    std::erase_if(client->incoming_, [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
  }
  static void Succeeded(emscripten_fetch_t* fetch) { Ended(fetch, true); }
  static void Failed(emscripten_fetch_t* fetch) { Ended(fetch, false); }
};

void HttpRequest::Complete(long status, std::string error) {
  status_ = status;
  error_ = std::move(error);
  done_.store(true, std::memory_order_release);
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
  stopping_ = true;
  std::vector<std::unique_ptr<Job>> running;
  running.swap(incoming_);
  for (auto& job : running) {
    // Closing a fetch that is still running aborts it; no callback comes afterwards.
    if (job->fetch) emscripten_fetch_close(job->fetch);
    job->fetch = nullptr;
    Finish(*job, 0, "cancelled");
  }
}

std::shared_ptr<HttpRequest> HttpClient::PostForm(const std::string& url, const MultipartForm& form,
                                                  HttpOptions options, Completion onComplete) {
  auto job = std::make_unique<Job>();
  job->client = this;
  job->request = std::make_shared<HttpRequest>(url);
  job->onComplete = std::move(onComplete);
  auto request = job->request;
  if (!UsableUrl(url)) {
    Finish(*job, 0, "unusable URL: only http and https without spaces or control characters");
    return request;
  }
  if (stopping_) {
    Finish(*job, 0, "cancelled");
    return request;
  }
  // The body is the only copy of the form's data the request keeps: the fetch sends from it.
  auto encoded = form.Encode();
  if (!encoded.ok()) {
    Finish(*job, 0, encoded.error());
    return request;
  }
  job->body = std::move(encoded.value().body);
  job->contentType = encoded.value().contentType;
  job->headers[0] = "Content-Type";
  job->headers[1] = job->contentType.c_str();

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.requestHeaders = job->headers;
  // A body of known size: the browser sends it with Content-Length, never in chunks.
  attr.requestData = job->body.data();
  attr.requestDataSize = job->body.size();
  attr.timeoutMSecs = static_cast<unsigned long>(options.totalTimeout.count());
  attr.onsuccess = &Job::Succeeded;
  attr.onerror = &Job::Failed;
  attr.userData = job.get();
  Job* raw = job.get();
  incoming_.push_back(std::move(job));
  raw->fetch = emscripten_fetch(&attr, url.c_str());
  return request;
}

void HttpClient::Finish(Job& job, long status, std::string error) {
  job.request->Complete(status, std::move(error));
  if (job.onComplete)
    MainThread().Post([request = job.request, done = std::move(job.onComplete)] { done(*request); });
}

// The desktop's worker loop; the browser carries the requests itself.
void HttpClient::Run() {}

}  // namespace rp::http
