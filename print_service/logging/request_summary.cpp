#include "print_service/logging/request_summary.h"

#include <cjson/cJSON.h>

#include "print_service/logging/request_scope.h"
#include "print_service/logging/service_log.h"

namespace orvi {
namespace {

constexpr char kSuccessCode[] = "10001";

// A value as the page sent it, in quotes, cut to a sane length.
std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (size_t i = 0; i < value.size() && i < kSummaryValueLimit; ++i) {
    if (value[i] == '"' || value[i] == '\\') out += '\\';
    out += value[i];
  }
  if (value.size() > kSummaryValueLimit) out += "...";
  return out + "\"";
}

std::string QuotedOrNone(const std::optional<std::string>& value) { return value ? Quoted(*value) : "none"; }

std::optional<std::string> Header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

std::optional<std::string> Param(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

// A print body is read by the handler, not into the request: its declared
// length says its size.
std::string BodyBytes(const httplib::Request& req) {
  if (!req.body.empty() || !req.has_header("Content-Length")) return std::to_string(req.body.size());
  return req.get_header_value("Content-Length").substr(0, 20);
}

// The quoted string value that follows `key` in formatted JSON.
std::optional<std::string> StringAfter(const std::string& body, const char* key) {
  size_t at = body.find(key);
  if (at == std::string::npos) return std::nullopt;
  at = body.find('"', body.find(':', at));
  if (at == std::string::npos) return std::nullopt;
  const size_t end = body.find('"', at + 1);
  if (end == std::string::npos) return std::nullopt;
  return body.substr(at + 1, end - at - 1);
}

// The failure's reason, read by the JSON parser: it may hold escapes.
std::string ResultInfo(const std::string& body) {
  cJSON* root = cJSON_ParseWithLength(body.data(), body.size());
  const cJSON* info = cJSON_GetObjectItemCaseSensitive(root, "resultInfo");
  std::string text = cJSON_IsString(info) ? info->valuestring : "";
  cJSON_Delete(root);
  return text;
}

}  // namespace

// A success is found without parsing the whole answer (a listing can be
// long); only a failure's reason is parsed.
std::optional<EnvelopeAnswer> ReadEnvelopeAnswer(const std::string& body) {
  std::optional<std::string> code = StringAfter(body, "\"statusCode\"");
  if (!code) return std::nullopt;
  if (*code == kSuccessCode) return EnvelopeAnswer{*code, ""};
  return EnvelopeAnswer{*code, ResultInfo(body)};
}

std::string FormatRequestSummary(const RequestSummary& s) {
  std::string line = (s.method.empty() ? "-" : s.method) + " " + (s.path.empty() ? "-" : s.path.substr(0, 100));
  line += " origin=" + QuotedOrNone(s.origin);
  line += " queue=" + QuotedOrNone(s.queue);
  line += " copies=" + QuotedOrNone(s.copies);
  line += " body=" + s.bodyBytes;
  line += " answer=";
  if (s.answer) {
    line += s.answer->statusCode;
    if (s.answer->statusCode != kSuccessCode) line += " " + Quoted(s.answer->resultInfo);
    if (s.status != 200) line += " HTTP " + std::to_string(s.status);
  } else {
    line += "HTTP " + std::to_string(s.status);
  }
  return line + " time=" + std::to_string(s.milliseconds) + "ms";
}

RequestSummary SummarizeRequest(const httplib::Request& req, const httplib::Response& res,
                                long long milliseconds) {
  RequestSummary s;
  s.method = req.method;
  s.path = req.path;
  s.origin = Header(req, "Origin");
  s.queue = Param(req, "printName");
  s.copies = Param(req, "copies");
  s.bodyBytes = BodyBytes(req);
  s.status = res.status;
  if (res.get_header_value("Content-Type") == "application/json") s.answer = ReadEnvelopeAnswer(res.body);
  s.milliseconds = milliseconds;
  return s;
}

void LogRequestSummary(const httplib::Request& req, const httplib::Response& res) {
  // The summary carries the request's number, like its other lines.
  LogToServiceFile(FormatRequestSummary(SummarizeRequest(req, res, RequestMilliseconds())));
  EndRequest();
}

httplib::Server::HandlerWithResponse StartingRequest(httplib::Server::HandlerWithResponse handler) {
  return [handler](const httplib::Request& req, httplib::Response& res) {
    BeginRequest();
    return handler(req, res);
  };
}

httplib::Server::Handler InRequest(httplib::Server::Handler handler) {
  return [handler](const httplib::Request& req, httplib::Response& res) {
    EnsureRequest();
    handler(req, res);
  };
}

}  // namespace orvi
