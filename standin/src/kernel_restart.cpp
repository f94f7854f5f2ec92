// RegisterApplicationRestart: the registration is kept for tests in this
// process, and written to STANDIN_RESTART_LOG for tests of a child process.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "standin/control.h"
#include "standin/control_user.h"
#include "standin/kernel.h"

namespace {

struct Restart {
  std::mutex mutex;
  std::optional<standin::RestartRegistration> registration;
};
Restart& restart() {
  static auto* r = new Restart;
  return *r;
}

void ResetRestart() {
  std::lock_guard<std::mutex> lock(restart().mutex);
  restart().registration.reset();
}
const bool registered = standin::RegisterResetHook(&ResetRestart);

// The documented limit of the command line, in characters.
constexpr size_t kMaxCommandLine = 1024;

void AppendToLog(const standin::RestartRegistration& r) {
  const char* path = std::getenv("STANDIN_RESTART_LOG");
  if (path == nullptr) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "flags=%#x commandLine=%ls\n", static_cast<unsigned>(r.flags), r.commandLine.c_str());
    std::fclose(f);
  }
}

}  // namespace

namespace standin {
std::optional<RestartRegistration> RegisteredRestart() {
  std::lock_guard<std::mutex> lock(restart().mutex);
  return restart().registration;
}
}  // namespace standin

HRESULT WINAPI RegisterApplicationRestart(LPCWSTR pwzCommandline, DWORD dwFlags) {
  STANDIN_ENTER("RegisterApplicationRestart", E_FAIL);
  const std::wstring commandLine = pwzCommandline ? pwzCommandline : L"";
  if (commandLine.size() > kMaxCommandLine ||
      (dwFlags & ~static_cast<DWORD>(RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_PATCH | RESTART_NO_REBOOT)))
    return E_INVALIDARG;
  const standin::RestartRegistration r{commandLine, dwFlags};
  {
    std::lock_guard<std::mutex> lock(restart().mutex);
    restart().registration = r;
  }
  AppendToLog(r);
  return S_OK;
}
