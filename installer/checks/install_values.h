// What the package checks before it writes the detection service's
// installation values and the origin policy: values the service would turn
// into broken queues or settings files are refused, with a message that
// says what is accepted.
#pragma once

#include <cstddef>
#include <string>

namespace orvi {

// A property's text in the machine's ANSI code page, the form in which the
// detection service reads it.
struct AnsiText {
  std::string bytes;
  bool exact = true;  // false when a character has no form in the code page
};

struct InstallValues {
  AnsiText printerName;     // PRINTERNAME
  AnsiText driverName;      // DRIVERNAME
  AnsiText printerPort;     // PRINTERPORT
  AnsiText allowedOrigins;  // ALLOWEDORIGINS
  AnsiText dataDirectory;   // DATADIRECTORY, without a trailing backslash
};

// The service reads each value into a 255-byte buffer with its terminator.
constexpr size_t kMaxInstallValueBytes = 254;
// The longest queue name the service forms is "<name> 300DPI #15" (it has
// slots for 16 printers), and that queue's settings file
// "<data directory>\<queue>.ini" must fit its 255-character path buffer.
size_t MaxPrinterNameBytes(size_t dataDirectoryBytes);
// With the default data directory, C:\ProgramData\ORVI.
constexpr size_t kMaxPrinterNameBytes = 220;

// DATADIRECTORY as given, less any trailing backslash.
std::string WithoutTrailingBackslash(std::string folder);

// The first problem, as the message the package shows; empty when the
// values are sound.
std::string InstallValuesProblem(const InstallValues& values);

}  // namespace orvi
