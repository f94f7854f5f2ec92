#include "print_service/api/allowed_origins_value.h"

#include <string>
#include <vector>

#include "platform/win32.h"
#include "settings_store/settings_store.h"

namespace orvi {
namespace {

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's bytes; terminating zeros (one per string of a REG_MULTI_SZ)
// separate origins like spaces do.
OriginPolicy PolicyOfValue(HKEY key) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExA(key, kAllowedOriginsValue, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS || !IsTextType(type)) return RefuseAllOrigins();
  std::vector<char> text(size + 1, '\0');
  status = RegQueryValueExA(key, kAllowedOriginsValue, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size);
  if (status != ERROR_SUCCESS || !IsTextType(type)) return RefuseAllOrigins();
  return ParseOriginPolicy(std::string_view(text.data(), size));
}

}  // namespace

OriginPolicy ReadAllowedOrigins() {
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDataDirectoryKey, 0, KEY_READ, &key);
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) return RefuseAllOrigins();
  OriginPolicy policy = PolicyOfValue(key);
  RegCloseKey(key);
  return policy;
}

}  // namespace orvi
