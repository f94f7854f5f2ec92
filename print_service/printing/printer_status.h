// A queue's state as the spooler reports it: online or not, paused, the
// error states of the printer as stable words, and the jobs waiting.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/win32.h"

namespace orvi {

struct PrinterStatus {
  bool online = true;
  bool paused = false;
  std::vector<std::string> states;
  DWORD jobs = 0;
};

enum class StatusFailure {
  OpenPrinterFailed,  // no such queue, or no access to it
  StatusUnavailable,  // the queue opened but the spooler did not describe it
};

using StatusOutcome = std::variant<PrinterStatus, StatusFailure>;

// The state of a queue from its PRINTER_INFO_2 Status and Attributes and its
// job count: one word per status bit, in the bits' order, then
// "work-offline" for a queue set to work offline. Offline in either way is
// not online.
PrinterStatus DescribePrinterStatus(DWORD status, DWORD attributes, DWORD jobs);

// Opens the queue `name` names (its ANSI reading, then UTF-8) and asks the
// spooler for its state.
StatusOutcome GetPrinterStatus(const std::string& name);

}  // namespace orvi
