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

// A job lives while the browser may still report on its fetch. The browser may fail a fetch at
// once, inside emscripten_fetch(), before PostForm has the fetch in hand; and it goes on with a
// fetch whatever is closed on our side (a close only frees what its answer is written into), so
// a client that goes first leaves its running jobs to free themselves when their answer comes.
struct HttpClient::Job {
  HttpClient* client = nullptr;  // null once the client is gone
  std::shared_ptr<HttpRequest> request;
  Completion onComplete;
  std::string body;
  std::string contentType;
  const char* headers[3] = {nullptr, nullptr, nullptr};
  emscripten_fetch_t* fetch = nullptr;
  bool starting = false;  // inside emscripten_fetch()
  bool ended = false;     // the browser has reported

  // The browser's answer, on the main thread: the request is completed and the job let go.
  static void Ended(emscripten_fetch_t* fetch, bool succeeded) {
    auto* job = static_cast<Job*>(fetch->userData);
    // Closing a fetch the browser has not marked done reports it failed once more, from inside
    // the close below.
    if (job->ended) return;
    job->ended = true;
    HttpClient* client = job->client;
    long status = fetch->status;
    std::string error;
    // An answer of any status is a completed exchange; status 0 means none came.
    if (!succeeded && status == 0)
      error = std::string("no answer: ") + (fetch->statusText[0] ? fetch->statusText : "the server could not be reached");
    // A request the client cancelled as it went is final already.
    if (client && fetch->data && fetch->numBytes > 0)
      job->request->response_.assign(fetch->data, static_cast<size_t>(std::min<uint64_t>(fetch->numBytes, kMaxResponseBytes)));
    emscripten_fetch_close(fetch);
    job->fetch = nullptr;
    if (!client) {
      delete job;
      return;
    }
    client->Finish(*job, status, std::move(error));
    // PostForm lets go of a job that ended before emscripten_fetch() returned.
    if (!job->starting) Forget(*client, job);
  }
  static void Forget(HttpClient& client, Job* job) {
    std::erase_if(client.incoming_, [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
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
  for (auto& job : incoming_) {
    Finish(*job, 0, "cancelled");
    // The job frees itself when the browser's answer comes.
    Job* orphan = job.release();
    orphan->client = nullptr;
  }
  incoming_.clear();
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
  raw->starting = true;
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
  raw->starting = false;
  if (raw->ended) {
    Job::Forget(*this, raw);
  } else if (!fetch) {
    Finish(*raw, 0, "the browser refused the request");
    Job::Forget(*this, raw);
  } else {
    raw->fetch = fetch;
  }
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
