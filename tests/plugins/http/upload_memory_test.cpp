// What an upload costs in memory: every allocation made through operator new is counted here
// (this program replaces it), and the bytes held at the peak, from opening the file to the
// server's answer, must be about one copy of the file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <thread>

#include "plugins/http/http_client.h"
#include "tests/plugins/http/form_server.h"
#include "tests/support/temp_dir.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

// Each block carries its size and whether it was made while counting, so blocks made before the
// count began are not taken off it when they go.
struct alignas(std::max_align_t) Header {
  size_t size;
  bool counted;
};

void* Allocate(size_t size) {
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (!header) return nullptr;
  header->size = size;
  header->counted = counting.load(std::memory_order_relaxed);
  if (header->counted) {
    long long now = held.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long was = peak.load();
    while (now > was && !peak.compare_exchange_weak(was, now)) {
    }
  }
  return header + 1;
}

void Release(void* p) {
  if (!p) return;
  Header* header = static_cast<Header*>(p) - 1;
  if (header->counted) held.fetch_sub(static_cast<long long>(header->size));
  std::free(header);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace rp::http {
namespace {

// A server on 127.0.0.1 that takes one request, keeps none of it (its buffers are on its stack,
// so it adds nothing to the count) and answers 200.
class DiscardServer {
 public:
  DiscardServer() : thread_([this] { Serve(); }) {}
  ~DiscardServer() {
    ::shutdown(listener_.fd, SHUT_RDWR);
    thread_.join();
  }
  std::string Url() const { return listener_.Url(); }
  // The body's length as the request announced it, and the body bytes that came.
  long long Announced() const { return announced_; }
  long long Received() const { return received_; }

 private:
  void Serve() {
    int fd = ::accept(listener_.fd, nullptr, nullptr);
    if (fd < 0) return;
    char buffer[65536];
    size_t used = 0;
    const char* end = nullptr;
    while (!end && used < sizeof buffer - 1) {
      ssize_t n = ::recv(fd, buffer + used, sizeof buffer - 1 - used, 0);
      if (n <= 0) break;
      used += static_cast<size_t>(n);
      buffer[used] = '\0';
      end = std::strstr(buffer, "\r\n\r\n");
    }
    if (end) {
      const char* length = strcasestr(buffer, "\r\nContent-Length:");
      long long announced = length ? std::atoll(length + 17) : 0;
      long long got = static_cast<long long>(used - static_cast<size_t>(end + 4 - buffer));
      while (got < announced) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got += n;
      }
      announced_ = announced;
      received_ = got;
      static constexpr char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      ::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    }
    ::close(fd);
  }

  // Made before the thread that accepts on it, and closed after that thread has ended.
  testing::RawSocket listener_{true};
  std::thread thread_;
  std::atomic<long long> announced_{0};
  std::atomic<long long> received_{0};
};

TEST(UploadMemory, AFileIsHeldOnceWhileItIsEncodedAndSent) {
  constexpr long long kFileBytes = 4 << 20;
  rp::testing::TempDir dir;
  {
    std::ofstream out(dir / "data7.dat", std::ios::binary);
    for (long long i = 0; i < kFileBytes; ++i) out.put(static_cast<char>(i * 31));
  }
  DiscardServer server;
  HttpClient client;

  std::shared_ptr<HttpRequest> request;
  counting = true;
  {
    auto file = RegularFile::Open(dir / "data7.dat");
    ASSERT_TRUE(file.ok()) << file.error();
    MultipartForm form;
    ASSERT_TRUE(form.AddFile("media", std::move(file.value()), "data7.dat", "application/octet-stream"));
    form.AddText("media_name", "data7");
    request = client.PostForm(server.Url(), form);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!request->Done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  counting = false;

  ASSERT_TRUE(request->Done());
  EXPECT_TRUE(request->Succeeded()) << request->Error() << " " << request->Status();
  EXPECT_GT(server.Announced(), kFileBytes);
  EXPECT_EQ(server.Received(), server.Announced());
  // At least the body was counted, and well under a second copy of the file beside it.
  EXPECT_GE(peak.load(), kFileBytes);
  EXPECT_LT(peak.load(), kFileBytes + kFileBytes / 4);
}

}  // namespace
}  // namespace rp::http
