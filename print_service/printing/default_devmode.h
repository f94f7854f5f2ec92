// A queue's default device mode, read into a locked movable block.
#pragma once

#include "platform/win32.h"

namespace orvi {

// Empty (get() is null) when the size, the block or the lock could not be
// had, or the spooler did not fill it; a block too short to hold the print
// quality counts as none.
class DevModeBlock {
 public:
  DevModeBlock(HANDLE hPrinter, LPWSTR wideName);
  ~DevModeBlock();
  DevModeBlock(const DevModeBlock&) = delete;
  DevModeBlock& operator=(const DevModeBlock&) = delete;
  const DEVMODEW* get() const { return devMode_; }

 private:
  HGLOBAL block_ = nullptr;
  DEVMODEW* devMode_ = nullptr;
};

}  // namespace orvi
