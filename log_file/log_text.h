// How a logged text becomes lines of a log file: UTF-8 whatever the text
// was written in, cut to a sane length, one line per line end, each with its
// local time and the thread or request it belongs to.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace orvi {

// The longest text a log line keeps; the rest is cut and its length said.
constexpr size_t kLogTextLimit = 1024;

// Who wrote a line: a request of the print service (its number), else a
// thread (its identifier).
struct LogSource {
  unsigned long request = 0;  // 0: not a request
  DWORD thread = 0;
};

// One posted text as the writer receives it: when (UTC: the caller only
// reads the clock), at most kLogTextLimit bytes of it, and how long it was.
struct LogEntry {
  FILETIME time;
  LogSource source;
  std::string text;
  size_t fullLength = 0;
};

// A printf-style format and its arguments as text.
std::string FormatText(const char* format, va_list args);

LogEntry MakeLogEntry(const FILETIME& time, LogSource source, const std::string& text);

// Local times of entries, by the offset of the first one asked for: a
// batch of lines needs the time zone once.
class LocalClock {
 public:
  SYSTEMTIME LocalTime(const FILETIME& utc);

 private:
  bool known_ = false;
  int64_t offset_ = 0;  // local minus UTC, in FILETIME units
};

// The text in UTF-8: well-formed UTF-8 stays as it is (a page's values);
// anything else is taken as code page 936, the program's own Chinese texts
// and a Chinese Windows's printer names. `cut` says the text was cut, so
// that a character split by the cut is dropped rather than garbled.
std::string LogTextToUtf8(const std::string& text, bool cut);

// "2026-12-13 10:42:07.315 [req 118] " or "... [thread 4932] ".
std::string LogLinePrefix(const SYSTEMTIME& time, LogSource source);

// Appends the entry as file lines ending in CR LF, stamped `localTime`: a
// text with line ends gives one line per piece (its own final line end
// gives none), control characters are written as \xNN, so that no text can
// forge a line of its own.
void AppendLogLines(const SYSTEMTIME& localTime, const LogEntry& entry, std::string& out);

}  // namespace orvi
