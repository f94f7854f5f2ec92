// What the server thread tells the host about itself, so the tray can show
// whether the service can be reached.
#pragma once

namespace orvi {

enum class ServerState {
  Serving,    // listening on 127.0.0.1:6780
  PortTaken,  // the address cannot be bound; trying again
};

using ServerStateListener = void (*)(ServerState);

}  // namespace orvi
