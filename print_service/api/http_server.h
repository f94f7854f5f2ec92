// The local HTTP server: its settings, route table and error page. The
// library is only declared here so that the host does not compile it.
#pragma once

#include <cstddef>
#include <string>

#include "print_service/api/server_state.h"

namespace httplib {
class Server;
}

namespace orvi {

constexpr const char* kServerHost = "127.0.0.1";
constexpr int kServerPort = 6780;
// The largest form-urlencoded body the server reads; larger ones get 413.
constexpr std::size_t kFormBodyLimit = 8192;
// The largest body of any request; larger ones get 413 before they are
// read. A 4 x 6 inch label at 600 dpi as a 24-bit BMP is about 35 MiB in
// base64, and the program is a 32-bit process.
constexpr std::size_t kBodyLimit = 64u << 20;

// The thread body: builds the server and listens on 127.0.0.1:6780 until
// the process ends, binding again every 2 seconds while the address is
// taken; `listener` hears each change of state. 0 when the listen call
// returns, -1 for a server that reports itself not valid.
int RunHttpServer(ServerStateListener listener);

// Puts the server settings and the whole route table on `server`, so that
// tests can listen on a port of their own.
void SetUpServer(httplib::Server& server);

// max(8, hardware threads - 1); `hardware` may be 0 (unknown).
unsigned WorkerThreadCount(unsigned hardware);

// The error page for a status.
std::string ErrorPage(int status);

}  // namespace orvi
