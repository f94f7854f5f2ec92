#include "print_service/api/origin_gate.h"

#include <string>
#include <vector>

#include "print_service/api/response_envelope.h"

namespace orvi {
namespace {

bool Allowed(const OriginPolicy& policy, const httplib::Request& req) {
  std::vector<std::string> origins;
  const auto range = req.headers.equal_range("Origin");
  for (auto it = range.first; it != range.second; ++it) origins.push_back(it->second);
  return IsOriginAllowed(policy, origins);
}

void Refuse(httplib::Response& res) {
  AddCorsHeaders(res);
  JsonTree tree;
  cJSON_AddStringToObject(tree.root(), "statusCode", "10002");
  cJSON_AddStringToObject(tree.root(), "resultInfo", "origin not allowed");
  SendEnvelope(res, tree);
  res.status = kOriginRefusedStatus;
}

void DiscardBody(const httplib::Request& req, const httplib::ContentReader& content_reader) {
  const auto drop = [](const char*, size_t) { return true; };
  if (req.is_multipart_form_data()) {
    content_reader([](const httplib::MultipartFormData&) { return true; }, drop);
  } else {
    content_reader(drop);
  }
}

}  // namespace

httplib::Server::Handler OriginGated(const OriginPolicy& policy, httplib::Server::Handler handler) {
  return [policy, handler](const httplib::Request& req, httplib::Response& res) {
    if (Allowed(policy, req)) return handler(req, res);
    Refuse(res);
  };
}

httplib::Server::HandlerWithContentReader OriginGated(const OriginPolicy& policy,
                                                      httplib::Server::HandlerWithContentReader handler) {
  return [policy, handler](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& content_reader) {
    if (Allowed(policy, req)) return handler(req, res, content_reader);
    DiscardBody(req, content_reader);
    Refuse(res);
  };
}

}  // namespace orvi
