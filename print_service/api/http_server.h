// The local HTTP server: its settings, route table and error page. The
// library is only declared here so that the host does not compile it.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "print_service/api/server_state.h"
#include "print_service/api/origin_policy.h"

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
// A request head (its header lines, without the request line) may have at
// most this many lines and bytes; a larger one gets 431. Browsers send a
// few lines and a few KB.
constexpr std::size_t kHeaderLineLimit = 100;
constexpr std::size_t kHeaderBytesLimit = 64u << 10;
// The request line and headers must arrive within this many seconds of the
// request's first byte; a body, within the grace time plus one second per
// minimum rate's worth of bytes. A client that sends slower is cut off, so
// none can hold one of the fixed workers for long.
constexpr time_t kRequestHeadSeconds = 10;
constexpr std::size_t kBodyMinBytesPerSecond = 1u << 20;
constexpr time_t kBodyGraceSeconds = 10;
// The body of the 403 for a request that names another host.
constexpr const char* kForeignHostRefusal =
    "Forbidden: this service answers requests for 127.0.0.1 or localhost only.";

// The thread body: builds the server and listens on 127.0.0.1:6780 until
// the process ends, binding again every 2 seconds while the address is
// taken; `listener` hears each change of state. 0 when the listen call
// returns, -1 for a server that reports itself not valid.
int RunHttpServer(ServerStateListener listener);

// Puts the server settings and the whole route table on `server`, so that
// tests can listen on a port of their own. `origins` is the admin's policy,
// which the program reads once at start.
void SetUpServer(httplib::Server& server, const OriginPolicy& origins = OriginPolicy{});

// max(8, hardware threads - 1); `hardware` may be 0 (unknown).
unsigned WorkerThreadCount(unsigned hardware);

// Workers that requests which may take long (a body still arriving, a print
// waiting for the printer) never take.
constexpr unsigned kWorkersForQuickRequests = 2;
// How many requests at once may hold a worker for long: all workers but
// those kept for quick requests (at least one). A body that would need one
// beyond them is refused with 503 and Retry-After, a print with "Printer
// is busy".
unsigned LongRequestLimit(unsigned workers);

// The error page for a status.
std::string ErrorPage(int status);

}  // namespace orvi
