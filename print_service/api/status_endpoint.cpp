// POST "/ovapi/GetPrinterStatus": the state of the queue named by
// `printName`, so a page can tell whether its label can come out and wait
// for the queue to empty.
#include <string>
#include <variant>

#include "print_service/api/endpoints.h"
#include "print_service/api/printer_name_param.h"
#include "print_service/api/response_envelope.h"
#include "print_service/printing/printer_status.h"

namespace orvi {

namespace {

void AddError(const JsonTree& tree, const char* message) {
  cJSON_AddStringToObject(tree.root(), "statusCode", "10002");
  cJSON_AddStringToObject(tree.root(), "resultInfo", message);
}

void AddStatus(const JsonTree& tree, const PrinterStatus& status) {
  cJSON_AddStringToObject(tree.root(), "statusCode", "10001");
  cJSON* info = cJSON_CreateObject();
  cJSON_AddBoolToObject(info, "online", status.online);
  cJSON_AddBoolToObject(info, "paused", status.paused);
  cJSON* states = cJSON_CreateArray();
  for (const std::string& word : status.states) cJSON_AddItemToArray(states, cJSON_CreateString(word.c_str()));
  cJSON_AddItemToObject(info, "states", states);
  cJSON_AddNumberToObject(info, "jobs", status.jobs);
  cJSON_AddItemToObject(tree.root(), "resultInfo", info);
}

}  // namespace

void HandleGetPrinterStatus(const httplib::Request& req, httplib::Response& res) {
  AddCorsHeaders(res);
  JsonTree tree;
  const std::string printerName = PrinterNameParam(req);
  if (printerName.empty()) {
    AddError(tree, "Printer name is required");
  } else {
    const StatusOutcome outcome = GetPrinterStatus(printerName);
    if (const auto* status = std::get_if<PrinterStatus>(&outcome)) {
      AddStatus(tree, *status);
    } else if (std::get<StatusFailure>(outcome) == StatusFailure::OpenPrinterFailed) {
      AddError(tree, "Failed to open printer");
    } else {
      AddError(tree, "Failed to read printer status");
    }
  }
  SendEnvelope(res, tree);
}

}  // namespace orvi
