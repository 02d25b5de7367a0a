// The browser's form post under node, with a stand-in for the page's XMLHttpRequest that the test
// answers by hand: in any order the browser may report (failing a request at once, inside the
// call that starts it; answering after the client is gone; answering one request while another
// fails), every request completes once, with what the browser said, and no job outlives its use.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/main_thread.h"
#include "plugins/http/http_client.h"

// clang-format off
EM_JS(void, fake_xhr_install, (), {
  globalThis.fakeXhrs = [];
  globalThis.fakeXhrSendThrows = false;
  function FakeXhr() {
    this.readyState = 0;
    this.status = 0;
    this.statusText = "";
    this.response = null;
    this.headers = {};
    globalThis.fakeXhrs.push(this);
  }
  FakeXhr.prototype.open = function (method, url) { this.method = method; this.url = url; this.readyState = 1; };
  FakeXhr.prototype.setRequestHeader = function (name, value) { this.headers[name] = value; };
  FakeXhr.prototype.overrideMimeType = function () {};
  FakeXhr.prototype.send = function (data) {
    // As a browser that refuses a request on the spot.
    if (globalThis.fakeXhrSendThrows) throw new Error("refused at once");
    this.sent = data;
  };
  FakeXhr.prototype.finish = function (status, body, event) {
    this.readyState = 4;
    this.status = status;
    this.statusText = status ? "answered" : "";
    this.response = new TextEncoder().encode(body).buffer;
    if (this.onreadystatechange) this.onreadystatechange({});
    this[event]({});
  };
  globalThis.XMLHttpRequest = FakeXhr;
  // A callback the browser makes ends the program once nothing keeps it alive: main is running.
  runtimeKeepaliveCounter++;
});
EM_JS(void, fake_xhr_uninstall, (), { runtimeKeepaliveCounter--; });
EM_JS(int, fake_xhr_count, (), { return globalThis.fakeXhrs.length; });
EM_JS(void, fake_xhr_send_throws, (int on), { globalThis.fakeXhrSendThrows = !!on; });
// The request's answer: onload with `status` (any), or with status 0 a network failure (onerror).
EM_JS(void, fake_xhr_answer, (int i, int status, const char* body), {
  globalThis.fakeXhrs[i].finish(status, UTF8ToString(body), status ? "onload" : "onerror");
});
EM_JS(int, fake_xhr_sent_bytes, (int i), { var x = globalThis.fakeXhrs[i]; return x.sent ? x.sent.length : -1; });
EM_JS(int, fake_xhr_is_form_post, (int i), {
  var x = globalThis.fakeXhrs[i];
  return x.method === "POST" && (x.headers["Content-Type"] || "").startsWith("multipart/form-data; boundary=") ? 1 : 0;
});
// clang-format on

namespace rp::http {
namespace {

class HttpClientWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_xhr_install();
    form.AddText("media_name", "data3");
  }
  void TearDown() override {
    MainThread().Drain();
    fake_xhr_uninstall();
  }
  // Posts the form; the completion counts into `calls`.
  std::shared_ptr<HttpRequest> Post(HttpClient& client, int& calls) {
    return client.PostForm("http://127.0.0.1:9/level", form, {}, [&calls](const HttpRequest&) { ++calls; });
  }
  MultipartForm form;
};

TEST_F(HttpClientWebTest, TheBrowsersAnswerCompletesTheRequestOnce) {
  struct Case {
    int status;
    const char* body;
    bool succeeded;
    bool noAnswer;
  } cases[] = {{200, "ok", true, false}, {404, "not here", false, false}, {0, "", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    HttpClient client;
    int calls = 0;
    int xhr = fake_xhr_count();
    auto request = Post(client, calls);
    ASSERT_EQ(fake_xhr_count(), xhr + 1);
    EXPECT_EQ(fake_xhr_is_form_post(xhr), 1);
    EXPECT_EQ(fake_xhr_sent_bytes(xhr), static_cast<int>(form.Encode().value().body.size()));
    EXPECT_FALSE(request->Done());
    fake_xhr_answer(xhr, c.status, c.body);
    ASSERT_TRUE(request->Done());
    EXPECT_EQ(request->Status(), c.status);
    EXPECT_EQ(request->Succeeded(), c.succeeded);
    EXPECT_EQ(request->ResponseBody(), c.body);
    EXPECT_EQ(request->Error().rfind("no answer: ", 0) == 0, c.noAnswer) << request->Error();
    MainThread().Drain();
    EXPECT_EQ(calls, 1);
  }
}

// The browser fails the second request inside the call that starts it, while the first is
// still on its way: the second completes at once, and the first later as the browser answers.
TEST_F(HttpClientWebTest, ARequestTheBrowserRefusesAtOnceCompletesOnceAndLeavesTheOthersAlone) {
  HttpClient client;
  int firstCalls = 0, refusedCalls = 0;
  auto first = Post(client, firstCalls);
  fake_xhr_send_throws(1);
  auto refused = Post(client, refusedCalls);
  fake_xhr_send_throws(0);
  ASSERT_TRUE(refused->Done());
  EXPECT_EQ(refused->Status(), 0);
  EXPECT_FALSE(refused->Error().empty());
  EXPECT_FALSE(refused->Succeeded());
  EXPECT_FALSE(first->Done());
  fake_xhr_answer(0, 200, "ok");
  EXPECT_TRUE(first->Succeeded());
  MainThread().Drain();
  EXPECT_EQ(refusedCalls, 1);
  EXPECT_EQ(firstCalls, 1);
}

// A client that goes first cancels what is running; the browser's answer that still comes for it
// changes nothing and completes nothing twice.
TEST_F(HttpClientWebTest, AnAnswerAfterTheClientIsGoneChangesNothing) {
  int calls = 0;
  std::shared_ptr<HttpRequest> request;
  {
    HttpClient client;
    request = Post(client, calls);
  }
  ASSERT_TRUE(request->Done());
  EXPECT_EQ(request->Error(), "cancelled");
  fake_xhr_answer(0, 200, "too late");
  EXPECT_EQ(request->Error(), "cancelled");
  EXPECT_EQ(request->Status(), 0);
  EXPECT_EQ(request->ResponseBody(), "");
  MainThread().Drain();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace rp::http
