// The package's check of its properties (a DLL entry in its Binary table):
// before anything is installed, refuses installation values that the
// detection service would turn into broken queues, and warns of a driver
// name that names no installed driver.
#include <string>

#include "detect_service/queues/installed_driver.h"
#include "installer/checks/install_values.h"
#include "installer/checks/msi_session.h"

namespace {

// As the service will read it: in the ANSI code page, with no best-fit
// substitutes. UTF-8 as the code page represents everything and accepts
// no substitution flags.
orvi::AnsiText ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL substituted = FALSE;
  BOOL* report = utf8 ? nullptr : &substituted;
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_ACP, flags, text.c_str(), length, nullptr, 0, nullptr, report);
  std::string bytes(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, flags, text.c_str(), length, bytes.data(), size, nullptr, report);
  return {bytes, size > 0 && !substituted};
}

std::wstring FromAnsi(const std::string& text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The service adds "\<queue>.ini" to the value itself.
orvi::AnsiText DataDirectory(MSIHANDLE install) {
  const orvi::AnsiText given = ToAnsi(orvi::Property(install, L"DATADIRECTORY"));
  const orvi::AnsiText folder{orvi::WithoutTrailingBackslash(given.bytes), given.exact};
  if (folder.bytes != given.bytes) MsiSetPropertyW(install, L"DATADIRECTORY", FromAnsi(folder.bytes).c_str());
  return folder;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckInstallValues(MSIHANDLE install) {
  const orvi::InstallValues values{
      ToAnsi(orvi::Property(install, L"PRINTERNAME")), ToAnsi(orvi::Property(install, L"DRIVERNAME")),
      ToAnsi(orvi::Property(install, L"PRINTERPORT")), ToAnsi(orvi::Property(install, L"ALLOWEDORIGINS")),
      DataDirectory(install)};
  const std::string problem = orvi::InstallValuesProblem(values);
  if (!problem.empty()) {
    orvi::Report(install, INSTALLMESSAGE_ERROR, FromAnsi(problem));
    return ERROR_INSTALL_FAILURE;
  }
  // The driver may be installed after the package: said, not refused.
  const std::string missingDriver = MissingDriverProblem("DRIVERNAME", values.driverName.bytes.c_str());
  if (!missingDriver.empty())
    orvi::Report(install, INSTALLMESSAGE_WARNING,
                 FromAnsi("Warning: " + missingDriver +
                          ". The installation goes on; until that driver is installed, the detection service adds "
                          "no queue for the label printers and says so in its log."));
  return ERROR_SUCCESS;
}
