#include "print_service/logging/service_log.h"

#include <atomic>
#include <cwchar>

#include "orvi_version.h"
#include "print_service/logging/request_scope.h"

namespace orvi {
namespace {
std::atomic<LogWriter*> serviceLog{nullptr};
}

std::optional<std::wstring> ServiceLogFolder() {
  WCHAR localAppData[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData) != S_OK)
    return std::nullopt;
  localAppData[MAX_PATH - 1] = 0;
  return std::wstring(localAppData) + L"\\ORVI\\Logs";
}

void OpenServiceLog(const std::wstring& folder) { serviceLog.store(new LogWriter(folder, kServiceLogName)); }

void OpenServiceLogOfUser(const wchar_t* commandLine) {
  if (commandLine != nullptr && std::wcsstr(commandLine, kNoLogFileSwitch) != nullptr) return;
  const std::optional<std::wstring> folder = ServiceLogFolder();
  if (!folder) return;
  OpenServiceLog(*folder);
  LogToServiceFile("ORVIPrintService " ORVI_VERSION " started.");
}

void CloseServiceLog() {
  LogWriter* log = serviceLog.load();
  if (log == nullptr) return;
  log->Post(CurrentLogSource(), "ORVIPrintService is closing.");
  log->Stop();
}

void UseServiceLog(LogWriter* log) { serviceLog.store(log); }

void LogToServiceFile(const std::string& text) {
  if (LogWriter* log = serviceLog.load()) log->Post(CurrentLogSource(), text);
}

}  // namespace orvi
