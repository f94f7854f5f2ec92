// One line per request in the log file: who asked for what, what the
// answer was and how long it took, so that an administrator told "a label
// did not print at 10:42" finds the request by its time.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

namespace orvi {

// The longest origin, queue or copies value a summary keeps.
constexpr size_t kSummaryValueLimit = 200;

// The "statusCode" and, for a failure, the "resultInfo" of an answer's
// JSON envelope; nothing when the body is not one.
struct EnvelopeAnswer {
  std::string statusCode;
  std::string resultInfo;
};
std::optional<EnvelopeAnswer> ReadEnvelopeAnswer(const std::string& body);

struct RequestSummary {
  std::string method;
  std::string path;
  std::optional<std::string> origin;
  std::optional<std::string> queue;
  std::optional<std::string> copies;
  std::string bodyBytes;
  int status = 0;
  std::optional<EnvelopeAnswer> answer;
  long long milliseconds = 0;
};

// 'POST /ovapi/PrintImage origin="https://shop.example.com" queue="ORVI"
// copies="2" body=48213 answer=10002 "Failed to open printer" time=35ms';
// an answer that is not an envelope reads "HTTP 413", a refusal with one
// 'answer=10002 "origin not allowed" HTTP 403'.
std::string FormatRequestSummary(const RequestSummary& summary);

// What the summary says of a request and its answer.
RequestSummary SummarizeRequest(const httplib::Request& req, const httplib::Response& res,
                                long long milliseconds);

// The server's logger: called once a request's answer has been sent, it
// queues the request's summary for the log file and ends its scope.
void LogRequestSummary(const httplib::Request& req, const httplib::Response& res);

// The server's first call for a routed request (its pre-routing handler)
// starts the request's scope; an error page for a request refused before
// routing starts one when there is none. So every line a request logs
// carries its number.
httplib::Server::HandlerWithResponse StartingRequest(httplib::Server::HandlerWithResponse handler);
httplib::Server::Handler InRequest(httplib::Server::Handler handler);

}  // namespace orvi
