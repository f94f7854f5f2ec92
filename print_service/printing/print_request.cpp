#include "print_service/printing/print_request.h"

#include "print_service/printing/image_payload.h"
#include "print_service/printing/log_line.h"
#include "print_service/printing/print_label.h"

namespace orvi {

PrinterTurns& ThePrinter() {
  static PrinterTurns turns;
  return turns;
}

std::optional<PrintRefusal> PrintImagePayload(std::string body, const PrintRequest& request) {
  const PrinterTurn turn(ThePrinter(), request.printerWait);
  if (!turn.held()) {
    LogLine("The printer was busy with other requests for " + std::to_string(request.printerWait.count()) +
            " ms (" + std::to_string(ThePrinter().Queued()) + " hold it or wait); nothing printed.");
    return PrintRefusal::PrinterBusy;
  }
  std::string picture;
  HeldImageFile file;  // deleted when the job is done, whatever happened
  if (auto refusal = SaveImagePayload(std::move(body), picture, file)) return refusal;
  LogLine("start print");
  return PrintLabelImage(request.printName, std::move(picture), request.copies, request.clientWaiting);
}

}  // namespace orvi
