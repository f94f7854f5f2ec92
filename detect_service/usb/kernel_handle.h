// A kernel object handle (file, event) closed when it goes out of scope.
#pragma once

#include "platform/win32.h"

class KernelHandle {
 public:
  // `invalid`: the value the call that made the handle returns on failure.
  explicit KernelHandle(HANDLE handle, HANDLE invalid = nullptr) : handle_(handle == invalid ? nullptr : handle) {}
  ~KernelHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};
