#include "print_service/printing/printer_info.h"

namespace orvi {

bool ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  buffer.assign(needed, 0);
  return GetPrinterW(printer, 2, buffer.data(), needed, &needed) != FALSE;
}

}  // namespace orvi
