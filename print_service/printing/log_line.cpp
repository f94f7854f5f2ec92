#include "print_service/printing/log_line.h"

#include <cstdio>

#include "print_service/logging/service_log.h"

namespace orvi {

// The text and its line end go to the stream in one write, so that a line
// of another request cannot land between them.
void LogLine(const std::string& text) {
  const std::string line = text + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  LogToServiceFile(text);
}

// Formatted first, so that standard output and the log file get the same
// bytes.
void LogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatText(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  LogToServiceFile(text);
}

}  // namespace orvi
