#include "installer/checks/service_recovery.h"

#include "platform/win32.h"

namespace orvi {
namespace {

std::string Failed(const char* call) { return std::string(call) + " failed, error " + std::to_string(GetLastError()); }

class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ~ServiceHandle() {
    if (handle_ != nullptr) CloseServiceHandle(handle_);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  SC_HANDLE get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

}  // namespace

std::string SetRestartOnFailure(const std::wstring& serviceName) {
  const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) return Failed("OpenSCManager");
  const ServiceHandle service(OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_CHANGE_CONFIG));
  if (service.get() == nullptr) return Failed("OpenService");
  SC_ACTION actions[] = {{SC_ACTION_RESTART, kRestartDelayMs}, {SC_ACTION_RESTART, kRestartDelayMs},
                         {SC_ACTION_NONE, 0}};
  wchar_t none[] = L"";
  SERVICE_FAILURE_ACTIONSW failureActions{kFailureCountResetSeconds, none, none, 3, actions};
  if (!ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &failureActions))
    return Failed("ChangeServiceConfig2");
  return {};
}

}  // namespace orvi
