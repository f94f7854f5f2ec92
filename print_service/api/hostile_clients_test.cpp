// What clients that hold on to the service, or frame their requests in
// ways a careless server misreads, can do to everyone else: the whole
// server over loopback sockets, byte for byte.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "print_service/api/http_server.h"
#include "standin/control.h"
#include "standin/control_spooler.h"
#include "support/images.h"
#include "support/raw_http.h"

namespace {

using std::chrono::milliseconds;
using test_support::ParseRaw;
using test_support::RawConnection;

const std::string kHost = "Host: 127.0.0.1\r\n";
const std::string kList = "POST /ovapi/GetPrinters HTTP/1.1\r\n" + kHost + "Content-Length: 0\r\n\r\n";
const std::string kPreflight = "OPTIONS /ovapi/GetPrinters HTTP/1.1\r\n" + kHost + "\r\n";

// A figure of this process from /proc (its threads, its descriptors, one
// thread's wake-ups).
size_t CountEntries(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}
size_t Threads() { return CountEntries("/proc/self/task"); }
size_t Descriptors() { return CountEntries("/proc/self/fd"); }
long WakeUps(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// The status lines of the answers in `raw`, in order: each a head and a
// body of its Content-Length.
std::vector<std::string> StatusLines(std::string raw) {
  std::vector<std::string> lines;
  for (size_t end; (end = raw.find("\r\n\r\n")) != std::string::npos;) {
    const std::string head = raw.substr(0, end + 2);
    lines.push_back(head.substr(0, head.find("\r\n")));
    const size_t at = head.find("\r\nContent-Length: ");
    const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 18));
    raw.erase(0, std::min(raw.size(), end + 4 + length));
  }
  if (!raw.empty()) lines.push_back("(and " + std::to_string(raw.size()) + " bytes more)");
  return lines;
}

class HostileClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
    orvi::SetUpServer(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    listener_ = std::thread([this] {
      listenerTid_ = gettid();
      server_.listen_after_bind();
    });
    while (!server_.is_running() || listenerTid_ == 0) std::this_thread::yield();
  }
  void TearDown() override {
    server_.stop();
    listener_.join();
  }

  // The longest a page's GetPrinters on a fresh connection took, of `n`,
  // each checked to be the listing.
  milliseconds SlowestListing(int n) {
    milliseconds slowest{0};
    for (int i = 0; i < n; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const auto answer = ParseRaw(test_support::RawExchange(
          port_, "POST /ovapi/GetPrinters HTTP/1.1\r\n" + kHost + "Connection: close\r\nContent-Length: 0\r\n\r\n",
          10000));
      const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
      EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
      EXPECT_NE(answer.body.find("\"statusCode\":\t\"10001\""), std::string::npos) << answer.body;
      slowest = std::max(slowest, took);
    }
    return slowest;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
  std::atomic<pid_t> listenerTid_{0};
};

// 64 connections that hold on in each of the ways a client can (kept alive
// after an answer, a head half sent, a body sent at a trickle, nothing sent
// at all): a new client's listing is still answered within a second, no
// thread is added for them, and their descriptors go when they do. Bodies
// beyond the slots for long requests are refused with 503 and Retry-After.
TEST_F(HostileClientsTest, NoNumberOfLingeringConnectionsKeepsANewClientWaiting) {
  const size_t longSlots = orvi::LongRequestLimit(orvi::WorkerThreadCount(std::thread::hardware_concurrency()));
  const std::string bodyHead = "POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\n" + kHost +
                               "Content-Length: 1000000\r\n\r\nh,";
  const struct {
    const char* what;
    std::function<void(RawConnection&)> start;
    size_t refused;  // answered 503 and closed
  } attacks[] = {
      {"kept alive after an answer",
       [](RawConnection& c) {
         c.Send(kList);
         EXPECT_FALSE(c.ReadResponse().empty());
       },
       0},
      {"half a request head", [](RawConnection& c) { c.Send("POST /ovapi/GetPrinters HTTP/1.1\r\n" + kHost); }, 0},
      {"a body at a trickle", [&](RawConnection& c) { c.Send(bodyHead); }, 64 - longSlots},
      {"nothing sent", [](RawConnection&) {}, 0},
  };
  EXPECT_LT(SlowestListing(1), milliseconds(1000));  // every thread and socket of the server is there now
  const size_t threadsBefore = Threads();
  const size_t descriptorsBefore = Descriptors();
  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack.what);
    std::vector<std::unique_ptr<RawConnection>> attackers;
    for (int i = 0; i < 64; ++i) {
      attackers.push_back(std::make_unique<RawConnection>(port_));
      attack.start(*attackers.back());
    }
    EXPECT_LT(SlowestListing(10), milliseconds(1000));
    size_t refused = 0;
    for (auto& a : attackers) {
      const std::string answer = a->ReadResponse(attack.refused ? 200 : 0);
      if (answer.empty()) continue;
      EXPECT_EQ(ParseRaw(answer).statusLine, "HTTP/1.1 503 Service Unavailable");
      EXPECT_NE(answer.find("\r\nRetry-After: 1\r\n"), std::string::npos) << answer;
      EXPECT_TRUE(a->ClosedByServer(3000));
      ++refused;
    }
    EXPECT_EQ(refused, attack.refused);
    EXPECT_EQ(Threads(), threadsBefore) << "a thread per connection";
  }
  const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Descriptors() > descriptorsBefore && std::chrono::steady_clock::now() < settle)
    std::this_thread::sleep_for(milliseconds(50));
  EXPECT_LE(Descriptors(), descriptorsBefore);
}

struct FramingCase {
  const char* what;
  std::string request;
  std::vector<std::string> answers;  // status lines, in order
  bool closed;                       // the server closes the connection after them
};

std::string Chunked(const std::string& chunks) {
  return "POST /ovapi/GetPrinters HTTP/1.1\r\n" + kHost +
         "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}
std::string WithHeaders(const std::string& headers, const std::string& body = "") {
  return "POST /ovapi/GetPrinters HTTP/1.1\r\n" + kHost + headers + "\r\n" + body;
}

// A body is read only when its length is certain (RFC 9112): whatever else
// a request says of its length is refused and the connection closed, since
// what follows could be read as another request; every line of a chunked
// body is bounded; Connection: close is heard in any letter case.
TEST_F(HostileClientsTest, OnlyBodiesOfACertainLengthAreRead) {
  const std::string ok = "HTTP/1.1 200 OK";
  const std::string bad = "HTTP/1.1 400 Bad Request";
  const std::string preflight = "HTTP/1.1 204 No Content";
  const FramingCase cases[] = {
      {"two lengths", WithHeaders("Content-Length: 0\r\nContent-Length: 0\r\n"), {bad}, true},
      {"a length and chunks", WithHeaders("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"),
       {bad}, true},
      {"a length of 1e3", WithHeaders("Content-Length: 1e3\r\n", std::string(1000, 'a')), {bad}, true},
      {"a length of +5", WithHeaders("Content-Length: +5\r\n", "aaaaa"), {bad}, true},
      {"a coding before chunked", WithHeaders("Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n"),
       {"HTTP/1.1 501 Not Implemented"}, true},
      {"chunked not last", WithHeaders("Transfer-Encoding: chunked, gzip\r\n", "0\r\n\r\n"), {bad}, true},
      {"chunks in HTTP/1.0", "POST /ovapi/GetPrinters HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", {bad},
       true},
      {"a chunk extension of 8 KiB", Chunked("b;" + std::string(8192, 'x') + "\r\nonlyLocal=1\r\n0\r\n\r\n"), {bad},
       true},
      {"a chunk size that is not hex", Chunked("zz\r\nonlyLocal=1\r\n0\r\n\r\n"), {bad}, true},
      {"a chunk longer than its size", Chunked("3\r\nonlyLocal=1\r\n0\r\n\r\n"), {bad}, true},
      {"trailers", Chunked("b;ext=1\r\nonlyLocal=1\r\n0\r\nX-Sum: 1\r\n\r\n") + kList, {ok, ok}, false},
      {"8 KiB of trailers", Chunked("0\r\n" + std::string(8192, 'x') + ": 1\r\n\r\n"), {bad}, true},
      // The bytes after a request without a length are the next request.
      {"no length: no body", "POST /ovapi/GetPrinters HTTP/1.1\r\n" + kHost + "\r\n" + kPreflight, {ok, preflight},
       false},
      {"a body on a GET is not read as a request",
       "GET / HTTP/1.1\r\n" + kHost + "Content-Length: " + std::to_string(kPreflight.size()) + "\r\n\r\n" +
           kPreflight,
       {"HTTP/1.1 302 Found"}, true},
      {"Connection: Close", "OPTIONS /ovapi/GetPrinters HTTP/1.1\r\n" + kHost + "Connection: Close\r\n\r\n",
       {preflight}, true},
      {"Connection: keep-alive, CLOSE",
       "OPTIONS /ovapi/GetPrinters HTTP/1.1\r\n" + kHost + "Connection: keep-alive, CLOSE\r\n\r\n", {preflight}, true},
  };
  testing::internal::CaptureStdout();
  for (const FramingCase& c : cases) {
    RawConnection conn(port_);
    conn.Send(c.request);
    bool closed = false;
    const std::string raw = conn.ReadUntilClosed(c.closed ? 5000 : 1000, closed);
    EXPECT_EQ(StatusLines(raw), c.answers) << c.what << "\n" << raw;
    EXPECT_EQ(closed, c.closed) << c.what;
    if (c.closed && !c.answers.empty()) {
      EXPECT_NE(raw.find("\r\nConnection: close\r\n"), std::string::npos) << c.what << ": the client is not told";
    }
  }
  testing::internal::GetCapturedStdout();
}

// A request head that is not whole by its deadline ends the connection
// without an answer (1 s here, 10 s served).
TEST_F(HostileClientsTest, AHeadPastItsDeadlineIsClosedWithoutAnAnswer) {
  server_.set_request_head_timeout(1);
  RawConnection conn(port_);
  conn.Send("POST /ovapi/GetPrinters HTTP/1.1\r\n" + kHost);
  bool closed = false;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(conn.ReadUntilClosed(5000, closed), "");
  EXPECT_TRUE(closed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(900));
}

// Requests sent one after another without waiting are answered in order,
// a print's body included; after one that asks to close, the connection
// ends with that answer.
TEST_F(HostileClientsTest, PipelinedRequestsAreAnsweredInOrder) {
  const std::string body = "h," + test_support::Base64(test_support::SolidPng(12, 12, 77));
  const std::string print = "POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\n" + kHost +
                            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  const std::string closing = "OPTIONS /ovapi/PrintImage HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\n";
  RawConnection conn(port_);
  testing::internal::CaptureStdout();
  conn.Send(kList + print + kPreflight + closing + kList);
  bool closed = false;
  const std::string raw = conn.ReadUntilClosed(5000, closed);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(StatusLines(raw), (std::vector<std::string>{"HTTP/1.1 200 OK", "HTTP/1.1 200 OK",
                                                         "HTTP/1.1 204 No Content", "HTTP/1.1 204 No Content"}))
      << raw;
  EXPECT_TRUE(closed);
  EXPECT_NE(raw.find("\"resultInfo\":\t\"hahah\""), std::string::npos) << raw;
  ASSERT_EQ(standin::Jobs().size(), 1u);
  EXPECT_EQ(standin::Jobs()[0].pages.at(0).At(0, 0), 0xFF4D4D4Du);
}

// A burst of connections is taken in whole: none waits for the client's
// retry of a connection the listen backlog turned away (1 s and more).
TEST_F(HostileClientsTest, ABurstOfConnectionsIsAcceptedAtOnce) {
  std::vector<int> fds;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fds.push_back(fd);
  }
  size_t connected = 0;
  for (int fd : fds) {
    pollfd p{fd, POLLOUT, 0};
    const auto left = milliseconds(700) - (std::chrono::steady_clock::now() - start);
    int error = -1;
    socklen_t length = sizeof error;
    if (poll(&p, 1, static_cast<int>(std::max<long long>(0, std::chrono::duration_cast<milliseconds>(left).count()))) ==
            1 &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
      ++connected;
    close(fd);
  }
  EXPECT_EQ(connected, fds.size());
}

// While nothing comes, the accepting thread sleeps: it wakes for a
// connection's deadline, never on a timer of its own.
TEST_F(HostileClientsTest, TheAcceptingThreadSleepsWhileNothingComes) {
  std::this_thread::sleep_for(milliseconds(200));
  const long before = WakeUps(listenerTid_);
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(WakeUps(listenerTid_) - before, 0);
  EXPECT_EQ(SlowestListing(1) < milliseconds(1000), true);
}

}  // namespace
