#include "print_service/printing/printer_list.h"

#include <atomic>
#include <new>

#include "platform/win32.h"
#include "print_service/printing/label_driver.h"
#include "print_service/printing/log_line.h"
#include "print_service/printing/narrow_name.h"
#include "print_service/printing/printer_filter.h"

namespace orvi {

namespace {

// The spooler builds every record for a size query as for the listing
// itself, so a listing starts with the size the last one needed and asks
// again only when queues were added since (between two calls too).
constexpr int kListingAttempts = 4;
std::atomic<DWORD> lastListingBytes{0};

bool EnumLocalQueues(std::vector<BYTE>& buffer, DWORD& returned) {
  DWORD size = lastListingBytes.load(std::memory_order_relaxed);
  for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
    try {
      buffer.resize(size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    DWORD needed = 0;
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, size > 0 ? buffer.data() : nullptr, size, &needed,
                      &returned)) {
      lastListingBytes.store(needed, std::memory_order_relaxed);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return false;
    size = needed;
  }
  return false;
}

}  // namespace

std::vector<std::string> GetPrinterList(const PrinterFilters& filters) {
  std::vector<std::string> result;
  std::vector<BYTE> buffer;
  DWORD returned = 0;
  if (!EnumLocalQueues(buffer, returned)) return result;

  const int mode = FilterMode(filters.onlyLocal, filters.onlyOnline, filters.onlySupported);
  const std::optional<std::string> labelDriver =
      filters.onlyLabelPrinters ? ReadLabelDriverName() : std::nullopt;
  const auto* records = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    std::string name = NarrowName(records[i].pPrinterName);
    LogLine(NarrowName(records[i].pServerName));
    if (!QueuePassesFilter(mode, records[i].Attributes, name)) continue;
    if (filters.onlyLabelPrinters && !IsLabelPrinter(labelDriver, NarrowName(records[i].pDriverName), name))
      continue;
    result.push_back(std::move(name));
  }
  LogLine("number " + std::to_string(returned));
  return result;
}

}  // namespace orvi
