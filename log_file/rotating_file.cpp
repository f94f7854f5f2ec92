#include "log_file/rotating_file.h"


namespace orvi {

bool CreateFolderPath(const std::wstring& folder) {
  // Each folder from the first below the drive ("C:\a", "C:\a\b", ...);
  // those that exist already answer ERROR_ALREADY_EXISTS.
  for (size_t at = folder.find(L'\\', 3); ; at = folder.find(L'\\', at + 1)) {
    const std::wstring step = folder.substr(0, at);
    if (!CreateDirectoryW(step.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (at == std::wstring::npos) return true;
  }
}

RotatingFile::RotatingFile(std::wstring folder, std::wstring name, LogFileLimits limits)
    : folder_(std::move(folder)), name_(std::move(name)), limits_(limits) {}

RotatingFile::~RotatingFile() { Close(); }

std::wstring RotatingFile::PathOf(int index) const {
  std::wstring path = folder_ + L"\\" + name_;
  if (index > 0) path += L"." + std::to_wstring(index);
  return path + L".log";
}

std::string RotatingFile::lastFailure() const {
  return std::string(failedCall_) + " failed with error " + std::to_string(lastError_);
}

bool RotatingFile::Fail(const char* call) {
  failedCall_ = call;
  lastError_ = GetLastError();
  Close();
  return false;
}

bool RotatingFile::Open(DWORD disposition) {
  if (!CreateFolderPath(folder_)) return Fail("CreateDirectoryW");
  // Others may read it while it is written (an editor, a copy for support),
  // and may rename or delete it.
  file_ = CreateFileW(PathOf(0).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return Fail("CreateFileW");
  size_ = SetFilePointer(file_, 0, nullptr, FILE_END);
  if (size_ == INVALID_SET_FILE_POINTER) return Fail("SetFilePointer");
  return true;
}

void RotatingFile::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

// Moves every file one place up, the oldest out. When the current file
// cannot be moved (another program holds it without sharing its deletion),
// it is emptied instead, so that the bound holds; its lines are lost.
bool RotatingFile::Rotate() {
  Close();
  for (int index = limits_.keptFiles - 1; index > 1; --index)
    MoveFileExW(PathOf(index - 1).c_str(), PathOf(index).c_str(), MOVEFILE_REPLACE_EXISTING);
  const bool moved = limits_.keptFiles > 1 &&
                     MoveFileExW(PathOf(0).c_str(), PathOf(1).c_str(), MOVEFILE_REPLACE_EXISTING);
  return Open(moved ? OPEN_ALWAYS : CREATE_ALWAYS);
}

// Whole lines go to a file as long as they fit; a line longer than a whole
// file goes alone into a new one.
bool RotatingFile::Append(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (file_ == INVALID_HANDLE_VALUE && !Open(OPEN_ALWAYS)) return false;
    const size_t room = size_ < limits_.maxBytes ? limits_.maxBytes - size_ : 0;
    size_t piece = bytes.size() - done;
    if (piece > room) {
      const size_t lastFitting = room > 0 ? bytes.rfind('\n', done + room - 1) : std::string::npos;
      if (lastFitting != std::string::npos && lastFitting >= done) {
        piece = lastFitting + 1 - done;
      } else if (size_ > 0) {
        if (!Rotate()) return false;
        continue;
      } else {
        const size_t lineEnd = bytes.find('\n', done);
        piece = lineEnd == std::string::npos ? bytes.size() - done : lineEnd + 1 - done;
      }
    }
    if (!Write(bytes.data() + done, piece)) return false;
    done += piece;
  }
  return true;
}

bool RotatingFile::Write(const char* data, size_t size) {
  DWORD written = 0;
  if (!WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) || written != size)
    return Fail("WriteFile");
  size_ += written;
  return true;
}

}  // namespace orvi
