#pragma once
// A real HTTP server on 127.0.0.1 for the upload tests: it keeps what every POST to "/level"
// carried, as the server's own multipart parser saw it.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
      res.status = status_.load();
      size_t bytes = bodyBytes_.load();
      res.set_content(bytes ? std::string(bytes, 'k') : std::string("ok"), "text/plain");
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
  // The status every later POST is answered with (200 until told).
  void AnswerWith(int status, size_t bodyBytes = 0) {
    status_ = status;
    bodyBytes_ = bodyBytes;
  }
  std::vector<Upload> Uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
  }

 private:
  httplib::Server server_;
  std::atomic<int> status_{200};
  std::atomic<size_t> bodyBytes_{0};
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Upload> uploads_;
};

// A socket on a free port of 127.0.0.1, closed when it goes: listening but never accepting, or
// only bound, so that nothing listens there.
struct RawSocket {
  int fd = -1;
  int port = 0;
  explicit RawSocket(bool listening) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    if (listening) ::listen(fd, 4);
  }
  ~RawSocket() {
    if (fd >= 0) ::close(fd);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/level"; }
};

}  // namespace rp::http::testing
