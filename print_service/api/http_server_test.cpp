// The server as a browser sees it, over a loopback socket, byte for byte.
#include "print_service/api/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "standin/control.h"
#include "support/raw_http.h"

namespace {

using test_support::RawConnection;
using test_support::RawExchange;

const std::string kCors =
    "Access-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, Accept\r\n"
    "Access-Control-Allow-Methods: GET, OPTIONS, POST, HEAD\r\n"
    "Access-Control-Allow-Origin: *\r\n";
const std::string kPreflightAnswer =
    "HTTP/1.1 204 No Content\r\n" + kCors + "Connection: close\r\nContent-Length: 0\r\n\r\n";
// The error page; on the API paths it carries the CORS headers, so that a
// page can read the status.
std::string ErrorAnswer(int status, const char* reason, bool apiPath = false) {
  std::string page = "<p>Error Status: <span style='color:red;'>" + std::to_string(status) +
                     "</span></p>";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + (apiPath ? kCors : "") +
         "Connection: close\r\nContent-Length: " + std::to_string(page.size()) +
         "\r\nContent-Type: text/html\r\n\r\n" + page;
}
const std::string kRedirectAnswer =
    "HTTP/1.1 302 Found\r\nConnection: close\r\nContent-Length: 0\r\nLocation: /hi\r\n\r\n";

std::string Request(const std::string& method, const std::string& target,
                    const std::string& extra_headers = "", const std::string& body = "") {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                  extra_headers;
  if (!body.empty()) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

// A gate that test routes wait at, so a request can be held in progress.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int waiting = 0;
  bool open = false;

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
  }
  bool WaitForWaiting(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return waiting >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    orvi::SetUpServer(server_);
    // A route of the test's own on the same server object.
    server_.Get("/test/held", [this](const httplib::Request&, httplib::Response& res) {
      gate_.Wait();
      res.set_content("done", "text/plain");
    });
    server_.Get("/test/throws", [](const httplib::Request&, httplib::Response&) {
      throw std::runtime_error("internal detail");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    listener_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    gate_.Open();
    server_.stop();
    listener_.join();
  }

  std::string Exchange(const std::string& request) { return RawExchange(port_, request); }

  httplib::Server server_;
  Gate gate_;
  int port_ = 0;
  std::thread listener_;
};

struct RouteCase {
  const char* what;
  std::string request;
  std::string answer;
};

TEST_F(HttpServerTest, RoutesAnswerExactly) {
  const std::string not_found = ErrorAnswer(404, "Not Found");
  const std::string api_not_found = ErrorAnswer(404, "Not Found", true);
  const RouteCase cases[] = {
      {"preflight GetPrinters", Request("OPTIONS", "/ovapi/GetPrinters"), kPreflightAnswer},
      {"preflight PrintImage", Request("OPTIONS", "/ovapi/PrintImage"), kPreflightAnswer},
      {"preflight GetPrinterResolution", Request("OPTIONS", "/ovapi/GetPrinterResolution"),
       kPreflightAnswer},
      {"preflight GetPrinterCapabilities", Request("OPTIONS", "/ovapi/GetPrinterCapabilities"), kPreflightAnswer},
      {"preflight with a real browser's headers",
       Request("OPTIONS", "/ovapi/PrintImage",
               "Origin: http://localhost:8080\r\nAccess-Control-Request-Method: POST\r\n"
               "Access-Control-Request-Headers: content-type\r\n"),
       kPreflightAnswer},
      {"query string ignored by routing", Request("OPTIONS", "/ovapi/GetPrinters?onlyLocal=1&x=%20"),
       kPreflightAnswer},
      {"path matched after percent-decoding", Request("OPTIONS", "/ovapi/Get%50rinters"),
       kPreflightAnswer},
      {"preflight elsewhere", Request("OPTIONS", "/ovapi/Other"), not_found},
      {"preflight on /", Request("OPTIONS", "/"), not_found},
      {"preflight lower case", Request("OPTIONS", "/ovapi/getprinters"), not_found},
      {"preflight upper case prefix", Request("OPTIONS", "/OVAPI/GetPrinters"), not_found},
      {"preflight trailing slash", Request("OPTIONS", "/ovapi/GetPrinters/"), not_found},
      {"root redirects", Request("GET", "/"), kRedirectAnswer},
      {"root with a query redirects", Request("GET", "/?from=page"), kRedirectAnswer},
      {"the redirect target has no route", Request("GET", "/hi"), not_found},
      {"GET on an API path", Request("GET", "/ovapi/GetPrinters"), api_not_found},
      {"PUT on an API path", Request("PUT", "/ovapi/PrintImage", "", "x"), api_not_found},
      {"DELETE on an API path", Request("DELETE", "/ovapi/GetPrinterResolution"), api_not_found},
      {"POST with a trailing slash", Request("POST", "/ovapi/GetPrinters/", "", "{}"), not_found},
      {"POST in another case", Request("POST", "/ovapi/getPrinters", "", "{}"), not_found},
      {"POST elsewhere", Request("POST", "/", "", "{}"), not_found},
  };
  for (const RouteCase& c : cases) {
    EXPECT_EQ(Exchange(c.request), c.answer) << c.what;
  }
}

TEST_F(HttpServerTest, UnknownMethodGetsTheErrorPage) {
  RawConnection conn(port_);
  ASSERT_TRUE(conn.connected());
  conn.Send(Request("BREW", "/ovapi/GetPrinters"));
  // The request line is refused before its headers are read: what follows
  // it cannot be read as a next request, so the connection ends.
  EXPECT_EQ(conn.ReadResponse(),
            "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 56\r\n"
            "Content-Type: text/html\r\n\r\n"
            "<p>Error Status: <span style='color:red;'>400</span></p>");
}

TEST_F(HttpServerTest, AnExceptionIsA500WithoutItsText) {
  testing::internal::CaptureStdout();
  const std::string answer = Exchange(Request("GET", "/test/throws"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Request /test/throws failed: internal detail\n");
  EXPECT_EQ(answer, ErrorAnswer(500, "Internal Server Error"));
}

TEST_F(HttpServerTest, HeadOfRootIsRoutedAsGet) {
  EXPECT_EQ(Exchange(Request("HEAD", "/")),
            "HTTP/1.1 302 Found\r\nAccept-Ranges: bytes\r\nConnection: close\r\n"
            "Content-Length: 0\r\nLocation: /hi\r\n\r\n");
}

TEST_F(HttpServerTest, PostRoutesAnswerWithJsonEnvelopes) {
  for (const char* path : {"/ovapi/GetPrinters", "/ovapi/GetPrinterResolution", "/ovapi/PrintImage"}) {
    auto r = test_support::ParseRaw(
        Exchange(Request("POST", std::string(path) + "?printName=none", "Content-Type: text/plain\r\n",
                         "data:image/png;base64,AAAA")));
    EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK") << path;
    EXPECT_EQ(r.headers, kCors + "Connection: close\r\nContent-Length: " +
                             std::to_string(r.body.size()) + "\r\nContent-Type: application/json\r\n")
        << path;
    EXPECT_EQ(r.body.rfind("{\n\t\"statusCode\":\t\"1000", 0), 0u) << path << "\n" << r.body;
  }
}

struct BodyCase {
  const char* what;
  const char* path;
  std::string contentType;
  size_t size;
  bool refused;
};

TEST_F(HttpServerTest, OnlyFormBodiesTheServerReadsAreLimited) {
  const BodyCase cases[] = {
      {"form at the limit", "/ovapi/GetPrinters", "application/x-www-form-urlencoded", 8192, false},
      {"form over the limit", "/ovapi/GetPrinters", "application/x-www-form-urlencoded", 8193, true},
      {"form with charset over the limit", "/ovapi/GetPrinterResolution",
       "application/x-www-form-urlencoded; charset=UTF-8", 8193, true},
      {"large JSON body", "/ovapi/GetPrinters", "application/json", 100000, false},
      // The print route reads its own body: a large image sent as a form
      // must still reach it.
      {"large form to the print route", "/ovapi/PrintImage", "application/x-www-form-urlencoded",
       100000, false},
  };
  for (const BodyCase& c : cases) {
    std::string body = "onlyLocal=" + std::string(c.size - 10, 'a');
    std::string raw = Exchange(Request("POST", c.path, "Content-Type: " + c.contentType + "\r\n", body));
    if (c.refused) {
      EXPECT_EQ(raw, ErrorAnswer(413, "Payload Too Large", true)) << c.what;
    } else {
      EXPECT_EQ(test_support::ParseRaw(raw).statusLine, "HTTP/1.1 200 OK") << c.what;
    }
  }
}

TEST_F(HttpServerTest, ChunkedFormBodyOverTheLimitIsRefused) {
  std::string chunk(9000, 'a');
  char size[16];
  std::snprintf(size, sizeof(size), "%zx", chunk.size());
  std::string request =
      "POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
      std::string(size) + "\r\n" + chunk + "\r\n0\r\n\r\n";
  EXPECT_EQ(Exchange(request), ErrorAnswer(413, "Payload Too Large", true));
}

// A declared body over the limit is refused before any of it is read; one
// sent in chunks, once the limit is passed. Either way nothing reaches the
// handler, the connection closes, and the server goes on serving.
TEST_F(HttpServerTest, BodiesOverTheLimitAreRefusedWithoutBeingRead) {
  testing::internal::CaptureStdout();
  RawConnection declared(port_);
  declared.Send("POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                std::to_string(orvi::kBodyLimit + 1) + "\r\n\r\nh,QUJD");
  const std::string declaredAnswer = declared.ReadResponse();
  const bool declaredClosed = declared.ClosedByServer(3000);

  const std::string chunk(1 << 20, 'A');
  char size[16];
  std::snprintf(size, sizeof(size), "%zx", chunk.size());
  RawConnection chunked(port_);
  chunked.Send("POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Transfer-Encoding: chunked\r\n\r\n2\r\nh,\r\n");
  for (size_t sent = 0; sent <= orvi::kBodyLimit && chunked.Send(std::string(size) + "\r\n" + chunk + "\r\n");)
    sent += chunk.size();
  const std::string chunkedAnswer = chunked.ReadResponse(10000);
  const std::string log = testing::internal::GetCapturedStdout();

  EXPECT_EQ(declaredAnswer, ErrorAnswer(413, "Payload Too Large", true));
  EXPECT_TRUE(declaredClosed);
  EXPECT_EQ(test_support::ParseRaw(chunkedAnswer).statusLine, "HTTP/1.1 413 Payload Too Large") << log;
  EXPECT_EQ(log.find("start print"), std::string::npos) << log;
  EXPECT_EQ(Exchange(Request("OPTIONS", "/ovapi/PrintImage")), kPreflightAnswer);
}

// Only requests for the loopback service are served (a page whose name
// re-resolves to 127.0.0.1 names its own host); a request without a Host
// header is, as HTTP/1.0 tools send it.
TEST_F(HttpServerTest, RequestsForAnotherHostAreRefused) {
  const std::string refusal =
      "HTTP/1.1 403 Forbidden\r\n" + kCors + "Connection: close\r\nContent-Length: 73\r\n"
      "Content-Type: text/plain\r\n\r\n"
      "Forbidden: this service answers requests for 127.0.0.1 or localhost only.";
  const struct {
    const char* what;
    std::string request;
    std::string answerStart;
  } cases[] = {
      {"foreign host", "POST /ovapi/GetPrinters HTTP/1.1\r\nHost: evil.example:6780\r\nConnection: close\r\n\r\n",
       refusal},
      {"foreign host, preflight",
       "OPTIONS /ovapi/PrintImage HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n", refusal},
      {"localhost in capitals", "OPTIONS /ovapi/PrintImage HTTP/1.1\r\nHost: LOCALHOST:6780\r\nConnection: close\r\n\r\n",
       kPreflightAnswer},
      {"no Host (HTTP/1.0)", "OPTIONS /ovapi/PrintImage HTTP/1.0\r\n\r\n", "HTTP/1.1 204 No Content\r\n"},
  };
  testing::internal::CaptureStdout();
  std::vector<std::string> answers;
  for (const auto& c : cases) answers.push_back(Exchange(c.request));
  const std::string log = testing::internal::GetCapturedStdout();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(answers[i].substr(0, cases[i].answerStart.size()), cases[i].answerStart) << cases[i].what;
  EXPECT_NE(log.find("Refused a request for another host: evil.example:6780\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("==="), std::string::npos) << "the list was made for a foreign host";

  // The refused request's body is never read as a request of its own.
  const std::string smuggled = Request("OPTIONS", "/ovapi/PrintImage");
  RawConnection conn(port_);
  conn.Send("POST /ovapi/GetPrinters HTTP/1.1\r\nHost: evil.example\r\nContent-Length: " +
            std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled);
  EXPECT_EQ(test_support::ParseRaw(conn.ReadResponse()).statusLine, "HTTP/1.1 403 Forbidden");
  EXPECT_TRUE(conn.ClosedByServer(3000));
}

// A request head over 100 lines or 64 KiB, or with a line longer than the
// library's limit, is refused with 431 without the rest being stored, and
// the server goes on serving.
TEST_F(HttpServerTest, OversizedRequestHeadsAreRefused) {
  const std::string head = "POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  const auto lines = [](size_t count, size_t length) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += "X-" + std::to_string(i) + ": " + std::string(length, 'a') + "\r\n";
    return out;
  };
  const struct {
    const char* what;
    std::string request;
    std::string statusLine;
  } cases[] = {
      {"100 lines", head + lines(97, 10) + "Content-Length: 0\r\n\r\n", "HTTP/1.1 200 OK"},
      {"101 lines", head + lines(98, 10) + "Content-Length: 0\r\n\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"101 lines without their CR", head + lines(98, 10) + "X: y\n\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"more than 64 KiB", head + lines(9, 8000) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"one line over 8 KiB", head + lines(1, 9000) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a flood of lines", head + lines(20000, 100) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a request line over 8 KiB", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       "HTTP/1.1 414 URI Too Long"},
  };
  testing::internal::CaptureStdout();
  std::vector<test_support::RawResponse> answers;
  for (const auto& c : cases) answers.push_back(test_support::ParseRaw(Exchange(c.request)));
  testing::internal::GetCapturedStdout();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(answers[i].statusLine, cases[i].statusLine) << cases[i].what;
    if (answers[i].statusLine.find("431") != std::string::npos) {
      EXPECT_EQ(answers[i].headers.rfind(kCors, 0), 0u) << cases[i].what << ": CORS headers on an API path";
    }
  }
  EXPECT_EQ(Exchange(Request("OPTIONS", "/ovapi/PrintImage")), kPreflightAnswer);
}

// A client that sends a byte now and then cannot keep a worker: the head
// must arrive whole within its time (1 s here, 10 s served), then the
// connection is closed. Meanwhile other requests are served.
TEST_F(HttpServerTest, TricklingClientsAreCutOffAtTheDeadline) {
  server_.set_request_head_timeout(1);
  std::vector<std::unique_ptr<RawConnection>> tricklers;
  for (int i = 0; i < 8; ++i) tricklers.push_back(std::make_unique<RawConnection>(port_));
  const std::string head = "POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const auto start = std::chrono::steady_clock::now();
  std::vector<bool> closed(tricklers.size(), false);
  for (size_t sent = 0; sent < head.size() && std::chrono::steady_clock::now() - start < std::chrono::seconds(4);
       ++sent) {
    for (size_t i = 0; i < tricklers.size(); ++i)
      if (!closed[i] && !tricklers[i]->Send(head.substr(sent, 1))) closed[i] = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  for (auto& t : tricklers) EXPECT_TRUE(t->ClosedByServer(1000)) << "a trickling client kept its worker";
  EXPECT_EQ(Exchange(Request("OPTIONS", "/ovapi/PrintImage")), kPreflightAnswer);
}

// Connections that send nothing wait outside the workers: with many of
// them open, a request on a new connection is answered at once.
TEST_F(HttpServerTest, IdleConnectionsDoNotHoldTheWorkers) {
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<RawConnection>(port_));  // twice the workers
  RawConnection page(port_);
  page.Send(Request("OPTIONS", "/ovapi/PrintImage"));
  EXPECT_EQ(page.ReadResponse(2000), kPreflightAnswer);
}

// A body must keep coming at the minimum rate after its grace time.
TEST_F(HttpServerTest, ABodyThatComesTooSlowlyIsCutOff) {
  server_.set_body_min_rate(1000, 1);
  RawConnection slow(port_);
  slow.Send("POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
            "Content-Length: 100000\r\n\r\n");
  std::string answer;
  for (int i = 0; i < 40 && answer.empty(); ++i) {
    slow.Send(std::string(10, 'a'));
    answer = slow.ReadResponse(100);
  }
  EXPECT_EQ(test_support::ParseRaw(answer).statusLine, "HTTP/1.1 400 Bad Request");
}

TEST_F(HttpServerTest, KeepAliveServesFiveRequestsThenCloses) {
  RawConnection conn(port_);
  ASSERT_TRUE(conn.connected());
  const std::string request = "OPTIONS /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(conn.Send(request)) << i;
    std::string expected = "HTTP/1.1 204 No Content\r\n" + kCors +
                           (i < 5 ? "Content-Length: 0\r\nKeep-Alive: timeout=5, max=5\r\n\r\n"
                                  : "Connection: close\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(conn.ReadResponse(), expected) << "request " << i;
  }
  conn.Send(request);
  EXPECT_TRUE(conn.ClosedByServer(2000)) << "a sixth request was served";
}

TEST_F(HttpServerTest, IdleConnectionIsClosedAfterFiveSeconds) {
  RawConnection conn(port_);
  ASSERT_TRUE(conn.connected());
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(conn.ClosedByServer(8000));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_LE(waited, std::chrono::milliseconds(7000));
}

TEST_F(HttpServerTest, AnotherRequestIsServedWhileOneIsInProgress) {
  auto held = std::async(std::launch::async, [this] { return Exchange(Request("GET", "/test/held")); });
  ASSERT_TRUE(gate_.WaitForWaiting(1));
  EXPECT_EQ(Exchange(Request("OPTIONS", "/ovapi/PrintImage")), kPreflightAnswer);
  gate_.Open();
  EXPECT_EQ(test_support::ParseRaw(held.get()).body, "done");
}

TEST_F(HttpServerTest, EightRequestsRunAtOnce) {
  std::vector<std::future<std::string>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::async(std::launch::async, [this] { return Exchange(Request("GET", "/test/held")); }));
  }
  EXPECT_TRUE(gate_.WaitForWaiting(8)) << "fewer than 8 worker threads";
  gate_.Open();
  for (auto& f : held) EXPECT_EQ(test_support::ParseRaw(f.get()).body, "done");
}

TEST(WorkerThreadCountTest, LargerOfEightAndHardwareThreadsLessOne) {
  const struct {
    unsigned hardware, workers;
  } cases[] = {{0, 8}, {1, 8}, {2, 8}, {8, 8}, {9, 8}, {10, 9}, {16, 15}, {64, 63}};
  for (const auto& c : cases) EXPECT_EQ(orvi::WorkerThreadCount(c.hardware), c.workers) << c.hardware;
}

}  // namespace
