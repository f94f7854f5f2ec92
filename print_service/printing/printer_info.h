// A queue's PRINTER_INFO_2 record: the spooler's size query, the buffer
// and the call again, in one place.
#pragma once

#include <vector>

#include "platform/win32.h"

namespace orvi {

// The record of the open queue in `buffer` (the strings it points to live
// there too); false when the spooler did not describe the queue.
bool ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& buffer);

inline const PRINTER_INFO_2W& PrinterInfo2Of(const std::vector<BYTE>& buffer) {
  return *reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
}

}  // namespace orvi
