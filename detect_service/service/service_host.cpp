#include "detect_service/service/service_host.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "detect_service/queues/reconcile.h"
#include "detect_service/service/event_log.h"
#include "detect_service/usb/usb_devices.h"
#include "settings_store/trace.h"

char szServiceName[kServiceNameSize] = "USB Printer Service ORVI";
SERVICE_STATUS m_ServiceStatus;
SERVICE_STATUS_HANDLE m_hServiceStatus;
HANDLE m_hExitEvent;

namespace {
std::mutex reconciliationLock;

typedef SERVICE_STATUS_HANDLE(WINAPI* RegisterHandlerFunction)(LPCSTR, LPHANDLER_FUNCTION_EX, LPVOID);

void SetStatusFields(DWORD state) {
  std::memset(&m_ServiceStatus, 0, sizeof(m_ServiceStatus));
  m_ServiceStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  m_ServiceStatus.dwCurrentState = state;
  m_ServiceStatus.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
}

// Binds RegisterServiceCtrlHandlerExA at run time and registers the
// handler; null when it cannot be bound or registered.
SERVICE_STATUS_HANDLE RegisterHandler() {
  HMODULE advapi = LoadLibraryA("advapi32.dll");
  if (advapi == nullptr) return nullptr;
  auto registerHandler = reinterpret_cast<RegisterHandlerFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(advapi, "RegisterServiceCtrlHandlerExA")));
  SERVICE_STATUS_HANDLE handle = nullptr;
  if (registerHandler != nullptr) handle = registerHandler(szServiceName, ServiceCtrlHandler, nullptr);
  DWORD error = GetLastError();
  FreeLibrary(advapi);
  SetLastError(error);
  return handle;
}
// The longest step between two progress reports of the first run is a
// configuration read that ends in its time-out; the hint leaves room for
// the spooler calls around it.
constexpr DWORD kStartWaitHintMs = 5 * kConfigReadTimeoutMs;

// While the first reconciliation runs the service is still starting: the
// SCM is told so, with a rising checkpoint after every step, and waits as
// long as the run makes progress. No control is accepted meanwhile, as
// Microsoft recommends for a start.
void ReportStartProgress() {
  m_ServiceStatus.dwCurrentState = SERVICE_START_PENDING;
  m_ServiceStatus.dwControlsAccepted = 0;
  m_ServiceStatus.dwWaitHint = kStartWaitHintMs;
  ++m_ServiceStatus.dwCheckPoint;
  SetServiceStatus(m_hServiceStatus, &m_ServiceStatus);
}

}  // namespace

void RunReconciliation(RunProgress progress) {
  std::lock_guard<std::mutex> lock(reconciliationLock);
  GetPrinterNum(progress);
}

DEV_BROADCAST_DEVICEINTERFACE_A UsbPrinterNotificationFilter() {
  DEV_BROADCAST_DEVICEINTERFACE_A filter;
  std::memset(&filter, 0, sizeof(filter));
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kUsbPrintInterfaceClass;
  return filter;
}

void InitService() {
  SetStatusFields(SERVICE_STOPPED);
  m_hServiceStatus = nullptr;
  SetProcessWindowStation(OpenWindowStationA("Winsta0", FALSE, MAXIMUM_ALLOWED));
  SetThreadDesktop(OpenDesktopA("Default", 0, FALSE, MAXIMUM_ALLOWED));
  m_hExitEvent = CreateEventA(nullptr, TRUE, FALSE, "");
}

void MyMain() {
  orvi::OpenTraceLog(orvi::TraceLogFolder());
  WriteTrace("Enter MyMain\r\n");
  InitService();
  SERVICE_TABLE_ENTRYA table[] = {{szServiceName, ServiceMain}, {nullptr, nullptr}};
  WriteTrace("szServiceName等于%s\r\n", szServiceName);
  if (!StartServiceCtrlDispatcherA(table)) {
    const DWORD error = GetLastError();
    WriteTrace("Register Service Main Function Error!");
    ReportServiceEvent(ServiceEvent::FailedToStart,
                       "The service could not start: StartServiceCtrlDispatcher failed with error " +
                           std::to_string(error) + " (the program runs only as a service, started by Windows).");
  }
  if (m_hExitEvent != nullptr) CloseHandle(m_hExitEvent);
  m_hExitEvent = nullptr;
  orvi::CloseTraceLog();
}

void WINAPI ServiceMain(DWORD dwArgc, LPSTR* lpszArgv) {
  if (dwArgc != 0 && lpszArgv != nullptr && lpszArgv[0] != nullptr) {
    std::strncpy(szServiceName, lpszArgv[0], kServiceNameSize - 1);
    szServiceName[kServiceNameSize - 1] = '\0';
  }
  WriteTrace("**** dwArgc=%d szServiceName=%s\r\n", static_cast<int>(dwArgc), szServiceName);
  m_hServiceStatus = RegisterHandler();
  if (m_hServiceStatus == nullptr) {
    const DWORD error = GetLastError();
    char text[64];
    std::snprintf(text, sizeof(text), "RegisterServiceCtrlHandler Failed ErrorCode=%d", static_cast<int>(error));
    WriteTrace("%s", text);
    ReportServiceEvent(ServiceEvent::FailedToStart,
                       "The service could not start: RegisterServiceCtrlHandlerEx failed with error " +
                           std::to_string(error) + ".");
    return;
  }
  ReportStartProgress();
  DEV_BROADCAST_DEVICEINTERFACE_A filter = UsbPrinterNotificationFilter();
  RegisterDeviceNotificationA(m_hServiceStatus, &filter, DEVICE_NOTIFY_SERVICE_HANDLE);
  RunReconciliation(&ReportStartProgress);
  SetStatusFields(SERVICE_RUNNING);
  SetServiceStatus(m_hServiceStatus, &m_ServiceStatus);
  ReportServiceEvent(ServiceEvent::Started, "The service started. Its log: " + orvi::TraceLogFolderAnsi() +
                                                "\\ORVIDetectService.log");
  WriteTrace("WaitForSingleObject m_hExitEvent");
  WaitForSingleObject(m_hExitEvent, INFINITE);
  ReportServiceEvent(ServiceEvent::Stopped, "The service stopped.");
  m_ServiceStatus.dwCurrentState = SERVICE_STOPPED;
  SetServiceStatus(m_hServiceStatus, &m_ServiceStatus);
  WriteTrace("Service stopped");
}
