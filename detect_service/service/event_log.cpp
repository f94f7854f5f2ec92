#include "detect_service/service/event_log.h"

#include "detect_service/service/service_host.h"
#include "settings_store/trace.h"

namespace {

WORD EventType(ServiceEvent event) {
  return event == ServiceEvent::FailedToStart ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE;
}

}  // namespace

void ReportServiceEvent(ServiceEvent event, const std::string& text) {
  orvi::LogToTraceFile(text);
  HANDLE source = RegisterEventSourceA(nullptr, szServiceName);
  if (source == nullptr) {
    WriteTrace("RegisterEventSource failed, error=%d\r\n", static_cast<int>(GetLastError()));
    return;
  }
  LPCSTR strings[] = {text.c_str()};
  if (!ReportEventA(source, EventType(event), 0, static_cast<DWORD>(event), nullptr, 1, 0, strings, nullptr))
    WriteTrace("ReportEvent failed, error=%d\r\n", static_cast<int>(GetLastError()));
  DeregisterEventSource(source);
}
