// A log file of bounded size: when a write would take it past its size, it
// becomes "<name>.1.log" (the older ones move up, the oldest is dropped)
// and a new "<name>.log" starts.
#pragma once

#include <string>

#include "platform/win32.h"

namespace orvi {

struct LogFileLimits {
  DWORD maxBytes;   // of one file
  int keptFiles;    // the current one and the older ones, at least 1
};

// 1 MiB a file, five files: at most 5 MiB a program.
constexpr LogFileLimits kLogFileLimits{1u << 20, 5};

class RotatingFile {
 public:
  // `folder` is created when it is missing (with its parents); `name` is the
  // file name without ".log".
  RotatingFile(std::wstring folder, std::wstring name, LogFileLimits limits);
  ~RotatingFile();
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  // Appends `bytes` (whole lines), opening the file first when it is not
  // open. False when they were not written: lastFailure() then says why
  // and the file is closed, to be opened again by the next call.
  bool Append(const std::string& bytes);
  // "CreateFileW failed with error 5" (the call that failed last).
  std::string lastFailure() const;
  // "<folder>\<name>.log", or with ".<index>" before ".log".
  std::wstring PathOf(int index) const;
  void Close();

 private:
  bool Open(DWORD disposition);
  bool Rotate();
  bool Write(const char* data, size_t size);
  bool Fail(const char* call);

  std::wstring folder_;
  std::wstring name_;
  LogFileLimits limits_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD size_ = 0;
  const char* failedCall_ = "";
  DWORD lastError_ = 0;
};

// Creates `folder` and the folders above it that are missing; false with
// the last error set when it does not exist afterwards.
bool CreateFolderPath(const std::wstring& folder);

}  // namespace orvi
