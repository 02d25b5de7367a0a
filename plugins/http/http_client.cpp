/*
 * Sends multipart forms as HTTP POSTs on one worker thread and hands the caller a shared request
 * that is filled in later. PostForm checks the URL, encodes the form and queues a Job under
 * mutex_; Run takes the queue, drives the transfers through one libcurl multi handle and passes
 * ended ones to Finish. Finish stores the answer and posts the callback to the main-thread queue,
 * so early failures arrive the same way as network results. Destroying the client cancels what is
 * still queued or running.
 */
#include "plugins/http/http_client.h"
#include "plugins/http/usable_url.h"

#include "plugins/http/curl_on_demand.h"

#include <algorithm>
#include <cassert>
#include <mutex>

#include "engine/core/main_thread.h"

namespace rp::http {

namespace {

constexpr size_t kMaxResponseBytes = 4 * 1024 * 1024;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs on the worker inside curl_multi_perform. With 4,194,000 bytes held and 16,384 arriving, 304
// are appended to reach 4,194,304, and later chunks add nothing.
size_t CollectResponse(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  size_t bytes = size * count;
  // Past the limit an answer is read and dropped: memory stays bounded, and the exchange still
  // ends with the server's status rather than as a failure of ours.
  if (out->size() < kMaxResponseBytes) out->append(data, std::min(bytes, kMaxResponseBytes - out->size()));
  // Reports the full chunk even when part was dropped; libcurl takes a smaller count as a write
  // error and aborts the transfer.
  return bytes;
}

}  // namespace

// One exchange, owned by unique_ptr from PostForm through incoming_ to Run's list. libcurl keeps
// raw pointers into it, so it must stay at one address until its easy handle is cleaned up.
struct HttpClient::Job {
  std::shared_ptr<HttpRequest> request;
  Completion onComplete;
  std::string body;
  std::string contentTypeHeader;
  HttpOptions options;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string response;
};

// The release store comes last, so a thread that sees done_ through an acquire load also sees
// these fields and the response_ that Finish stored before.
void HttpRequest::Complete(long status, std::string error) {
  status_ = status;
  error_ = std::move(error);
  done_.store(true, std::memory_order_release);
}

HttpClient::HttpClient() {
  // Without libcurl the client still stands; every request then ends with the reason.
  if (!curl_on_demand::Library()) return;
  GlobalInit();
  multi_ = curl_multi_init();
  if (multi_) worker_ = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (!multi_) return;
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  // The worker cancels its jobs before it returns; the multi handle may be freed only after that.
  worker_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<HttpRequest> HttpClient::PostForm(const std::string& url, const MultipartForm& form,
                                                  HttpOptions options, Completion onComplete) {
  auto job = std::make_unique<Job>();
  job->request = std::make_shared<HttpRequest>(url);
  job->onComplete = std::move(onComplete);
  job->options = options;
  auto request = job->request;
  if (!UsableUrl(url)) {
    Finish(*job, 0, "unusable URL: only http and https without spaces or control characters");
    return request;
  }
  if (!multi_) {
    std::string why = "could not start libcurl";
    curl_on_demand::Library(&why);
    Finish(*job, 0, "no HTTP client: " + why);
    return request;
  }
  // The body is the only copy of the form's data the request keeps: libcurl sends from it as is.
  auto encoded = form.Encode();
  if (!encoded.ok()) {
    Finish(*job, 0, encoded.error());
    return request;
  }
  job->body = std::move(encoded.value().body);
  job->contentTypeHeader = "Content-Type: " + encoded.value().contentType;
  {
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the push: a job queued after the worker's last swap would
    // never finish.
    if (stopping_) {
      Finish(*job, 0, "cancelled");
      return request;
    }
    incoming_.push_back(std::move(job));
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  return request;
}

// The posted callback holds its own reference to the request, so the Job may be gone when it runs.
void HttpClient::Finish(Job& job, long status, std::string error) {
  job.request->response_ = std::move(job.response);
  job.request->Complete(status, std::move(error));
  if (job.onComplete)
    MainThread().Post([request = job.request, done = std::move(job.onComplete)] { done(*request); });
}

void HttpClient::Run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Job>> running;
  // Detaches the handle before freeing it, and frees the header list last because libcurl does not
  // copy it.
  auto release = [&](Job& job) {
    curl_multi_remove_handle(multi, job.easy);
    curl_easy_cleanup(job.easy);
    curl_slist_free_all(job.headers);
    job.easy = nullptr;
    job.headers = nullptr;
  };
  for (;;) {
    std::vector<std::unique_ptr<Job>> fresh;
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      fresh.swap(incoming_);
      stop = stopping_;
    }
    if (stop) {
      for (auto& job : fresh) Finish(*job, 0, "cancelled");
      for (auto& job : running) {
        release(*job);
        Finish(*job, 0, "cancelled");
      }
      return;
    }
    for (auto& job : fresh) {
      CURL* easy = curl_easy_init();
      if (!easy) {
        Finish(*job, 0, "could not create a transfer");
        continue;
      }
      job->easy = easy;
      job->headers = curl_slist_append(nullptr, job->contentTypeHeader.c_str());
      // No "Expect: 100-continue" round trip: the body goes straight after the headers.
      job->headers = curl_slist_append(job->headers, "Expect:");
      curl_easy_setopt(easy, CURLOPT_URL, job->request->Url().c_str());
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
      // A redirect ends the exchange: a 302 is reported as status 302 with no error.
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // A known size makes libcurl send Content-Length instead of chunks.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job->body.data());
      // A multipart body can contain zero bytes, which would cut the length short if libcurl
      // measured it as a string.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job->body.size()));
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job->options.connectTimeout.count()));
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(job->options.totalTimeout.count()));
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CollectResponse);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job->response);
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorBuffer);
      curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
      curl_multi_add_handle(multi, easy);
      running.push_back(std::move(job));
    }

    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Job* job = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
      // Result and status are copied out before release, because removing the handle invalidates
      // msg.
      CURLcode code = msg->data.result;
      long status = 0;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
      std::string error;
      // A 404 completes with status 404 and empty error text, while a time-out after the headers
      // can carry both a status and an error.
      if (code != CURLE_OK) {
        error = curl_easy_strerror(code);
        if (job->errorBuffer[0] != '\0') error += std::string(": ") + job->errorBuffer;
      }
      release(*job);
      Finish(*job, status, std::move(error));
      std::erase_if(running, [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
    }
    // Wakes for socket activity, a new request or the stop; the bound keeps time-outs moving.
    curl_multi_poll(multi, nullptr, 0, 200, nullptr);
  }
}

}  // namespace rp::http
