// The package's actions that keep the tray program running across an
// upgrade or repair: the sessions where it runs are recorded before
// anything changes, and once the new files are in place it is started in
// each of them where it does not run again already.
#include "installer/checks/msi_session.h"
// These need windows.h, which the line above brings, first.
#include <tlhelp32.h>
#include <userenv.h>
#include <wtsapi32.h>

#include <set>
#include <string>
#include <vector>

#include "installer/checks/tray_restart.h"

namespace {

constexpr wchar_t kTrayProgram[] = L"ORVIPrintService.exe";

// Sessions where a process of that name runs now.
std::vector<unsigned long> SessionsRunningTheTray() {
  std::vector<unsigned long> sessions;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return sessions;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    DWORD session = 0;
    if (_wcsicmp(entry.szExeFile, kTrayProgram) == 0 && ProcessIdToSessionId(entry.th32ProcessID, &session))
      sessions.push_back(session);
  }
  CloseHandle(snapshot);
  return sessions;
}

std::wstring Failed(const wchar_t* call) {
  return std::wstring(call) + L" failed, error " + std::to_wstring(GetLastError());
}

// Starts the program as the session's user on that user's desktop, with
// that user's environment. Empty when started; else what failed.
std::wstring StartInSession(unsigned long session, const std::wstring& program) {
  HANDLE token = nullptr;
  // Fails when the user has logged off since: nothing to start then.
  if (!WTSQueryUserToken(session, &token)) return Failed(L"WTSQueryUserToken");
  void* environment = nullptr;
  const bool ownEnvironment = CreateEnvironmentBlock(&environment, token, FALSE) != FALSE;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  wchar_t desktop[] = L"winsta0\\default";
  startup.lpDesktop = desktop;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + program + L"\"";
  const BOOL started = CreateProcessAsUserW(token, program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                            ownEnvironment ? CREATE_UNICODE_ENVIRONMENT : 0, environment, nullptr,
                                            &startup, &process);
  const std::wstring result = started ? L"" : Failed(L"CreateProcessAsUser");
  if (started) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (ownEnvironment) DestroyEnvironmentBlock(environment);
  CloseHandle(token);
  return result;
}

}  // namespace

// Immediate, before the Restart Manager or the package closes the program.
extern "C" __declspec(dllexport) UINT __stdcall RecordTraySessions(MSIHANDLE install) {
  const std::wstring sessions = orvi::SessionList(SessionsRunningTheTray());
  MsiSetPropertyW(install, L"TraySessions", sessions.c_str());
  orvi::Report(install, INSTALLMESSAGE_INFO,
               sessions.empty() ? L"The tray program runs in no session."
                                : L"The tray program runs in sessions " + sessions + L".");
  return ERROR_SUCCESS;
}

// Deferred, without impersonation (as LocalSystem, which may ask for a
// session's user token), once the new files are installed.
extern "C" __declspec(dllexport) UINT __stdcall StartTrayInSessions(MSIHANDLE install) {
  const auto restart = orvi::ParseTrayRestart(orvi::Property(install, L"CustomActionData"));
  if (!restart) return ERROR_SUCCESS;
  const std::vector<unsigned long> now = SessionsRunningTheTray();
  const std::set<unsigned long> running(now.begin(), now.end());
  for (unsigned long session : restart->sessions) {
    const std::wstring which = L"session " + std::to_wstring(session);
    if (running.count(session)) {
      orvi::Report(install, INSTALLMESSAGE_INFO, L"The tray program runs again in " + which + L".");
      continue;
    }
    const std::wstring problem = StartInSession(session, restart->program);
    orvi::Report(install, INSTALLMESSAGE_INFO,
                 problem.empty() ? L"The tray program is started in " + which + L"."
                                 : L"The tray program could not be started in " + which + L": " + problem +
                                       L". It starts at the user's next logon.");
  }
  return ERROR_SUCCESS;
}
