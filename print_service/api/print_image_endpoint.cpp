// POST "/ovapi/PrintImage": prints the image the body carries on the queue
// the query names, and says truthfully whether the job reached the spooler.
#include <algorithm>
#include <string>

#include "print_service/api/copies_param.h"
#include "print_service/api/endpoints.h"
#include "print_service/api/http_server.h"
#include "print_service/api/response_envelope.h"
#include "print_service/printing/log_line.h"
#include "print_service/printing/print_request.h"

namespace orvi {

namespace {

// The queue: the first parameter named exactly "printName"; without one,
// the value of the last parameter in name order, whatever its name (but
// "copies", which came with printName and never names a queue). Every
// parameter is logged.
std::string PrinterNameFromParams(const httplib::Request& req) {
  std::string printName;
  std::string context;
  for (const auto& [name, value] : req.params) {
    if (name != "copies") printName = value;
    std::string params = name + " = " + value;
    LogLine(params);
    context += params + "\n";
  }
  LogLine(context);
  if (req.has_param("printName")) printName = req.get_param_value("printName");
  return printName;
}

// Multipart items are read and then dropped: no part carries the image.
// False when the body did not arrive whole.
bool ReadMultipart(const httplib::ContentReader& content_reader) {
  httplib::MultipartFormDataItems files;
  const bool whole = content_reader(
      [&](const httplib::MultipartFormData& file) {
        files.push_back(file);
        return true;
      },
      [&](const char* data, size_t length) {
        if (!files.empty()) files.back().content.append(data, length);
        return true;
      });
  LogLine("日");
  return whole;
}

// False when the body did not arrive whole (the client stalled past the
// read time, closed early, sent a broken chunk or more than the limit). A
// declared length is reserved at once, so the body is never copied while
// it grows.
bool ReadBody(const httplib::Request& req, const httplib::ContentReader& content_reader, std::string& body) {
  if (req.has_header("Content-Length"))
    body.reserve(std::min<uint64_t>(req.get_header_value<uint64_t>("Content-Length"), kBodyLimit));
  return content_reader([&](const char* data, size_t length) {
    body.append(data, length);
    return true;
  });
}

// A cut-off body is neither saved nor printed: half an image must not be
// printed, and nothing is printed for a request that failed. The library
// has set 413 for a body over the limit.
void RefuseIncompleteBody(httplib::Response& res) {
  LogLine("PrintImage: the request body did not arrive whole; nothing printed.");
  if (res.status < 400) res.status = 400;
}

const char* RefusalText(PrintRefusal refusal) {
  switch (refusal) {
    case PrintRefusal::NoImage: return "Image is required";
    case PrintRefusal::UnreadableImage: return "Failed to read image";
    case PrintRefusal::ImageTooLarge: return "Image is too large";
    case PrintRefusal::TooManyCopies: return "Too many copies of a label this large";
    case PrintRefusal::LabelTooLarge: return "Label is too large for the paper";
    case PrintRefusal::LabelTooSmall: return "Label is too small for the paper";
    case PrintRefusal::OpenPrinterFailed: return "Failed to open printer";
    case PrintRefusal::PrinterSettingsFailed: return "Failed to read printer settings";
    case PrintRefusal::CreateDcFailed: return "Failed to create printer DC";
    case PrintRefusal::SpoolerRefused: return "Spooler refused the job";
    case PrintRefusal::PrinterBusy: return "Printer is busy";
    case PrintRefusal::ClientGone: return "Connection closed before printing";
  }
  return "Failed to print";
}

void SendPrintAnswer(httplib::Response& res, const char* statusCode, const char* resultInfo) {
  JsonTree tree;
  cJSON_AddStringToObject(tree.root(), "statusCode", statusCode);
  cJSON_AddStringToObject(tree.root(), "resultInfo", resultInfo);
  SendEnvelope(res, tree);
}

void SendPrintAnswer(httplib::Response& res, const std::optional<PrintRefusal>& refusal) {
  if (refusal) return SendPrintAnswer(res, "10002", RefusalText(*refusal));
  SendPrintAnswer(res, "10001", "hahah");
}

}  // namespace

void HandlePrintImage(const httplib::Request& req, httplib::Response& res,
                      const httplib::ContentReader& content_reader) {
  AddCorsHeaders(res);
  const std::string printName = PrinterNameFromParams(req);
  const std::optional<int> copies = CopiesParam(req);
  if (!copies) {
    LogLine("PrintImage: copies is not a whole number from 1 to 999; nothing printed.");
    return SendPrintAnswer(res, "10002", "Copies must be a whole number from 1 to 999");
  }
  if (req.is_multipart_form_data()) {
    if (!ReadMultipart(content_reader)) return RefuseIncompleteBody(res);
    LogLine("PrintImage: no part of a multipart body carries the image; nothing printed.");
    return SendPrintAnswer(res, PrintRefusal::NoImage);
  }
  // A print holds its worker while it waits for the printer: only so many
  // at once, so that the other requests always find one free. Its body is
  // then not read, and the connection is closed after the answer.
  if (!req.take_long_slot()) {
    LogLine("PrintImage: as many prints as the service takes at once are waiting; nothing printed.");
    return SendPrintAnswer(res, PrintRefusal::PrinterBusy);
  }
  std::string body;
  if (!ReadBody(req, content_reader, body)) return RefuseIncompleteBody(res);
  PrintRequest request;
  request.printName = printName;
  request.copies = *copies;
  request.clientWaiting = [&req] { return !req.is_connection_closed(); };
  SendPrintAnswer(res, PrintImagePayload(std::move(body), request));
}

}  // namespace orvi
