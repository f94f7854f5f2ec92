#include "print_service/printing/log_line.h"

#include <cstdio>

namespace orvi {

namespace {
// Most texts are short: they and their line end are put together here.
constexpr size_t kShortLineBytes = 256;
}  // namespace

// The text and its line end go to the stream in one write, so that a line
// of another request cannot land between them.
void LogLine(const std::string& text) {
  if (text.size() < kShortLineBytes) {
    char line[kShortLineBytes];
    text.copy(line, text.size());
    line[text.size()] = '\n';
    std::fwrite(line, 1, text.size() + 1, stdout);
  } else {
    const std::string line = text + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
}

}  // namespace orvi
