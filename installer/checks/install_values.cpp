#include "installer/checks/install_values.h"

#include <cctype>

#include "print_service/api/origin_policy.h"
#include "settings_store/settings_store.h"

namespace orvi {
namespace {

// The longest suffix the service adds to the base name, and what the
// settings file adds around a queue name.
constexpr char kLongestSuffix[] = " 300DPI #15";
constexpr size_t kRoomAroundName = 1 + (sizeof(kLongestSuffix) - 1) + (sizeof(".ini") - 1);
// A data directory leaves room for a one-byte name at least.
constexpr size_t kMaxDataDirectoryBytes = kPathBufferSize - 1 - kRoomAroundName - 1;

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20) return true;
  }
  return false;
}

// Printer names hold no "\", "," or "!"; queue names also name settings files.
bool HasForbiddenCharacter(const std::string& name) {
  return HasControlCharacter(name) || HoldsAnyOf(name.c_str(), "\\/:*?\"<>|,!");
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

// "D:\Labels" or "\\server\share\Labels": a folder below a drive's or a
// share's root, never the root itself, whose files an uninstall with
// REMOVEDATA=1 would delete.
bool IsAbsoluteFolder(const std::string& path) {
  size_t root = 0;  // the length of "D:\" or "\\server\share\"
  if (path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') {
    root = 3;
  } else if (path.rfind("\\\\", 0) == 0) {
    const size_t share = path.find('\\', 2);
    const size_t folder = share == std::string::npos ? share : path.find('\\', share + 1);
    if (share > 2 && folder != std::string::npos && folder > share + 1) root = folder + 1;
  }
  return root > 0 && root < path.size() && !HoldsAnyOf(path.c_str() + root, "/:*?\"<>|");
}

std::string DataDirectoryProblem(const AnsiText& folder) {
  std::string problem = LengthProblem("DATADIRECTORY", folder, kMaxDataDirectoryBytes,
                                      "the folder of the queues' settings files");
  if (problem.empty() && (!IsAbsoluteFolder(folder.bytes) || HasControlCharacter(folder.bytes)))
    problem = "DATADIRECTORY: \"" + folder.bytes +
              "\" is not a folder path. Give a full path such as D:\\ORVI or \\\\server\\share\\ORVI, not a drive's root.";
  return problem;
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

size_t MaxPrinterNameBytes(size_t dataDirectoryBytes) {
  return dataDirectoryBytes > kMaxDataDirectoryBytes ? 0 : kPathBufferSize - 1 - dataDirectoryBytes - kRoomAroundName;
}
static_assert(kMaxPrinterNameBytes == kPathBufferSize - 1 - (sizeof(kDefaultDataDirectory) - 1) - kRoomAroundName,
              "the printer name limit follows from the settings file path");

std::string WithoutTrailingBackslash(std::string folder) {
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string InstallValuesProblem(const InstallValues& values) {
  std::string problem = DataDirectoryProblem(values.dataDirectory);
  if (problem.empty())
    problem = LengthProblem("PRINTERNAME", values.printerName, MaxPrinterNameBytes(values.dataDirectory.bytes.size()),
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
