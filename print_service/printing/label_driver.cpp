#include "print_service/printing/label_driver.h"

#include <vector>

#include "platform/win32.h"
#include "print_service/printing/printer_filter.h"

namespace orvi {
namespace {

// The detection service reads its installation values under "SOFTWARE\"
// and its service name.
constexpr char kInstallationValuesKey[] = "SOFTWARE\\USB Printer Service ORVI";
constexpr char kDriverNameValue[] = "DriverName";

std::optional<std::string> TextValue(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return std::nullopt;
  std::vector<char> text(size + 1, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  std::string value(text.data());  // up to the first zero
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> ReadLabelDriverName() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallationValuesKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::string> driver = TextValue(key, kDriverNameValue);
  RegCloseKey(key);
  return driver;
}

bool IsLabelPrinter(const std::optional<std::string>& labelDriver, const std::string& driverName,
                    const std::string& queueName) {
  if (labelDriver) return driverName == *labelDriver;
  return IsSupportedModelName(queueName);
}

}  // namespace orvi
