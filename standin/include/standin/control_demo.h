// A demonstration machine for the native programs run by hand or by the
// browser check: queues from the environment, pages written to files.
//
// STANDIN_QUEUES   queues to install at start, separated by ";", each
//                  "name@dpi" with optional "+network", "+offline",
//                  "+head=MM" and "+copies", e.g.
//                  "ORVI@306;ORVI300@300+head=56;Office@600+network".
//                  Queues up to 306 dpi are label printers of the driver
//                  "ORVI Label Driver" (recorded as the detection service's
//                  DriverName) with a printhead MM wide (104, a 4-inch
//                  printer, unless given), the label stock that fits it
//                  (the first loaded) and labels up to a metre long; the
//                  others office printers with Letter loaded, up to A3.
//                  With "+copies" the driver makes up to 9999 copies of a
//                  page itself.
// STANDIN_FAIL     calls that always fail, separated by ";", each
//                  "CallName=error", e.g. "CreateDCW=1801".
// STANDIN_JOB_DIR  at exit, every recorded page is written there as
//                  job<N>-page<M>.png, with job<N>.txt naming queue and
//                  document, whether it ended or was aborted, and the copies
//                  the driver was asked to make of each page.
// STANDIN_JOB_LIMIT  keep only the last N ended jobs in memory (and so in
//                  STANDIN_JOB_DIR), for long runs under load.
#pragma once

#include <string>

namespace standin {
// Installs the queues described by `list` (the STANDIN_QUEUES form).
// Returns false when an entry cannot be read.
bool InstallQueuesFromList(const std::string& list);
// Applies the failures described by `list` (the STANDIN_FAIL form).
bool FailCallsFromList(const std::string& list);
// Writes the recorded jobs into `dir`; returns the number of pages written.
int WriteJobsTo(const std::string& dir);
}  // namespace standin
