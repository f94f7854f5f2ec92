#include "print_service/api/endpoints.h"
#include "print_service/api/response_envelope.h"
#include "print_service/printing/log_line.h"
#include "print_service/printing/printer_list.h"

namespace orvi {

namespace {
// The items refer to the names and the constant key instead of copying
// them: the names outlive the tree, and a listing allocates half as often.
cJSON* PrinterArray(const std::vector<std::string>& names) {
  cJSON* printers = cJSON_CreateArray();
  for (const std::string& name : names) {
    cJSON* printer = cJSON_CreateObject();
    cJSON_AddItemToObjectCS(printer, "name", cJSON_CreateStringReference(name.c_str()));
    cJSON_AddItemToArray(printers, printer);
  }
  return printers;
}
}  // namespace

// A flag is on when its name occurs among the parameters, whatever the
// value. The log line keeps the three flags of the first version.
void HandleGetPrinters(const httplib::Request& req, httplib::Response& res) {
  AddCorsHeaders(res);
  PrinterFilters filters;
  filters.onlyLocal = req.has_param("onlyLocal");
  filters.onlyOnline = req.has_param("onlyOnline");
  filters.onlySupported = req.has_param("onlySupported");
  filters.onlyLabelPrinters = req.has_param("onlyLabelPrinters");
  LogLine(std::string(filters.onlyLocal ? "1" : "0") + (filters.onlyOnline ? "1" : "0") +
          (filters.onlySupported ? "1" : "0") + "===");
  const std::vector<std::string> names = GetPrinterList(filters);

  JsonTree tree;
  cJSON* printers = PrinterArray(names);
  cJSON_AddStringToObject(tree.root(), "statusCode", "10001");
  cJSON* resultInfo = cJSON_CreateObject();
  cJSON_AddItemToObject(resultInfo, "printers", printers);
  cJSON_AddItemToObject(tree.root(), "resultInfo", resultInfo);
  SendEnvelope(res, tree);
}

}  // namespace orvi
