#include "installer/checks/install_values.h"

#include "print_service/api/origin_policy.h"
#include "settings_store/settings_store.h"

namespace orvi {
namespace {

// The longest suffix the service adds to the base name, and what the
// settings file adds around a queue name.
constexpr char kLongestSuffix[] = " 300DPI #15";
static_assert(kMaxPrinterNameBytes == kPathBufferSize - 1 - (sizeof(kDefaultDataDirectory) - 1) - 1 -
                                          (sizeof(kLongestSuffix) - 1) - (sizeof(".ini") - 1),
              "the printer name limit follows from the settings file path");

// Printer names hold no "\", "," or "!"; queue names also name settings files.
bool HasForbiddenCharacter(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20) return true;
  }
  return HoldsAnyOf(name.c_str(), "\\/:*?\"<>|,!");
}

std::string LengthProblem(const char* property, const AnsiText& value, size_t maxBytes, const char* role) {
  if (value.bytes.empty()) {
    return std::string(property) + " is required: " + role + ", 1 to " + std::to_string(maxBytes) +
           " bytes in this PC's code page.";
  }
  if (value.bytes.size() > maxBytes) {
    return std::string(property) + " is " + std::to_string(value.bytes.size()) +
           " bytes long in this PC's code page; " + role + " may have at most " + std::to_string(maxBytes) + ".";
  }
  if (!value.exact) {
    return std::string(property) +
           " holds characters that this PC's code page cannot represent; the detection "
           "service reads " +
           role + " in that code page.";
  }
  return {};
}

std::string OriginsProblem(const AnsiText& origins) {
  for (const std::string& entry : SplitOriginList(origins.bytes)) {
    if (entry != kAnyOrigin && CanonicalOrigin(entry).empty()) {
      return "ALLOWEDORIGINS: \"" + entry +
             "\" is not a web origin. List origins as scheme://host[:port], "
             "separated by spaces, for example \"https://shop.example.com http://localhost:8080\", or * for any origin.";
    }
  }
  return {};
}

}  // namespace

std::string InstallValuesProblem(const InstallValues& values) {
  std::string problem = LengthProblem("PRINTERNAME", values.printerName, kMaxPrinterNameBytes,
                                      "the base name of the label printers' queues");
  if (problem.empty() && HasForbiddenCharacter(values.printerName.bytes)) {
    problem =
        "PRINTERNAME may not hold \\ / : * ? \" < > | , ! or control characters: it names printer queues "
        "and their settings files.";
  }
  if (problem.empty()) {
    problem = LengthProblem("DRIVERNAME", values.driverName, kMaxInstallValueBytes,
                            "the name of the label printers' driver, as installed on this PC");
  }
  if (problem.empty()) {
    problem = LengthProblem("PRINTERPORT", values.printerPort, kMaxInstallValueBytes,
                            "the port of the queues the service adds");
  }
  if (problem.empty()) problem = OriginsProblem(values.allowedOrigins);
  return problem;
}

}  // namespace orvi
