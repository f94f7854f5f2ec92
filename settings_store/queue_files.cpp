// The per-queue file names: "<data directory>\<queue name>.ini" and ".bin".
#include <cstring>
#include <string>

#include "platform/win32.h"
#include "settings_store/settings_store.h"

namespace orvi {

bool HoldsAnyOf(const char* text, const char* characters) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (IsDBCSLeadByte(static_cast<BYTE>(*p))) {
      if (*++p == '\0') break;
    } else if (std::strchr(characters, *p) != nullptr) {
      return true;
    }
  }
  return false;
}

bool IsPlainFileName(const char* name) {
  if (name == nullptr) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return !HoldsAnyOf(name, "\\/:");
}

QueueFilePath FormQueueFilePath(const char* dataDirectory, const char* printerName, QueueFile kind,
                                char (&out)[kPathBufferSize]) {
  out[0] = '\0';
  if (!IsPlainFileName(printerName)) return QueueFilePath::NotAPlainName;
  const char* extension = kind == QueueFile::Settings ? ".ini" : ".bin";
  const std::string path = std::string(dataDirectory) + "\\" + printerName + extension;
  if (path.size() > kPathBufferSize - 1) return QueueFilePath::TooLong;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return QueueFilePath::Formed;
}

}  // namespace orvi
