#include "detect_service/queues/online_state.h"

#include <vector>

#include "detect_service/queues/queue_ops.h"
#include "settings_store/trace.h"

namespace {

bool MarkOffline(HANDLE printer, const QueueEntry& entry) {
  WriteTrace("进入if ((int)dwPosition > enablePrinterNum) 的if语句\r\n");
  std::vector<BYTE> buffer(kInfoBufferSize);
  DWORD needed = 0;
  if (!GetPrinterA(printer, 2, buffer.data(), kInfoBufferSize, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  WriteTrace("设置打印机%s Status=%d 脱机\r\n", entry.info->pPrinterName, static_cast<int>(entry.info->Status));
  if (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) return false;
  info->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
  WriteTrace("设置打印机111 Status= ？？？%d   @@@ %s\r\n", static_cast<int>(info->Attributes),
             entry.info->pPrinterName);
  BOOL result = SetPrinterA(printer, 2, buffer.data(), 0);
  WriteTrace("打印机状态的值等于%d\r\n", result);
  return result != FALSE;
}

bool BringOnline(HANDLE printer) {
  WriteTrace("进入对打印机更新状态的else语句 \r\n");
  std::vector<BYTE> buffer(kInfoBufferSize);
  DWORD needed = 0;
  if (!GetPrinterA(printer, 2, buffer.data(), kInfoBufferSize, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  WriteTrace("GetPrinter返回值为true \r\n");
  WriteTrace("pPrinterInfo2->Status的值等于%d\r\n", static_cast<int>(info->Status));
  if (info->Status != 0) {
    DWORD status = 0;
    SetPrinterA(printer, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS);
  }
  if (!(info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE)) return false;
  WriteTrace("pPrinterInfo2->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE 返回值为true \r\n");
  info->Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_WORK_OFFLINE);
  BOOL result = SetPrinterA(printer, 2, buffer.data(), 0);
  WriteTrace("打印机状态的值等于%d\r\n", result);
  return result != FALSE;
}

}  // namespace

// One without a Position is left as it is: nothing says whether its printer
// is there.
OnlineChange UpdateOnlineState(const QueueEntry& entry, int enablePrinterNum) {
  WriteTrace("Printer[i]->pPrinterName的值%s \r\n", entry.info->pPrinterName);
  HANDLE printer = OpenQueueForChange(entry.info->pPrinterName);
  if (printer == nullptr) return OnlineChange::None;
  WriteTrace("testifornotintoOpenPrinter");
  DWORD dwPosition = 0;
  bool known = ReadPosition(printer, &dwPosition);
  WriteTrace("获得打印数据位置%d %d\r\n", static_cast<int>(dwPosition), enablePrinterNum);
  OnlineChange change = OnlineChange::None;
  if (known && static_cast<int>(dwPosition) > enablePrinterNum) {
    if (MarkOffline(printer, entry)) change = OnlineChange::MarkedOffline;
  } else if (known && BringOnline(printer)) {
    change = OnlineChange::BroughtOnline;
  }
  ClosePrinter(printer);
  return change;
}

