// The package's own custom action (a DLL in its Binary table): before
// anything is installed, refuses installation values that the detection
// service would turn into broken queues, and warns of a driver name that
// names no installed driver. It talks to Windows Installer, an
// API the programs never use, so it includes the SDK headers itself.
#include <windows.h>
// The installer's headers need windows.h first.
#include <msi.h>
#include <msiquery.h>

#include <string>

#include "detect_service/queues/installed_driver.h"
#include "installer/checks/install_values.h"

namespace {

std::wstring Property(MSIHANDLE install, const wchar_t* name) {
  wchar_t none[1] = L"";
  DWORD size = 0;
  if (MsiGetPropertyW(install, name, none, &size) != ERROR_MORE_DATA) return L"";
  std::wstring value(size + 1, L'\0');
  size = static_cast<DWORD>(value.size());
  if (MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS) return L"";
  value.resize(size);
  return value;
}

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

// A message box in an interactive install, a line in the log of a silent
// one. The text goes in as a field, so brackets in it stay text.
void Report(MSIHANDLE install, INSTALLMESSAGE kind, UINT icon, const std::string& message) {
  PMSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringW(record, 0, L"[1]");
  MsiRecordSetStringW(record, 1, FromAnsi(message).c_str());
  MsiProcessMessage(install, INSTALLMESSAGE(kind | MB_OK | icon), record);
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckInstallValues(MSIHANDLE install) {
  const orvi::InstallValues values{ToAnsi(Property(install, L"PRINTERNAME")), ToAnsi(Property(install, L"DRIVERNAME")),
                                   ToAnsi(Property(install, L"PRINTERPORT")),
                                   ToAnsi(Property(install, L"ALLOWEDORIGINS"))};
  const std::string problem = orvi::InstallValuesProblem(values);
  if (!problem.empty()) {
    Report(install, INSTALLMESSAGE_ERROR, MB_ICONERROR, problem);
    return ERROR_INSTALL_FAILURE;
  }
  // The driver may be installed after the package: said, not refused.
  const std::string missingDriver = MissingDriverProblem("DRIVERNAME", values.driverName.bytes.c_str());
  if (!missingDriver.empty())
    Report(install, INSTALLMESSAGE_WARNING, MB_ICONWARNING,
           "Warning: " + missingDriver +
               ". The installation goes on; until that driver is installed, the detection service adds no "
               "queue for the label printers and says so in its log.");
  return ERROR_SUCCESS;
}
