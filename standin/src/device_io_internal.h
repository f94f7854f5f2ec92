// Between the file calls (files.cpp) and the device reads that never
// complete (device_io.cpp).
#pragma once

#include <string>

#include "standin/files.h"

namespace standin::device_io {

// `lowerPath`: a device path as files.cpp keys it.
bool IsSilent(const std::string& lowerPath);
// ReadFile on a silent device: pending when overlapped, else blocking until
// Reset.
BOOL ReadSilent(HANDLE file, LPOVERLAPPED overlapped);
// A read that completed at once: the record says so and its event is set.
void CompleteAtOnce(LPOVERLAPPED overlapped, DWORD bytes);

}  // namespace standin::device_io
