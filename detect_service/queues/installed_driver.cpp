#include "detect_service/queues/installed_driver.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/win32.h"
#include "settings_store/trace.h"

namespace {

// Drivers of every environment: on 64-bit Windows a 32-bit program's own
// environment lists only 32-bit drivers, and the label printers' driver
// there is a 64-bit one. Nothing when the spooler does not answer.
std::optional<std::vector<std::string>> InstalledDriverNames() {
  char allEnvironments[] = "all";
  std::vector<BYTE> buffer;
  DWORD needed = 0;
  DWORD count = 0;
  // A driver installed between the size query and the listing asks for more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (EnumPrinterDriversA(nullptr, allEnvironments, 1, buffer.empty() ? nullptr : buffer.data(),
                            static_cast<DWORD>(buffer.size()), &needed, &count)) {
      const auto* drivers = reinterpret_cast<const DRIVER_INFO_1A*>(buffer.data());
      std::vector<std::string> names;
      for (DWORD i = 0; i < count; ++i) names.emplace_back(drivers[i].pName ? drivers[i].pName : "");
      return names;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) {
      WriteTrace("EnumPrinterDrivers Error=%d\r\n", static_cast<int>(error));
      return std::nullopt;
    }
    buffer.resize(needed);
  }
  return std::nullopt;
}

// Letter case aside, in ASCII: the rest of a code page 936 name compares as it is.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string MissingDriverProblem(const char* what, const char* driverName) {
  const auto installed = InstalledDriverNames();
  if (!installed) return {};
  std::string otherCase;
  for (const std::string& name : *installed) {
    if (name == driverName) return {};
    if (SameIgnoringCase(name, driverName)) otherCase = name;
  }
  std::string problem = std::string(what) + " \"" + driverName + "\" names no printer driver installed on this PC";
  if (!otherCase.empty())
    problem += " (the installed \"" + otherCase + "\" differs in letter case, and the queues must carry the name exactly)";
  return problem;
}
