#include "detect_service/queues/attached_printers.h"

#include <cstring>

#include "detect_service/queues/queue_naming.h"
#include "settings_store/trace.h"

void ReadAttachedConfig(AttachedPrinters& printers, int k, unsigned char (&block)[kPrinterConfigSize]) {
  std::memset(block, 0, sizeof(block));
  if (k >= kDevicePathEntries || printers.szDevicePath[k][0] == '\0' || printers.noAnswer[k]) return;
  if (GetPrinterConfig(printers.szDevicePath[k], block) == ConfigRead::NoAnswer) printers.noAnswer[k] = true;
}

void ListAttachedPrinters(AttachedPrinters& printers, RunProgress progress) {
  std::memset(printers.szDevicePath, 0, sizeof(printers.szDevicePath));
  GetDevicePaths(printers.szDevicePath);
  WriteTrace("szDevicePath[1]: %s\r\n", printers.szDevicePath[1]);
  printers.count = CountPrinterDevices();
  WriteTrace("**** GetPrinterNum() = %d\r\n", printers.count);
  for (int f = 0; f < printers.count; ++f) WriteTrace("f=%d,szDevicePath[f]=%s\r\n", f, printers.szDevicePath[f]);
  printers.enablePrinterNum = 0;
  for (int i = 0; i < printers.count; ++i) {
    unsigned char data[kPrinterConfigSize];
    ReadAttachedConfig(printers, i, data);
    if (progress) progress();
    WriteTrace("获取有效配置信息data[0]=%d data[8]=%d data[9]=%d data[10]=%d data[11]=%d \r\n", data[0], data[8],
               data[9], data[10], data[11]);
    if (i < kDevicePathEntries) printers.resolutionCode[i] = data[11];
    if (IsValidResolutionCode(data[11])) ++printers.enablePrinterNum;
  }
  WriteTrace("enablePrinterNum有效的打印机数量=%d\r\n", printers.enablePrinterNum);
}
