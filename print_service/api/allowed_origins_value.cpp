#include "print_service/api/allowed_origins_value.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "settings_store/settings_store.h"

namespace orvi {
namespace {

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's bytes; terminating zeros (one per string of a REG_MULTI_SZ)
// separate origins like spaces do. Nothing when the key has no such value.
std::optional<OriginPolicy> PolicyOfValue(HKEY key) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExA(key, kAllowedOriginsValue, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS || !IsTextType(type)) return RefuseAllOrigins();
  std::vector<char> text(size + 1, '\0');
  status = RegQueryValueExA(key, kAllowedOriginsValue, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size);
  if (status != ERROR_SUCCESS || !IsTextType(type)) return RefuseAllOrigins();
  return ParseOriginPolicy(std::string_view(text.data(), size));
}

struct Place {
  HKEY root;
  const char* key;
  REGSAM view;
};

std::optional<OriginPolicy> PolicyAt(const Place& place) {
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExA(place.root, place.key, 0, KEY_READ | place.view, &key);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) return RefuseAllOrigins();
  std::optional<OriginPolicy> policy = PolicyOfValue(key);
  RegCloseKey(key);
  return policy;
}

}  // namespace

OriginPolicy ReadAllowedOrigins() {
  // Group Policy keeps a 64-bit Windows' machine policies in its 64-bit
  // view; the installer's value lives in the 32-bit view of this program.
  const Place places[] = {
      {HKEY_LOCAL_MACHINE, kPolicyKey, KEY_WOW64_64KEY},
      {HKEY_CURRENT_USER, kPolicyKey, 0},
      {HKEY_LOCAL_MACHINE, kDataDirectoryKey, 0},
  };
  for (const Place& place : places)
    if (std::optional<OriginPolicy> policy = PolicyAt(place)) return *policy;
  return {};
}

}  // namespace orvi
