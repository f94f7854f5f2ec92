// The package's action that gives the detection service its recovery
// (wixl has no ServiceConfig element): deferred, without impersonation,
// after the service is installed; its data is the service's name.
#include <string>

#include "installer/checks/msi_session.h"
#include "installer/checks/service_recovery.h"

extern "C" __declspec(dllexport) UINT __stdcall SetServiceRecovery(MSIHANDLE install) {
  const std::wstring service = orvi::Property(install, L"CustomActionData");
  const std::string problem = orvi::SetRestartOnFailure(service);
  // A service without recovery still works: said, not failed.
  orvi::Report(install, problem.empty() ? INSTALLMESSAGE_INFO : INSTALLMESSAGE_WARNING,
               problem.empty() ? service + L" restarts " + std::to_wstring(orvi::kRestartDelayMs / 1000) +
                                     L" s after its first and second failure; the count starts again after a day."
                               : L"Warning: the recovery of " + service + L" is not set: " +
                                     std::wstring(problem.begin(), problem.end()) + L".");
  return ERROR_SUCCESS;
}
