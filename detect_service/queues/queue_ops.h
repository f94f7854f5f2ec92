// Adding, deleting and configuring one queue of the driver.
#pragma once

#include "platform/win32.h"

// GetPrinterA level 2 reads into a buffer of this size.
constexpr DWORD kInfoBufferSize = 10240;

// Adds a queue with Position n on the installed driver and port, named
// "<PrinterName> #<n-1>", or "#<n>", "#<n+1>"... when that name is held.
void AddPrinterQueue(int n);
// False when the queue is still there.
bool DeletePrinterQueue(const char* name);
// Writes `value` as print quality and y-resolution into the default device
// mode of the queue open as `printer` (full access; the caller closes it).
void SetResolution(const char* name, int value, HANDLE printer);

// "Position" of an open queue; false when it has none.
bool ReadPosition(HANDLE printer, DWORD* position);
void WritePosition(HANDLE printer, DWORD position);

// Opens a queue by name with PRINTER_ALL_ACCESS; null when it does not open.
HANDLE OpenQueueForChange(const char* name);
