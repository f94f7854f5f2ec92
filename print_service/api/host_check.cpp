#include "print_service/api/host_check.h"

#include <cctype>

namespace orvi {

namespace {
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && b[i] == '\0';
}
}  // namespace

bool IsServiceHost(const std::string& host) {
  const size_t colon = host.find(':');
  const std::string name = host.substr(0, colon);
  if (colon != std::string::npos && host.compare(colon, std::string::npos, ":6780") != 0) return false;
  return name == "127.0.0.1" || EqualsIgnoringCase(name, "localhost");
}

}  // namespace orvi
