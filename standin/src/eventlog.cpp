// The event log: sources are handles that remember their name, and each
// reported event is recorded for the tests.
#include <map>
#include <mutex>

#include "standin/control.h"
#include "standin/control_eventlog.h"
#include "standin/eventlog.h"

namespace {

struct EventLog {
  std::mutex mutex;
  std::map<HANDLE, std::string> sources;
  std::vector<standin::ReportedEvent> events;
};
EventLog& eventLog() {
  static auto* e = new EventLog;
  return *e;
}

void ResetEventLog() {
  std::lock_guard<std::mutex> lock(eventLog().mutex);
  eventLog().sources.clear();
  eventLog().events.clear();
}
const bool registered = standin::RegisterResetHook(&ResetEventLog);

}  // namespace

namespace standin {
std::vector<ReportedEvent> ReportedEvents() {
  std::lock_guard<std::mutex> lock(eventLog().mutex);
  return eventLog().events;
}
}  // namespace standin

HANDLE WINAPI RegisterEventSourceA(LPCSTR, LPCSTR lpSourceName) {
  STANDIN_ENTER("RegisterEventSourceA", nullptr);
  if (lpSourceName == nullptr || *lpSourceName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE h = standin::OpenHandle(standin::HandleKind::EventSource);
  std::lock_guard<std::mutex> lock(eventLog().mutex);
  eventLog().sources[h] = lpSourceName;
  return h;
}

BOOL WINAPI DeregisterEventSource(HANDLE hEventLog) {
  STANDIN_ENTER("DeregisterEventSource", FALSE);
  if (!standin::CloseHandleOf(hEventLog, standin::HandleKind::EventSource)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(eventLog().mutex);
  eventLog().sources.erase(hEventLog);
  return TRUE;
}

BOOL WINAPI ReportEventA(HANDLE hEventLog, WORD wType, WORD, DWORD dwEventID, PSID, WORD wNumStrings, DWORD,
                         LPCSTR* lpStrings, LPVOID) {
  STANDIN_ENTER("ReportEventA", FALSE);
  std::lock_guard<std::mutex> lock(eventLog().mutex);
  auto source = eventLog().sources.find(hEventLog);
  if (source == eventLog().sources.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  standin::ReportedEvent event;
  event.source = source->second;
  event.type = wType;
  event.eventId = dwEventID;
  for (WORD i = 0; i < wNumStrings; ++i) event.strings.emplace_back(lpStrings[i] ? lpStrings[i] : "");
  eventLog().events.push_back(event);
  return TRUE;
}
