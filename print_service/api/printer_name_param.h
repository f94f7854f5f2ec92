#pragma once

#include <httplib.h>

#include <string>

#include "print_service/api/response_envelope.h"

namespace orvi {

// The first `printName` parameter (query before form body), up to any zero
// byte: the lookups work on zero-terminated names. Empty without one.
std::string PrinterNameParam(const httplib::Request& req);

// The answer of an endpoint about the queue `printName` names: the CORS
// headers, then "Printer name is required" without a name, else what
// `answer(tree, name)` adds; sent as the envelope.
template <typename Answer>
void AnswerForNamedQueue(const httplib::Request& req, httplib::Response& res, Answer answer) {
  AddCorsHeaders(res);
  JsonTree tree;
  const std::string printerName = PrinterNameParam(req);
  if (printerName.empty()) AddFailure(tree, "Printer name is required");
  else answer(tree, printerName);
  SendEnvelope(res, tree);
}

}  // namespace orvi
