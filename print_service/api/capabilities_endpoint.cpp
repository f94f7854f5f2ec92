// POST "/ovapi/GetPrinterCapabilities": what the queue named by `printName`
// takes, so a page can size and turn a label before it draws it.
#include <string>
#include <variant>

#include "print_service/api/endpoints.h"
#include "print_service/api/printer_name_param.h"
#include "print_service/api/response_envelope.h"
#include "print_service/printing/printer_capabilities.h"

namespace orvi {
namespace {

cJSON* ExtentObject(const PaperExtent& extent) {
  cJSON* object = cJSON_CreateObject();
  cJSON_AddNumberToObject(object, "width", extent.width);
  cJSON_AddNumberToObject(object, "length", extent.length);
  return object;
}

void AddExtent(cJSON* info, const char* key, const std::optional<PaperExtent>& extent) {
  if (extent) cJSON_AddItemToObject(info, key, ExtentObject(*extent));
  else cJSON_AddNullToObject(info, key);
}

cJSON* PaperObject(const Paper& paper) {
  cJSON* object = cJSON_CreateObject();
  cJSON_AddStringToObject(object, "name", paper.name.c_str());
  cJSON_AddNumberToObject(object, "width", paper.size.width);
  cJSON_AddNumberToObject(object, "length", paper.size.length);
  return object;
}

cJSON* PrintableObject(const PrintableArea& area) {
  cJSON* object = cJSON_CreateObject();
  cJSON_AddNumberToObject(object, "x", area.x);
  cJSON_AddNumberToObject(object, "y", area.y);
  cJSON_AddNumberToObject(object, "width", area.width);
  cJSON_AddNumberToObject(object, "height", area.height);
  return object;
}

void AddCapabilities(const JsonTree& tree, const PrinterCapabilities& caps) {
  cJSON_AddStringToObject(tree.root(), "statusCode", "10001");
  cJSON* info = cJSON_CreateObject();
  cJSON_AddStringToObject(info, "driver", caps.driver.c_str());
  cJSON_AddBoolToObject(info, "labelPrinter", caps.labelPrinter);
  cJSON_AddNumberToObject(info, "xDpi", caps.xDpi);
  cJSON_AddNumberToObject(info, "yDpi", caps.yDpi);
  cJSON_AddNumberToObject(info, "printQuality", caps.printQuality);
  cJSON_AddNumberToObject(info, "pageDotsPerMm", caps.pageDotsPerMm);
  if (caps.landscapeRotation) cJSON_AddNumberToObject(info, "landscapeRotation", *caps.landscapeRotation);
  else cJSON_AddNullToObject(info, "landscapeRotation");
  cJSON_AddItemToObject(info, "paper", PaperObject(caps.paper));
  AddExtent(info, "maxPaper", caps.maxPaper);
  AddExtent(info, "minPaper", caps.minPaper);
  cJSON* papers = cJSON_CreateArray();
  for (const Paper& paper : caps.papers) cJSON_AddItemToArray(papers, PaperObject(paper));
  cJSON_AddItemToObject(info, "papers", papers);
  cJSON_AddItemToObject(info, "printable", PrintableObject(caps.printable));
  cJSON_AddItemToObject(tree.root(), "resultInfo", info);
}

const char* FailureReason(CapabilitiesFailure failure) {
  switch (failure) {
    case CapabilitiesFailure::OpenPrinterFailed: return "Failed to open printer";
    case CapabilitiesFailure::PrinterSettingsFailed: return "Failed to read printer settings";
    case CapabilitiesFailure::CreateDcFailed: break;
  }
  return "Failed to create printer DC";
}

}  // namespace

void HandleGetPrinterCapabilities(const httplib::Request& req, httplib::Response& res) {
  AnswerForNamedQueue(req, res, [](const JsonTree& tree, const std::string& name) {
    const CapabilitiesOutcome outcome = GetPrinterCapabilities(name);
    if (const auto* caps = std::get_if<PrinterCapabilities>(&outcome)) AddCapabilities(tree, *caps);
    else AddFailure(tree, FailureReason(std::get<CapabilitiesFailure>(outcome)));
  });
}

}  // namespace orvi
