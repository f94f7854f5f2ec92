#include "print_service/api/response_envelope.h"

#include <cstdlib>
#include <cstring>

namespace orvi {

namespace {
// Answers are short (a listing of a few dozen queues fits): printed here,
// they are spared a heap buffer grown and copied for each one.
constexpr int kAnswerBufferBytes = 4096;
}  // namespace

void AddCorsHeaders(httplib::Response& res) {
  res.set_header("Access-Control-Allow-Origin", "*");
  res.set_header("Access-Control-Allow-Methods", "GET, OPTIONS, POST, HEAD");
  res.set_header("Access-Control-Allow-Headers", "Origin, X-Requested-With, Content-Type, Accept");
}

void AddFailure(const JsonTree& tree, const char* reason) {
  cJSON_AddStringToObject(tree.root(), "statusCode", "10002");
  cJSON_AddStringToObject(tree.root(), "resultInfo", reason);
}

void SendEnvelope(httplib::Response& res, const JsonTree& tree) {
  char answer[kAnswerBufferBytes];
  if (cJSON_PrintPreallocated(tree.root(), answer, sizeof(answer), true)) {
    res.set_content(answer, std::strlen(answer), "application/json");
    return;
  }
  char* text = cJSON_Print(tree.root());
  if (text == nullptr) return;  // out of memory: the library answers with an empty body
  res.set_content(text, "application/json");
  cJSON_free(text);
}

}  // namespace orvi
