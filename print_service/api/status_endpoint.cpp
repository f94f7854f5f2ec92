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
  AnswerForNamedQueue(req, res, [](const JsonTree& tree, const std::string& name) {
    const StatusOutcome outcome = GetPrinterStatus(name);
    if (const auto* status = std::get_if<PrinterStatus>(&outcome)) {
      AddStatus(tree, *status);
    } else if (std::get<StatusFailure>(outcome) == StatusFailure::OpenPrinterFailed) {
      AddFailure(tree, "Failed to open printer");
    } else {
      AddFailure(tree, "Failed to read printer status");
    }
  });
}

}  // namespace orvi
