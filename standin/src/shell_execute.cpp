// ShellExecuteW: records what the program asked the shell to open; a path
// that does not exist on the drive fails as the shell's "file not found".
#include <filesystem>
#include <mutex>

#include "standin/control.h"
#include "standin/control_user.h"
#include "standin/shell.h"

namespace {

struct Opened {
  std::mutex mutex;
  std::vector<standin::ShellExecuteRecord> records;
};
Opened& opened() {
  static auto* o = new Opened;
  return *o;
}

void ResetOpened() {
  std::lock_guard<std::mutex> lock(opened().mutex);
  opened().records.clear();
}
const bool registered = standin::RegisterResetHook(&ResetOpened);

// The shell's "file not found" result (SE_ERR_FNF).
constexpr ULONG_PTR kFileNotFound = 2;
// Any value above 32 reports success.
constexpr ULONG_PTR kOpened = 42;

}  // namespace

namespace standin {
std::vector<ShellExecuteRecord> ShellExecutes() {
  std::lock_guard<std::mutex> lock(opened().mutex);
  return opened().records;
}
}  // namespace standin

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR, LPCWSTR, INT nShowCmd) {
  STANDIN_ENTER("ShellExecuteW", reinterpret_cast<HINSTANCE>(kFileNotFound));
  const std::wstring file = lpFile ? lpFile : L"";
  std::error_code ec;
  const std::filesystem::path mapped = standin::MapPath(file);
  if (mapped.empty() || !std::filesystem::exists(mapped, ec))
    return reinterpret_cast<HINSTANCE>(kFileNotFound);
  std::lock_guard<std::mutex> lock(opened().mutex);
  opened().records.push_back({lpOperation ? lpOperation : L"", file, nShowCmd});
  return reinterpret_cast<HINSTANCE>(kOpened);
}
