// The Host a request names. A page whose own name re-resolves to 127.0.0.1
// (DNS rebinding) reaches the service as its own origin, so CORS does not
// keep it out; its requests still name its host, which is not ours.
#pragma once

#include <string>

namespace orvi {

// True for "127.0.0.1" and "localhost" (any letter case), each alone or
// with ":6780".
bool IsServiceHost(const std::string& host);

}  // namespace orvi
