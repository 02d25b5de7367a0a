/*
 * Runs form uploads over real loopback sockets and checks the multipart encoder on its own. The
 * client tests build a MultipartForm, pass it to PostForm and poll the returned request until it
 * is done; only then do they read its status, error and body. Where a FormServer takes part, its
 * record of uploads is compared with what was sent. It is declared before the client, so the
 * client is destroyed first, while the server still runs. A completion callback is a separate
 * step: it runs when the test drains the main-thread queue.
 */
#include "plugins/http/http_client.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "tests/plugins/http/form_server.h"
#include "tests/support/temp_dir.h"

namespace rp::http {
namespace {

using testing::FormServer;
using testing::RawSocket;

// Bounded wait: a hang fails here instead of stalling the suite.
bool WaitDone(const HttpRequest& request, std::chrono::seconds bound = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (!request.Done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Asked once more instead of reporting how the loop ended, so a request that finishes right at
  // the deadline still counts as done.
  return request.Done();
}

// Copies the characters without a terminator: "AB" gives two bytes. A literal passed here ends at
// its first zero byte.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(HttpClient, UploadArrivesWithItsFieldsAndAFixedLength) {
  FormServer server;
  HttpClient client;
  // Every byte value, so nothing is lost to text handling on the way.
  std::vector<std::uint8_t> payload;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never reach 256.
  for (int i = 0; i < 256; ++i) payload.push_back(static_cast<std::uint8_t>(i));
  // Ends the 260 bytes with what looks like the start of a boundary line, so a parser that matched
  // too early would cut the file short.
  payload.insert(payload.end(), {'\r', '\n', '-', '-'});
  // Sent as the level bridge sends it: from the file on disk, read into the body.
  rp::testing::TempDir dir;
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before it is opened below. Binary mode keeps line ends untouched.
  std::ofstream(dir / "data3.dat", std::ios::binary).write(reinterpret_cast<const char*>(payload.data()),
                                                           static_cast<std::streamsize>(payload.size()));
  auto opened = RegularFile::Open(dir / "data3.dat");
  ASSERT_TRUE(opened.ok()) << opened.error();
  MultipartForm form;
  ASSERT_TRUE(form.AddFile("media", std::move(opened.value()), "data3.dat", "application/octet-stream"));
  form.AddText("media_name", "data3");

  auto request = client.PostForm(server.Url(), form);
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->Status(), 200);
  EXPECT_TRUE(request->Succeeded());
  EXPECT_EQ(request->ResponseBody(), "ok");

  auto uploads = server.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  const auto& up = uploads[0];
  // The body must go out with a known length, not in chunks.
  EXPECT_EQ(up.headers.count("Transfer-Encoding"), 0u);
  ASSERT_EQ(up.headers.count("Content-Length"), 1u);
  // Boundaries all have one length, so any encoding of the form has the sent size.
  EXPECT_EQ(std::stoul(up.headers.find("Content-Length")->second), form.Encode().value().body.size());
  ASSERT_EQ(up.parts.size(), 2u);
  // The server copies its parts out of httplib's map, which is ordered by field name, so they are
  // picked by name and not by the order of sending.
  const auto& file = up.parts[0].name == "media" ? up.parts[0] : up.parts[1];
  const auto& text = up.parts[0].name == "media" ? up.parts[1] : up.parts[0];
  EXPECT_EQ(file.name, "media");
  EXPECT_EQ(file.filename, "data3.dat");
  EXPECT_EQ(file.content_type, "application/octet-stream");
  // Built from iterators because the payload starts with a zero byte, where a C string would end.
  EXPECT_EQ(file.content, std::string(payload.begin(), payload.end()));
  EXPECT_EQ(text.name, "media_name");
  EXPECT_EQ(text.filename, "");
  EXPECT_EQ(text.content, "data3");
}

TEST(HttpClient, SideBySideUploadsAllArrive) {
  FormServer server;
  HttpClient client;
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (int i = 0; i < 6; ++i) {
    // The form dies at the end of each pass, perhaps with its request still running, so the
    // request must not depend on it after PostForm returns.
    MultipartForm form;
    form.AddText("media_name", "edit" + std::to_string(i));
    requests.push_back(client.PostForm(server.Url(), form));
  }
  for (auto& r : requests) {
    ASSERT_TRUE(WaitDone(*r));
    EXPECT_TRUE(r->Succeeded()) << r->Error();
  }
  std::vector<std::string> names;
  for (auto& up : server.Uploads()) names.push_back(up.parts.at(0).content);
  // Arrival order is not fixed. Once sorted, the exact comparison also catches a lost or doubled
  // upload.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"edit0", "edit1", "edit2", "edit3", "edit4", "edit5"}));
}

TEST(HttpClient, CompletionIsPostedToTheMainThread) {
  SetMainThreadId(std::this_thread::get_id());
  FormServer server;
  HttpClient client;
  MultipartForm form;
  form.AddText("media_name", "data1");
  // Plain variables are enough because the callback is meant to run on this thread, inside Drain.
  int calls = 0;
  bool onMain = false;
  long status = 0;
  auto request = client.PostForm(server.Url(), form, {}, [&](const HttpRequest& done) {
    ++calls;
    onMain = IsMainThread();
    status = done.Status();
  });
  ASSERT_TRUE(WaitDone(*request));
  // Done may be seen before the callback has been queued, so the queue is drained repeatedly until
  // it has run.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
    MainThread().Drain();
    std::this_thread::yield();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(status, 200);
}

// Failures end the request with an error, inside the time-outs, and write nothing to the log.
TEST(HttpClient, FailuresCompleteWithAnError) {
  CaptureSink capture;
  HttpClient client;
  MultipartForm form;
  form.AddText("media_name", "data3");
  // Half a second for each limit, so the silent server's case ends by time-out long before
  // WaitDone gives up at 20 seconds.
  HttpOptions quick{std::chrono::milliseconds(500), std::chrono::milliseconds(500)};

  // Binding obtains a free port number; closing the socket then leaves a port with no listener.
  RawSocket closed(false);
  std::string closedUrl = closed.Url();
  ::close(closed.fd);
  // Keeps the destructor from closing the same number again, which the next socket opened may by
  // then have been given.
  closed.fd = -1;
  // The system completes connections for a listening socket by itself, so here the connect
  // succeeds and it is the answer that never comes.
  RawSocket silent(true);

  struct Case {
    const char* what;
    std::string url;
  };
  for (const Case& c : {Case{"nothing listens", closedUrl}, Case{"server never answers", silent.Url()},
                        Case{"not http", "file:///etc/passwd"}, Case{"line break in URL", "http://127.0.0.1/\r\nX: 1"}}) {
    SCOPED_TRACE(c.what);
    auto request = client.PostForm(c.url, form, quick);
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error(), "");
    EXPECT_EQ(request->Status(), 0);
  }
  EXPECT_TRUE(capture.Lines().empty());
}

// Names are data: whatever they hold, the server sees the same two parts and no new header.
TEST(HttpClient, NamesCannotInjectHeadersOrParts) {
  FormServer server;
  HttpClient client;
  // Written raw, this would close the quoted name, add a second filename and a header, end the
  // header block and begin a boundary line.
  const std::string evil = "x\"; filename=\"other.dat\"\r\nX-Injected: 1\r\n\r\nbody\r\n--";
  MultipartForm form;
  ASSERT_TRUE(form.AddFile(evil, Bytes("file bytes"), evil + ".dat", "application/octet-stream"));
  form.AddText(evil, "text value\r\n--not a boundary\r\n");
  // A content type holding a line break is refused, not escaped, and the refused part leaves the
  // form at two fields.
  EXPECT_FALSE(form.AddFile("media", Bytes("x"), "a.dat", "text/plain\r\nX-Injected: 1"));
  EXPECT_EQ(form.FieldCount(), 2u);

  auto request = client.PostForm(server.Url(), form);
  ASSERT_TRUE(WaitDone(*request));
  ASSERT_TRUE(request->Succeeded()) << request->Error();
  auto uploads = server.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].headers.count("X-Injected"), 0u);
  ASSERT_EQ(uploads[0].parts.size(), 2u);
  // Only the quote, CR and LF are replaced, by %22, %0D and %0A; spaces and semicolons stay. The
  // server's parser hands the names back still escaped.
  const std::string escaped = "x%22; filename=%22other.dat%22%0D%0AX-Injected: 1%0D%0A%0D%0Abody%0D%0A--";
  for (const auto& part : uploads[0].parts) {
    EXPECT_EQ(part.name, escaped);
    if (!part.filename.empty()) {
      EXPECT_EQ(part.filename, escaped + ".dat");
      EXPECT_EQ(part.content_type, "application/octet-stream");
      EXPECT_EQ(part.content, "file bytes");
    } else {
      EXPECT_EQ(part.content, "text value\r\n--not a boundary\r\n");
    }
  }
}

TEST(MultipartForm, EncodesPartsInOrderWithCrlf) {
  rp::testing::TempDir dir;
  std::ofstream(dir / "data3.dat") << "CD";
  auto file = RegularFile::Open(dir / "data3.dat");
  ASSERT_TRUE(file.ok()) << file.error();
  MultipartForm form;
  ASSERT_TRUE(form.AddFile("media", Bytes("AB"), "edit3.dat", "application/octet-stream"));
  ASSERT_TRUE(form.AddFile("media", std::move(file.value()), "data3.dat", "application/octet-stream"));
  form.AddText("media_name", "edit3");
  // Two files under one name both stay, in the order added. A text field has no Content-Type line,
  // and the last boundary has two more dashes.
  const std::string expected =
      "--BND\r\nContent-Disposition: form-data; name=\"media\"; filename=\"edit3.dat\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\nAB\r\n"
      "--BND\r\nContent-Disposition: form-data; name=\"media\"; filename=\"data3.dat\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\nCD\r\n"
      "--BND\r\nContent-Disposition: form-data; name=\"media_name\"\r\n\r\nedit3\r\n"
      "--BND--\r\n";
  auto fixed = form.EncodeWith("BND");
  ASSERT_TRUE(fixed.ok()) << fixed.error();
  EXPECT_EQ(fixed.value(), expected);
  // The file is read afresh by every encoding.
  auto encoded = form.Encode();
  ASSERT_TRUE(encoded.ok()) << encoded.error();
  EXPECT_EQ(encoded.value().contentType, "multipart/form-data; boundary=" + encoded.value().boundary);
  // Repeating the encoding with the same boundary must give the same body; a read that went on
  // from where the last one stopped would lose "CD".
  EXPECT_EQ(encoded.value().body, form.EncodeWith(encoded.value().boundary).value());
}

// A file that outgrows its limit between the open and the send is an error of the request, with
// nothing sent, never a partial body.
TEST(HttpClient, AFileThatGrowsPastItsLimitIsNotSent) {
  FormServer server;
  HttpClient client;
  rp::testing::TempDir dir;
  std::ofstream(dir / "data5.dat") << "0123456789";
  // The 10 bytes pass the limit of 16 here. The append below makes them 20, which AddFile still
  // accepts, so the failure has to surface through the request.
  auto file = RegularFile::Open(dir / "data5.dat", 16);
  ASSERT_TRUE(file.ok()) << file.error();
  std::ofstream(dir / "data5.dat", std::ios::app) << "0123456789";
  MultipartForm form;
  ASSERT_TRUE(form.AddFile("media", std::move(file.value()), "data5.dat", "application/octet-stream"));
  auto request = client.PostForm(server.Url(), form);
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_FALSE(request->Succeeded());
  EXPECT_NE(request->Error().find("is larger than the limit of 16 bytes"), std::string::npos) << request->Error();
  EXPECT_TRUE(server.Uploads().empty());
}

}  // namespace
}  // namespace rp::http
