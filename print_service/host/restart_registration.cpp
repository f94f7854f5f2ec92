#include "print_service/host/restart_registration.h"

#include <cstdio>

#include "platform/win32.h"
#include "print_service/printing/log_line.h"

namespace orvi {

void RegisterForRestartAfterUpdate() {
  const HRESULT result = RegisterApplicationRestart(nullptr, RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT);
  if (SUCCEEDED(result)) return;
  char text[64];
  std::snprintf(text, sizeof text, "RegisterApplicationRestart failed: 0x%08X", static_cast<unsigned>(result));
  LogLine(text);
}

}  // namespace orvi
