// POST "/ovapi/GetVersion": which service a page talks to, so it can tell
// what it may ask of it.
#include <orvi_version.h>

#include "print_service/api/endpoints.h"
#include "print_service/api/response_envelope.h"

namespace orvi {

void HandleGetVersion(const httplib::Request&, httplib::Response& res) {
  AddCorsHeaders(res);
  JsonTree tree;
  cJSON_AddStringToObject(tree.root(), "statusCode", "10001");
  cJSON* info = cJSON_CreateObject();
  cJSON_AddStringToObject(info, "version", ORVI_VERSION);
  cJSON_AddItemToObject(tree.root(), "resultInfo", info);
  SendEnvelope(res, tree);
}

}  // namespace orvi
