// A server of the test's own on a free loopback port, listening on a thread
// until the test ends.
#pragma once

#include <httplib.h>

#include <functional>
#include <thread>

namespace test_support {

class LoopbackServer {
 public:
  // `routes` puts the handlers (or the whole server set-up) on the server.
  explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  int port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace test_support
