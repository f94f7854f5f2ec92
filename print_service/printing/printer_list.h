// The installed printer queues that pass the list filters.
#pragma once

#include <string>
#include <vector>

namespace orvi {

struct PrinterFilters {
  bool onlyLocal = false;
  bool onlyOnline = false;
  bool onlySupported = false;
  bool onlyLabelPrinters = false;  // queues of the label driver (label_driver.h)
};

// Narrow names (system ANSI code page) in the spooler's order; empty when
// the spooler cannot be asked. The list holds every queue that passes.
std::vector<std::string> GetPrinterList(const PrinterFilters& filters);

}  // namespace orvi
