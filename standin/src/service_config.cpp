// The service control manager's side for installers: opening installed
// services and setting their failure actions. Service names compare
// without regard to letter case, as Windows compares them.
#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

#include "standin/control.h"
#include "standin/control_service.h"
#include "standin/service.h"

namespace {

struct Installed {
  std::optional<standin::FailureActions> failureActions;
};

struct Config {
  std::mutex mutex;
  std::map<std::wstring, Installed> services;  // by lower-case name
  std::map<SC_HANDLE, std::pair<std::wstring, DWORD>> open;  // service handle -> name, access
};
Config& config() {
  static auto* c = new Config;
  return *c;
}

void ResetConfig() {
  std::lock_guard<std::mutex> lock(config().mutex);
  config().services.clear();
  config().open.clear();
}
const bool registered = standin::RegisterResetHook(&ResetConfig);

std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return s;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Manager handles and service handles share the kind; a service handle is
// one this file knows by name.
bool IsManager(SC_HANDLE h) {
  return standin::IsOpenHandle(h, standin::HandleKind::Service) && !config().open.count(h);
}

}  // namespace

namespace standin {

void InstallService(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(config().mutex);
  config().services[Lower(name)];
}

std::optional<FailureActions> ServiceFailureActions(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(config().mutex);
  auto it = config().services.find(Lower(name));
  return it == config().services.end() ? std::nullopt : it->second.failureActions;
}

}  // namespace standin

SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR, LPCWSTR, DWORD) {
  STANDIN_ENTER("OpenSCManagerW", nullptr);
  std::lock_guard<std::mutex> lock(config().mutex);
  return static_cast<SC_HANDLE>(standin::OpenHandle(standin::HandleKind::Service));
}

SC_HANDLE WINAPI OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
  STANDIN_ENTER("OpenServiceW", nullptr);
  std::lock_guard<std::mutex> lock(config().mutex);
  if (!IsManager(hSCManager)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (lpServiceName == nullptr || !config().services.count(Lower(lpServiceName))) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  auto h = static_cast<SC_HANDLE>(standin::OpenHandle(standin::HandleKind::Service));
  config().open[h] = {Lower(lpServiceName), dwDesiredAccess};
  return h;
}

BOOL WINAPI ChangeServiceConfig2W(SC_HANDLE hService, DWORD dwInfoLevel, LPVOID lpInfo) {
  STANDIN_ENTER("ChangeServiceConfig2W", FALSE);
  std::lock_guard<std::mutex> lock(config().mutex);
  auto it = config().open.find(hService);
  if (it == config().open.end()) return Fail(ERROR_INVALID_HANDLE);
  if (!(it->second.second & SERVICE_CHANGE_CONFIG)) return Fail(ERROR_ACCESS_DENIED);
  if (dwInfoLevel != SERVICE_CONFIG_FAILURE_ACTIONS) return Fail(ERROR_INVALID_LEVEL);
  if (lpInfo == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const auto* info = static_cast<const SERVICE_FAILURE_ACTIONSW*>(lpInfo);
  standin::FailureActions actions;
  actions.resetPeriod = info->dwResetPeriod;
  actions.rebootMessage = info->lpRebootMsg ? info->lpRebootMsg : L"";
  actions.command = info->lpCommand ? info->lpCommand : L"";
  if (info->cActions > 0 && info->lpsaActions == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  actions.actions.assign(info->lpsaActions, info->lpsaActions + info->cActions);
  config().services[it->second.first].failureActions = actions;
  return TRUE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  STANDIN_ENTER("CloseServiceHandle", FALSE);
  std::lock_guard<std::mutex> lock(config().mutex);
  config().open.erase(hSCObject);
  return standin::CloseHandleOf(hSCObject, standin::HandleKind::Service) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}
