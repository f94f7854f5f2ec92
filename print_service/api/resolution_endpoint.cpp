// POST "/ovapi/GetPrinterResolution": the queue named by `printName` and its
// resolution and page size, or one of three error messages.
#include <string>
#include <variant>

#include "print_service/api/endpoints.h"
#include "print_service/api/printer_name_param.h"
#include "print_service/api/response_envelope.h"
#include "print_service/printing/resolution_lookup.h"

namespace orvi {
namespace {

void AddResolution(const JsonTree& tree, const PrinterResolution& r) {
  cJSON* info = cJSON_CreateObject();
  cJSON_AddNumberToObject(info, "xDPI", r.xDPI);
  cJSON_AddNumberToObject(info, "yDPI", r.yDPI);
  cJSON_AddNumberToObject(info, "physicalWidth", r.physicalWidth);
  cJSON_AddNumberToObject(info, "physicalHeight", r.physicalHeight);
  cJSON_AddNumberToObject(info, "printQuality", r.printQuality);
  cJSON_AddItemToObject(tree.root(), "resultInfo", info);
}

}  // namespace

void HandleGetPrinterResolution(const httplib::Request& req, httplib::Response& res) {
  AnswerForNamedQueue(req, res, [](const JsonTree& tree, const std::string& name) {
    ResolutionOutcome outcome = GetPrinterResolution(name.c_str());
    if (const auto* r = std::get_if<PrinterResolution>(&outcome)) {
      AddResolution(tree, *r);
    } else if (std::get<ResolutionFailure>(outcome) == ResolutionFailure::OpenPrinterFailed) {
      AddFailure(tree, "Failed to open printer");
    } else {
      AddFailure(tree, "Failed to create printer DC");
    }
  });
}

}  // namespace orvi
