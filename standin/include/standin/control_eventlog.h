// Test control of the event log: the events the program reported.
#pragma once

#include <string>
#include <vector>

#include "standin/base.h"

namespace standin {

struct ReportedEvent {
  std::string source;                // as given to RegisterEventSourceA
  WORD type = 0;                     // EVENTLOG_*_TYPE
  DWORD eventId = 0;
  std::vector<std::string> strings;  // the insertion strings, as bytes
};
// Every event reported since the last Reset, in order.
std::vector<ReportedEvent> ReportedEvents();

}  // namespace standin
