// _wfopen: the wide path is a Windows path on the mapped C: drive.
#include <cerrno>
#include <string>

#include "standin/control.h"
#include "standin/files.h"
#include "standin/stdio_wide.h"
#include "files_internal.h"

FILE* _wfopen(const wchar_t* filename, const wchar_t* mode) {
  STANDIN_ENTER("_wfopen", nullptr);
  if (filename == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  std::filesystem::path mapped = standin::MapPath(std::wstring(filename));
  if (mapped.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::string narrowMode;
  for (const wchar_t* m = mode; *m; ++m) narrowMode += static_cast<char>(*m);
  // The runtime opens files sharing reading and writing with others; a
  // handle that shares neither keeps it out.
  const bool writes = narrowMode.find_first_of("wa+") != std::string::npos;
  const DWORD access = GENERIC_READ | (writes ? GENERIC_WRITE : 0);
  if (!standin::files_internal::SharingAllows(mapped, access, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
    errno = EACCES;
    return nullptr;
  }
  return std::fopen(mapped.c_str(), narrowMode.c_str());
}
