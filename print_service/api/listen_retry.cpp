#include "print_service/api/listen_retry.h"

#include <cerrno>
#include <string>
#include <thread>

#include "print_service/printing/log_line.h"

namespace orvi {

namespace {

std::string Address(const char* host, int port) { return std::string(host) + ":" + std::to_string(port); }

int LastSocketError() {
#ifdef _WIN32
  return WSAGetLastError();
#else
  return errno;
#endif
}

void Tell(ServerStateListener listener, ServerState state) {
  if (listener != nullptr) listener(state);
}

}  // namespace

void ServerSocketOptions(socket_t sock) {
#ifdef _WIN32
  httplib::default_socket_options(sock);
#else
  const int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

int BindError(const char* host, int port) {
  const socket_t sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) return LastSocketError();
  ServerSocketOptions(sock);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  inet_pton(AF_INET, host, &address.sin_addr);
  int error = 0;
  if (bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) error = LastSocketError();
  httplib::detail::close_socket(sock);
  return error;
}

void BindWhenFree(httplib::Server& server, const char* host, int port, std::chrono::milliseconds interval,
                  ServerStateListener listener) {
  int reported = -1;
  while (!server.bind_to_port(host, port, 0)) {
    const int error = BindError(host, port);
    if (reported == -1) Tell(listener, ServerState::PortTaken);
    if (error != reported) {
      LogLine("Cannot listen on " + Address(host, port) + ": socket error " + std::to_string(error) +
              "; trying again every " + std::to_string(interval.count()) + " ms.");
      reported = error;
    }
    std::this_thread::sleep_for(interval);
  }
  LogLine("Serving on " + Address(host, port) + ".");
  Tell(listener, ServerState::Serving);
}

}  // namespace orvi
