// Diagnostic output of the print service: standard output, and the same
// lines in the log file.
#pragma once

#include <cstdarg>
#include <string>

namespace orvi {

// Writes `text`, a line end, and flushes.
void LogLine(const std::string& text);

// printf-style output whose format supplies any line end, then a flush.
void LogPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace orvi
