#include "print_service/api/http_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "print_service/api/allowed_origins_value.h"
#include "print_service/api/endpoints.h"
#include "print_service/api/host_check.h"
#include "print_service/api/listen_retry.h"
#include "print_service/api/origin_gate.h"
#include "print_service/api/response_envelope.h"
#include "print_service/logging/request_summary.h"
#include "print_service/printing/log_line.h"

namespace orvi {
namespace {

constexpr const char* kApiGetPrinters = "/ovapi/GetPrinters";
constexpr const char* kApiPrintImage = "/ovapi/PrintImage";
constexpr const char* kApiGetPrinterResolution = "/ovapi/GetPrinterResolution";
constexpr const char* kApiGetPrinterStatus = "/ovapi/GetPrinterStatus";
constexpr const char* kApiGetVersion = "/ovapi/GetVersion";
constexpr const char* kApiGetPrinterCapabilities = "/ovapi/GetPrinterCapabilities";

constexpr std::size_t kKeepAliveMaxRequests = 5;
constexpr time_t kKeepAliveSeconds = 5;
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
constexpr std::chrono::milliseconds kBindRetryInterval{2000};

void Preflight(const httplib::Request&, httplib::Response& res) {
  AddCorsHeaders(res);
  res.status = 204;
}

void RedirectToHi(const httplib::Request&, httplib::Response& res) { res.set_redirect("/hi", 302); }

bool IsApiPath(const std::string& path) {
  return path == kApiGetPrinters || path == kApiPrintImage || path == kApiGetPrinterResolution ||
         path == kApiGetPrinterStatus || path == kApiGetVersion || path == kApiGetPrinterCapabilities;
}

// On the API paths the error page carries the CORS headers too: without
// them a page sees any refusal (a 413, a 404) as "service not running". A
// refusal that gave its own reason keeps it.
void SendErrorPage(const httplib::Request& req, httplib::Response& res) {
  if (IsApiPath(req.path) && !res.has_header("Access-Control-Allow-Origin")) AddCorsHeaders(res);
  if (res.status == 413) LogLine("Refused a request body over its limit: " + req.path);
  if (res.status == 431) LogLine("Refused a request head over its limits: " + req.path);
  if (res.status == 503) LogLine("Refused a request body while others hold the workers: " + req.path);
  if (res.body.empty()) res.set_content(ErrorPage(res.status), "text/html");
}

// An exception that escapes a handler (memory running out, say) is answered
// with 500 and logged; what it says stays in the log, not in the answer.
void AnswerException(const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
  std::string what = "unknown";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  LogLine("Request " + req.path + " failed: " + what);
  res.status = 500;
}

// Only requests for the loopback service itself are served; a request
// without a Host (HTTP/1.0 tools) is.
httplib::Server::HandlerResponse AdmitHost(const httplib::Request& req, httplib::Response& res) {
  if (!req.has_header("Host") || IsServiceHost(req.get_header_value("Host")))
    return httplib::Server::HandlerResponse::Unhandled;
  LogLine("Refused a request for another host: " + req.get_header_value("Host"));
  res.status = 403;
  res.set_content(kForeignHostRefusal, "text/plain");
  // Its body is not read: what follows on the connection is not a request.
  res.set_header("Connection", "close");
  return httplib::Server::HandlerResponse::Handled;
}

bool IsFormBody(const httplib::Request& req) {
  return req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

// The library reads a form-urlencoded body into memory and parses it; the
// limit is checked here too, so that it holds whatever the library's own
// compiled-in limit is.
httplib::Server::Handler WithFormLimit(httplib::Server::Handler handler) {
  return [handler](const httplib::Request& req, httplib::Response& res) {
    if (IsFormBody(req) && req.body.size() > kFormBodyLimit) {
      res.status = 413;
      return;
    }
    handler(req, res);
  };
}

void ConfigureServer(httplib::Server& server) {
  const unsigned workers = WorkerThreadCount(std::thread::hardware_concurrency());
  server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  // Bodies still arriving and prints waiting for the printer never take
  // every worker: the quick requests of everyone else find one free.
  server.set_long_request_limit(LongRequestLimit(workers));
  server.set_keep_alive_max_count(kKeepAliveMaxRequests);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_write_timeout(kWriteTimeoutSeconds, 0);
  server.set_payload_max_length(kBodyLimit);
  server.set_socket_options(ServerSocketOptions);
  // A request must arrive whole in bounded time and space, whoever sends it.
  server.set_header_limits(kHeaderLineLimit, kHeaderBytesLimit);
  server.set_request_head_timeout(kRequestHeadSeconds);
  server.set_body_min_rate(kBodyMinBytesPerSecond, kBodyGraceSeconds);
  // The library sends the head and the body of a large answer in two
  // writes; without this such a body on a kept-alive connection waits for
  // the client's delayed acknowledgement (25 ms here, up to 200 ms on
  // Windows).
  server.set_tcp_nodelay(true);
}

void RegisterRoutes(httplib::Server& server, const OriginPolicy& origins) {
  server.Get("/", OriginGated(origins, RedirectToHi));
  server.Options(kApiGetPrinters, OriginGated(origins, Preflight));
  server.Options(kApiPrintImage, OriginGated(origins, Preflight));
  server.Options(kApiGetPrinterResolution, OriginGated(origins, Preflight));
  server.Post(kApiGetPrinterResolution, OriginGated(origins, WithFormLimit(HandleGetPrinterResolution)));
  server.Post(kApiGetPrinters, OriginGated(origins, WithFormLimit(HandleGetPrinters)));
  server.Post(kApiPrintImage, OriginGated(origins, httplib::Server::HandlerWithContentReader(HandlePrintImage)));
  // Beside the three of the first version.
  server.Options(kApiGetPrinterStatus, OriginGated(origins, Preflight));
  server.Post(kApiGetPrinterStatus, OriginGated(origins, WithFormLimit(HandleGetPrinterStatus)));
  server.Options(kApiGetVersion, OriginGated(origins, Preflight));
  server.Post(kApiGetVersion, OriginGated(origins, HandleGetVersion));
  server.Options(kApiGetPrinterCapabilities, OriginGated(origins, Preflight));
  server.Post(kApiGetPrinterCapabilities, OriginGated(origins, WithFormLimit(HandleGetPrinterCapabilities)));
  server.set_error_handler(InRequest(SendErrorPage));
  server.set_exception_handler(AnswerException);
  server.set_pre_routing_handler(StartingRequest(AdmitHost));
  server.set_logger(LogRequestSummary);
}

}  // namespace

unsigned WorkerThreadCount(unsigned hardware) { return hardware > 9 ? hardware - 1 : 8; }

unsigned LongRequestLimit(unsigned workers) { return workers > kWorkersForQuickRequests ? workers - kWorkersForQuickRequests : 1; }

std::string ErrorPage(int status) {
  char page[512];
  std::snprintf(page, sizeof(page), "<p>Error Status: <span style='color:red;'>%d</span></p>", status);
  return page;
}

void SetUpServer(httplib::Server& server, const OriginPolicy& origins) {
  ConfigureServer(server);
  RegisterRoutes(server, origins);
}

int RunHttpServer(ServerStateListener listener) {
  httplib::Server server;
  if (!server.is_valid()) {
    LogPrintf("server has an error...\n");
    return -1;
  }
  SetUpServer(server, ReadAllowedOrigins());
  BindWhenFree(server, kServerHost, kServerPort, kBindRetryInterval, listener);
  if (!server.listen_after_bind()) LogLine("The server stopped listening: its sockets failed.");
  return 0;
}

}  // namespace orvi
