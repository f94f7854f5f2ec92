// The attached label printers of one run: their device paths, how many are
// valid, and their configuration blocks.
#pragma once

#include "detect_service/usb/usb_devices.h"

// Called after every step of a run that may take a while (a configuration
// read, a queue added, named or deleted), so a caller can show progress.
using RunProgress = void (*)();

struct AttachedPrinters {
  char szDevicePath[kDevicePathEntries][kDevicePathSize];
  int count = 0;
  int enablePrinterNum = 0;  // printers whose byte 11 is 0, 1 or 2
  // A printer that did not answer is not asked again in the same run: each
  // such read costs the whole time-out.
  bool noAnswer[kDevicePathEntries] = {};
  unsigned char resolutionCode[kDevicePathEntries] = {};  // byte 11 of each block read
};

// Lists the printers, reads each block and counts the valid ones.
void ListAttachedPrinters(AttachedPrinters& printers, RunProgress progress);

// The block of entry k: all zero when the entry holds no path, the path
// does not open or the printer does not answer.
void ReadAttachedConfig(AttachedPrinters& printers, int k, unsigned char (&block)[kPrinterConfigSize]);
