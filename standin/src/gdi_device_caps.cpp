// DeviceCapabilitiesW: what a queue's driver reports of itself, by queue name.
#include "standin/control.h"
#include "standin/control_spooler.h"
#include "standin/gdi.h"

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR, const DEVMODEW*) {
  STANDIN_ENTER("DeviceCapabilitiesW", -1);
  const auto queue = pDevice ? standin::FindQueue(pDevice) : std::nullopt;
  if (!queue) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  if (fwCapability == DC_COPIES && queue->maxCopies > 0) return queue->maxCopies;
  if (fwCapability != DC_MAXEXTENT || queue->maxPaperWidth <= 0 || queue->maxPaperLength <= 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  return static_cast<int>(static_cast<DWORD>(queue->maxPaperWidth & 0xFFFF) |
                          (static_cast<DWORD>(queue->maxPaperLength & 0xFFFF) << 16));
}
