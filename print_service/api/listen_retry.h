// Binding the server's address, again and again while something else holds
// it: another program, a second copy that started first, or the port's own
// connections still in TIME_WAIT after heavy traffic (the server binds
// exclusively on Windows).
#pragma once

#include <chrono>

#include "print_service/api/server_state.h"

#include <httplib.h>

namespace orvi {

// Binds `server` to host:port, trying again every `interval` until it
// succeeds. Logs the first failure with its socket error and then only a
// change of error, and "Serving on host:port." once bound. `listener` (may
// be null) hears PortTaken at the first failure and Serving once bound.
void BindWhenFree(httplib::Server& server, const char* host, int port, std::chrono::milliseconds interval,
                  ServerStateListener listener);

// The options of the listening socket. On Windows the library's own
// (exclusive use of the address). Elsewhere only SO_REUSEADDR: the library
// would set SO_REUSEPORT there, which lets a second server share the port
// unnoticed; this way a taken port is taken here as it is on Windows, and
// the port's connections in TIME_WAIT do not keep the server out.
void ServerSocketOptions(socket_t sock);

// The socket error a bind of host:port made the way the server binds gives
// now (0 when it would succeed).
int BindError(const char* host, int port);

}  // namespace orvi
