// Device reads that never complete, and the completion and cancellation of
// overlapped reads. The files keep the device paths and their handles
// (files.cpp); this part keeps the reads that are still pending.
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "device_io_internal.h"
#include "standin/control.h"
#include "standin/control_device_io.h"
#include "standin/control_files.h"
#include "standin/kernel.h"
#include "standin/overlapped_io.h"

namespace {

// NTSTATUS values that OVERLAPPED::Internal holds.
constexpr ULONG_PTR kStatusSuccess = 0;
constexpr ULONG_PTR kStatusPending = 0x103;
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;

struct PendingRead {
  HANDLE file;
  LPOVERLAPPED overlapped;
};

struct DeviceReads {
  std::mutex mutex;
  std::condition_variable reset;
  unsigned generation = 0;  // raised by Reset: releases blocked reads
  std::set<std::string> silent;
  std::vector<PendingRead> pending;
};

DeviceReads& reads() {
  static auto* r = new DeviceReads;
  return *r;
}

// Pending records belong to the product; after a Reset they are forgotten,
// never written.
void ResetDeviceReads() {
  DeviceReads& r = reads();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.silent.clear();
  r.pending.clear();
  ++r.generation;
  r.reset.notify_all();
}
const bool registered = standin::RegisterResetHook(&ResetDeviceReads);

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

namespace standin::device_io {

bool IsSilent(const std::string& lowerPath) {
  DeviceReads& r = reads();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.silent.count(lowerPath) != 0;
}

BOOL ReadSilent(HANDLE file, LPOVERLAPPED overlapped) {
  DeviceReads& r = reads();
  if (overlapped == nullptr) {
    std::unique_lock<std::mutex> lock(r.mutex);
    const unsigned started = r.generation;
    r.reset.wait(lock, [&] { return r.generation != started; });
    SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
  }
  if (overlapped->hEvent != nullptr) ResetEvent(overlapped->hEvent);
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    overlapped->Internal = kStatusPending;
    overlapped->InternalHigh = 0;
    r.pending.push_back({file, overlapped});
  }
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

void CompleteAtOnce(LPOVERLAPPED overlapped, DWORD bytes) {
  overlapped->Internal = kStatusSuccess;
  overlapped->InternalHigh = bytes;
  if (overlapped->hEvent != nullptr) SetEvent(overlapped->hEvent);
}

}  // namespace standin::device_io

BOOL WINAPI GetOverlappedResult(HANDLE, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
  STANDIN_ENTER("GetOverlappedResult", FALSE);
  if (lpOverlapped == nullptr || lpNumberOfBytesTransferred == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DeviceReads& r = reads();
  auto status = [&] {
    std::lock_guard<std::mutex> lock(r.mutex);
    return lpOverlapped->Internal;
  };
  if (status() == kStatusPending) {
    // Windows would wait on the file handle without an event; the stand-in
    // needs the event.
    if (!bWait || lpOverlapped->hEvent == nullptr) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    WaitForSingleObject(lpOverlapped->hEvent, INFINITE);
  }
  std::lock_guard<std::mutex> lock(r.mutex);
  *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
  if (lpOverlapped->Internal == kStatusSuccess) return TRUE;
  SetLastError(lpOverlapped->Internal == kStatusCancelled ? ERROR_OPERATION_ABORTED : ERROR_IO_INCOMPLETE);
  return FALSE;
}

BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
  STANDIN_ENTER("CancelIoEx", FALSE);
  std::vector<HANDLE> events;
  size_t cancelled = 0;
  {
    DeviceReads& r = reads();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.pending.begin(); it != r.pending.end();) {
      if (it->file != hFile || (lpOverlapped != nullptr && it->overlapped != lpOverlapped)) {
        ++it;
        continue;
      }
      it->overlapped->Internal = kStatusCancelled;
      it->overlapped->InternalHigh = 0;
      if (it->overlapped->hEvent != nullptr) events.push_back(it->overlapped->hEvent);
      it = r.pending.erase(it);
      ++cancelled;
    }
  }
  for (HANDLE e : events) SetEvent(e);
  if (cancelled == 0) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

namespace standin {

void InstallSilentDevice(const std::string& devicePath) {
  InstallDeviceFile(devicePath, {});
  DeviceReads& r = reads();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.silent.insert(Lower(devicePath));
}

size_t PendingDeviceReads() {
  DeviceReads& r = reads();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.pending.size();
}

}  // namespace standin
