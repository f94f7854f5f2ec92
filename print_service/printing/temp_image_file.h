// Where the print path keeps its image file, "tempOV.JPG" in the parent
// folder of the all-users Documents folder, and how one request holds it.
#pragma once

#include <optional>
#include <string>

#include "platform/win32.h"

namespace orvi {

// From the all-users Documents folder to the file path: the folder is cut
// after its last backslash and "\tempOV.JPG" appended (the doubled
// backslash is harmless on Windows). No value when the path would not fit
// MAX_PATH units with its terminator.
std::optional<std::wstring> TempImagePathFromDocuments(const std::wstring& documentsFolder);

// Asks the shell for the folder and forms the path; on failure logs why
// and gives no value.
std::optional<std::wstring> TempImageFilePath();

// The image file of one request. The folder is shared by every user of the
// PC, so the file is held from its save until the job is done: opened
// sharing nothing (no one else can read, write, replace or delete it
// meanwhile) and deleted when the holder closes it, on every path, and by
// the system should the process end first.
class HeldImageFile {
 public:
  HeldImageFile() = default;
  ~HeldImageFile() { Close(); }
  HeldImageFile(const HeldImageFile&) = delete;
  HeldImageFile& operator=(const HeldImageFile&) = delete;

  // Creates the file at `path` afresh (one left there is deleted first, so
  // nothing it pointed at is written) and writes `bytes`. False, holding
  // nothing, when it cannot; the last error tells why.
  bool Create(const std::wstring& path, const std::string& bytes);
  bool held() const { return file_ != INVALID_HANDLE_VALUE; }
  // Closes the file, which deletes it.
  void Close();

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace orvi
