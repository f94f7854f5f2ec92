// What one reconciliation found and did, said in one line of the service's
// log, so that an administrator reads a run as one paragraph: its start,
// its traces, this summary.
#pragma once

#include <string>
#include <vector>

struct PrinterSeen {
  int resolutionCode = 0;  // byte 11 of its block
  bool noAnswer = false;   // cut off after the read's time-out
};

struct RunReport {
  std::vector<PrinterSeen> printers;
  int validPrinters = 0;
  int queuesBefore = 0;
  int added = 0;
  int deleted = 0;
  int renamed = 0;
  int markedOffline = 0;
  int broughtOnline = 0;
  int queuesAfter = 0;
  std::string stoppedBecause;  // empty: the run went to its end
};

// "Run: 2 printers attached, 1 valid (printer 1: byte 11 = 2, valid;
// printer 2: no answer in 2000 ms, cut off and taken as an all-zero
// block); queues of the driver: 1 before, 1 added, 0 deleted, 1 renamed,
// 0 marked offline, 0 brought online, 2 after."
std::string DescribeRun(const RunReport& report);
