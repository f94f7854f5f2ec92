// One print request's work: its turn at the printer, its body decoded and
// saved as the image file, then printed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "print_service/printing/print_refusal.h"
#include "print_service/printing/printer_turns.h"

namespace orvi {

// How long a print request waits for the printer while others print; then
// it prints nothing and says the printer is busy, so that no label comes
// out for a client that gave up waiting.
constexpr std::chrono::seconds kPrinterWait{30};

// The turns every print request of the program takes: one image file, and
// the 32-bit program decodes one large picture at a time.
PrinterTurns& ThePrinter();

struct PrintRequest {
  std::string printName;
  int copies = 1;
  // False once the client has gone; asked just before the job starts.
  std::function<bool()> clientWaiting = [] { return true; };
  std::chrono::milliseconds printerWait = kPrinterWait;
};

// Waits for its turn at the printer, then saves the image the body carries
// and prints it as the request asks. Empty when the job reached the
// spooler whole; else why nothing was printed.
std::optional<PrintRefusal> PrintImagePayload(std::string body, const PrintRequest& request);

}  // namespace orvi
