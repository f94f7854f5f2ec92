// The installation values of the service, read again at every run.
#pragma once

#include <cstddef>

constexpr int kNameBufferSize = 256;

extern char szPrinterName[kNameBufferSize];  // base name of every queue name
extern char szDriverName[kNameBufferSize];   // the driver of the service's queues
extern char szPrinterPort[kNameBufferSize];  // the port of the queues it adds

// Reads "PrinterName", "DriverName" and "PrinterPort" from HKLM
// "SOFTWARE\<service name>" (created when missing). When the key does not
// open, the values of the previous run stay. A value too long for its
// buffer reads as missing.
void ReadServiceSettings();

// Why the installation values cannot be used for a run; null when they can.
// Each value must be present (not empty), PrinterName must be a name the
// spooler accepts for a queue (no \, "," or "!"); every queue name the service may
// form from PrinterName must fit a name buffer and, with `dataDirectory`
// (null when it is not known), the settings-file paths of the store.
const char* ServiceSettingsProblem(const char* printerName, const char* driverName, const char* printerPort,
                                   const char* dataDirectory);
