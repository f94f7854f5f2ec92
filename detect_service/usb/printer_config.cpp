#include <cstring>

#include "detect_service/usb/kernel_handle.h"
#include "detect_service/usb/usb_devices.h"
#include "settings_store/trace.h"

namespace {

struct ReadOutcome {
  ConfigRead result;
  DWORD bytes;
  DWORD error;
};

// One overlapped read, waited for kConfigReadTimeoutMs at most. A read that
// has not completed by then is cancelled, and its end awaited, so nothing
// writes into the buffer after the return.
ReadOutcome ReadWithTimeout(HANDLE port, unsigned char* buffer, DWORD size) {
  KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!event) return {ConfigRead::Answered, 0, GetLastError()};
  OVERLAPPED overlapped;
  std::memset(&overlapped, 0, sizeof(overlapped));
  overlapped.hEvent = event.get();
  if (!ReadFile(port, buffer, size, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING)
    return {ConfigRead::Answered, 0, GetLastError()};
  const bool completed = WaitForSingleObject(event.get(), kConfigReadTimeoutMs) == WAIT_OBJECT_0;
  if (!completed) CancelIoEx(port, &overlapped);
  DWORD bytes = 0;
  // A read that completed between the wait and the cancellation still counts.
  if (GetOverlappedResult(port, &overlapped, &bytes, TRUE)) return {ConfigRead::Answered, bytes, NO_ERROR};
  const DWORD error = GetLastError();
  if (!completed && error == ERROR_OPERATION_ABORTED) return {ConfigRead::NoAnswer, 0, error};
  return {ConfigRead::Answered, 0, error};
}

}  // namespace

HANDLE OpenUsbPort(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

ConfigRead GetPrinterConfig(const char* pszDevPath, unsigned char* block) {
  unsigned char buffer[kPrinterConfigSize];
  std::memset(buffer, 0, sizeof(buffer));
  WriteTrace("获取打印机设备GetPrinterConfig pszDevPath: %s\r\n", pszDevPath);
  KernelHandle port(OpenUsbPort(pszDevPath), INVALID_HANDLE_VALUE);
  if (!port) {
    WriteTrace("GetPrinterConfig OpenUsbPort %s失败！Error=%d\r\n", pszDevPath, static_cast<int>(GetLastError()));
    return ConfigRead::NotOpened;
  }
  const ReadOutcome read = ReadWithTimeout(port.get(), buffer, sizeof(buffer));
  if (read.result == ConfigRead::NoAnswer) {
    WriteTrace("GetPrinterConfig ReadFile %s: no answer in %d ms, read cancelled\r\n", pszDevPath,
               static_cast<int>(kConfigReadTimeoutMs));
    return ConfigRead::NoAnswer;
  }
  WriteTrace("获取打印机配置GetPrinterConfig ReadFile dwRead=%d Error=%d\r\n", static_cast<int>(read.bytes),
             static_cast<int>(read.error));
  std::memcpy(block, buffer, read.bytes < sizeof(buffer) ? read.bytes : sizeof(buffer));
  return ConfigRead::Answered;
}
