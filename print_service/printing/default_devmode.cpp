#include "print_service/printing/default_devmode.h"

#include <cstddef>

namespace orvi {

DevModeBlock::DevModeBlock(HANDLE hPrinter, LPWSTR wideName) {
  LONG size = DocumentPropertiesW(nullptr, hPrinter, wideName, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(offsetof(DEVMODEW, dmPrintQuality) + sizeof(short))) return;
  block_ = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
  if (block_ == nullptr) return;
  auto* locked = static_cast<DEVMODEW*>(GlobalLock(block_));
  if (locked == nullptr) return;
  if (DocumentPropertiesW(nullptr, hPrinter, wideName, locked, nullptr, DM_OUT_BUFFER) < 0) {
    GlobalUnlock(block_);
    return;
  }
  devMode_ = locked;
}

DevModeBlock::~DevModeBlock() {
  if (devMode_ != nullptr) GlobalUnlock(block_);
  if (block_ != nullptr) GlobalFree(block_);
}

}  // namespace orvi
