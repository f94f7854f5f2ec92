// The service's start, stop and failure to start in the Windows event log
// (Application), under the service's name, where administrators look first.
#pragma once

#include <string>

#include "platform/win32.h"

enum class ServiceEvent : DWORD {
  Started = 1,
  Stopped = 2,
  FailedToStart = 3,
};

// Reports `text` as an event of the service; the same text goes to its log
// file. A failure to report is traced.
void ReportServiceEvent(ServiceEvent event, const std::string& text);
