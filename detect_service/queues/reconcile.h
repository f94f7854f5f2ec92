// One reconciliation of the driver's queues with the attached printers.
#pragma once

#include "detect_service/queues/attached_printers.h"

// Reads the installation values, lists the attached printers and their
// configuration blocks, adds, orders, prunes, renumbers and names the
// queues, records their settings and marks queues without a printer
// offline. When the installation values cannot be used it changes nothing.
// `progress` is called after each step that may take a while. Callers must
// not run two at once.
void GetPrinterNum(RunProgress progress = nullptr);
