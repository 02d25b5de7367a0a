#pragma once
// A real HTTP server on 127.0.0.1 for the upload tests: it keeps what every POST to "/level"
// carried, as the server's own multipart parser saw it.
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rp::http::testing {

class FormServer {
 public:
  struct Upload {
    httplib::Headers headers;
    std::vector<httplib::MultipartFormData> parts;
  };

  FormServer() {
    // One worker: the library is not built for the thread sanitizer, which takes its workers'
    // shared buffers for races when uploads arrive side by side.
    server_.new_task_queue = [] { return new httplib::ThreadPool(1); };
    // One request per connection, so no client's idle connection holds that worker.
    server_.set_keep_alive_max_count(1);
    server_.Post("/level", [this](const httplib::Request& req, httplib::Response& res) {
      Upload upload{req.headers, {}};
      for (const auto& [name, part] : req.files) upload.parts.push_back(part);
      {
        std::lock_guard lock(mutex_);
        uploads_.push_back(std::move(upload));
      }
      res.set_content("ok", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FormServer() {
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path = "/level") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<Upload> Uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Upload> uploads_;
};

}  // namespace rp::http::testing
