#include "print_service/printing/print_request.h"

#include <mutex>

#include "print_service/printing/image_payload.h"
#include "print_service/printing/log_line.h"
#include "print_service/printing/print_label.h"

namespace orvi {

namespace {
std::mutex& PrintTurn() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

std::optional<PrintRefusal> PrintImagePayload(std::string body, const std::string& printName, int copies) {
  std::lock_guard<std::mutex> turn(PrintTurn());
  HeldImageFile file;  // deleted when the job is done, whatever happened
  if (auto refusal = SaveImagePayload(std::move(body), file)) return refusal;
  LogLine("start print");
  return PrintLabelImage(printName, file, copies);
}

}  // namespace orvi
