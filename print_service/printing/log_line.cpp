#include "print_service/printing/log_line.h"

#include <cstdio>

namespace orvi {

// The text and its line end go to the stream in one write, so that a line
// of another request cannot land between them.
void LogLine(const std::string& text) {
  const std::string line = text + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace orvi
