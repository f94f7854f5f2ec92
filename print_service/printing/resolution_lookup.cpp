// The resolution lookup: the stored custom resolution first, then the
// queue's default device mode and a device context made from it.
#include "print_service/printing/resolution_lookup.h"

#include <climits>

#include "platform/win32.h"
#include "print_service/printing/default_devmode.h"
#include "print_service/printing/log_line.h"
#include "print_service/printing/print_handles.h"
#include "print_service/printing/queue_name.h"
#include "settings_store/settings_store.h"

namespace orvi {
namespace {

const DataDirectoryTraces kReaderTraces = {
    &LogPrintf,
    "GetPrinterResolution: RegOpenKeyEx failed, error=%d\n",
    "GetPrinterResolution: RegCreateKeyEx also failed, error=%d\n",
    "GetPrinterResolution: Fallback to HKCU failed, error=%d\n",
    "GetPrinterResolution: RegCreateKeyEx success, hKey=%p\n",
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

PrinterResolution FromDevice(HDC hdc, const DEVMODEW& devMode, int customResolution) {
  PrinterResolution r{};
  bool custom = customResolution > 0;
  r.xDPI = custom ? customResolution : GetDeviceCaps(hdc, LOGPIXELSX);
  r.yDPI = custom ? customResolution : GetDeviceCaps(hdc, LOGPIXELSY);
  r.physicalWidth = GetDeviceCaps(hdc, PHYSICALWIDTH);
  r.physicalHeight = GetDeviceCaps(hdc, PHYSICALHEIGHT);
  r.printQuality = custom ? customResolution : static_cast<int>(static_cast<short>(devMode.dmPrintQuality));
  return r;
}

}  // namespace

int ParseCustomResolution(const char* text) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long value = 0;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value >= limit) {
      value = limit;  // the digits that follow cannot bring it back
    }
  }
  return static_cast<int>(negative ? -value : value);
}

ResolutionOutcome ResolutionWithoutDevice(int customResolution, ResolutionFailure failure) {
  if (customResolution > 0) {
    return PrinterResolution{customResolution, customResolution, 0, 0, customResolution};
  }
  return failure;
}

int ReadCustomResolution(const char* printerName) {
  char szFileName[kPathBufferSize];
  if (!LocateDataDirectory(szFileName, kReaderTraces)) return 0;
  char szINIFile[kPathBufferSize];
  if (FormQueueFilePath(szFileName, printerName, QueueFile::Settings, szINIFile) != QueueFilePath::Formed) {
    return 0;
  }
  char resolutionBuffer[32] = {};
  DWORD copied = GetPrivateProfileStringA(kSettingsSection, "Resolution", "0", resolutionBuffer,
                                          sizeof resolutionBuffer, szINIFile);
  if (copied == 0) return 0;
  int value = ParseCustomResolution(resolutionBuffer);
  LogPrintf("GetPrinterResolution: Found custom resolution: %d\n", value);
  return value;
}

// The settings file is named after the queue in the ANSI code page; a name
// that reached its queue through its UTF-8 reading finds the file by the
// queue's ANSI name.
ResolutionOutcome GetPrinterResolution(const char* printerName) {
  PrinterHandle printer;
  OpenedQueueName queue;
  const bool opened = OpenNamedQueue(printerName, printer, queue);
  const int customResolution = ReadCustomResolution(opened ? queue.ansi.c_str() : printerName);
  if (!opened) {
    return ResolutionWithoutDevice(customResolution, ResolutionFailure::OpenPrinterFailed);
  }
  // Without a device mode there is neither a print quality to report nor
  // one to make the device context from.
  DevModeBlock devMode(printer.get(), queue.wide.data());
  if (devMode.get() == nullptr) {
    return ResolutionWithoutDevice(customResolution, ResolutionFailure::CreateDcFailed);
  }
  DeviceContext dc(CreateDCW(nullptr, queue.wide.c_str(), nullptr, devMode.get()));
  if (dc.get() == nullptr) {
    return ResolutionWithoutDevice(customResolution, ResolutionFailure::CreateDcFailed);
  }
  return FromDevice(dc.get(), *devMode.get(), customResolution);
}

}  // namespace orvi
