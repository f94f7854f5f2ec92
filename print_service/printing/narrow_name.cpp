#include "print_service/printing/narrow_name.h"

#include <vector>

namespace orvi {

namespace {
// Queue and server names are short: most convert in one call into this.
constexpr int kShortNameBytes = 256;
}  // namespace

std::string NarrowName(const WCHAR* name) {
  if (name == nullptr || *name == 0) return std::string();
  char shortName[kShortNameBytes];
  int size = WideCharToMultiByte(CP_ACP, 0, name, -1, shortName, kShortNameBytes, nullptr, nullptr);
  if (size > 0) return std::string(shortName, static_cast<size_t>(size) - 1);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
  size = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, name, -1, buffer.data(), size, nullptr, nullptr) <= 0)
    return std::string();
  return std::string(buffer.data());
}

}  // namespace orvi
