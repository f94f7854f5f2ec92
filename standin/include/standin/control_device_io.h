// Test control of device reads that never complete: a USB printer whose
// firmware is stuck, or a driver that never finishes the read.
#pragma once

#include <cstddef>
#include <string>

namespace standin {

// The device path opens (as InstallDeviceFile), but no read on it ever
// returns data. An overlapped read stays pending until CancelIoEx completes
// it with ERROR_OPERATION_ABORTED; a synchronous read blocks until Reset.
void InstallSilentDevice(const std::string& devicePath);
// Overlapped reads issued and neither completed nor cancelled; a read left
// pending when its handle is closed still counts.
size_t PendingDeviceReads();

}  // namespace standin
