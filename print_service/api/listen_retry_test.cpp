// Binding the server's address while another socket holds it: the server
// waits, says why once, and serves as soon as the address is free.
#include "print_service/api/listen_retry.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "print_service/api/http_server.h"
#include "support/raw_http.h"

namespace {

using namespace std::chrono_literals;

std::mutex g_statesMutex;
std::vector<orvi::ServerState> g_states;

void RecordState(orvi::ServerState state) {
  std::lock_guard<std::mutex> lock(g_statesMutex);
  g_states.push_back(state);
}

std::vector<orvi::ServerState> States() {
  std::lock_guard<std::mutex> lock(g_statesMutex);
  return g_states;
}

// A plain listening socket on a free loopback port, as another program
// would hold it (without the port sharing the library asks for).
class Occupier {
 public:
  Occupier() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 1);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Occupier() { Free(); }
  void Free() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

class ListenRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(g_statesMutex);
    g_states.clear();
  }
  void TearDown() override {
    server_.stop();
    if (listener_.joinable()) listener_.join();
  }
  void ServeWhenFree(int port) {
    listener_ = std::thread([this, port] {
      orvi::BindWhenFree(server_, "127.0.0.1", port, 50ms, &RecordState);
      server_.listen_after_bind();
    });
  }
  httplib::Server server_;
  std::thread listener_;
};

TEST_F(ListenRetryTest, ATakenPortIsTriedAgainUntilItIsFreeAndTheReasonIsLoggedOnce) {
  Occupier other;
  EXPECT_EQ(orvi::BindError("127.0.0.1", other.port()), EADDRINUSE);
  orvi::SetUpServer(server_);
  testing::internal::CaptureStdout();
  ServeWhenFree(other.port());
  std::this_thread::sleep_for(400ms);  // several tries
  const auto whileTaken = States();
  other.Free();
  bool served = false;
  for (int i = 0; i < 100 && !served; ++i) {
    std::this_thread::sleep_for(20ms);
    served = States().size() == 2 && server_.is_running();
  }
  const std::string answer =
      test_support::RawExchange(other.port(), "OPTIONS /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string log = testing::internal::GetCapturedStdout();

  EXPECT_EQ(whileTaken, std::vector<orvi::ServerState>{orvi::ServerState::PortTaken});
  EXPECT_EQ(States(), (std::vector<orvi::ServerState>{orvi::ServerState::PortTaken, orvi::ServerState::Serving}));
  EXPECT_EQ(log, "Cannot listen on 127.0.0.1:" + std::to_string(other.port()) + ": socket error " +
                     std::to_string(EADDRINUSE) + "; trying again every 50 ms.\nServing on 127.0.0.1:" +
                     std::to_string(other.port()) + ".\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << answer;
}

TEST_F(ListenRetryTest, AFreePortIsServedAtOnce) {
  Occupier probe;
  const int port = probe.port();
  probe.Free();
  EXPECT_EQ(orvi::BindError("127.0.0.1", port), 0);
  testing::internal::CaptureStdout();
  ServeWhenFree(port);
  for (int i = 0; i < 100 && !server_.is_running(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Serving on 127.0.0.1:" + std::to_string(port) + ".\n");
  EXPECT_EQ(States(), std::vector<orvi::ServerState>{orvi::ServerState::Serving});
}

}  // namespace
