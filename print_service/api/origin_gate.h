// The admin's origin policy in front of the routes: a request from an
// origin the policy does not allow gets 403 with the CORS headers and a
// short JSON reason, and the route's handler never runs.
#pragma once

#include <httplib.h>

#include "print_service/api/origin_policy.h"

namespace orvi {

// Only the gate answers with this status; the error handler leaves its
// reason in place.
constexpr int kOriginRefusedStatus = 403;

httplib::Server::Handler OriginGated(const OriginPolicy& policy, httplib::Server::Handler handler);
// For a route whose handler reads the body itself: a refused request's body
// is read and dropped, so that the connection's next request starts where
// the client sent it, never inside this body.
httplib::Server::HandlerWithContentReader OriginGated(const OriginPolicy& policy,
                                                      httplib::Server::HandlerWithContentReader handler);

}  // namespace orvi
