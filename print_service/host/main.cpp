// ORVIPrintService: a hidden tray window and the local HTTP server.
#include <thread>

#include "platform/win32.h"
#include "print_service/api/http_server.h"
#include "print_service/host/restart_registration.h"
#include "print_service/host/single_instance.h"
#include "print_service/host/tray.h"
#include "print_service/logging/service_log.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  const orvi::SingleInstance instanceOfSession;
  if (!instanceOfSession.first()) return 0;  // the first copy serves
  orvi::RegisterForRestartAfterUpdate();
  orvi::OpenServiceLogOfUser(commandLine);
  orvi::CreateTrayWindow(instance);
  orvi::AddTrayIcon();
  // Never joined: the server lives until the process ends.
  std::thread(orvi::RunHttpServer, &orvi::PostServerState).detach();
  const int exitCode = orvi::RunMessageLoop();
  orvi::CloseServiceLog();  // every line on disk before the process ends
  return exitCode;
}
