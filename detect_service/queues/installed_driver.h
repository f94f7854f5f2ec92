// Whether DriverName names a printer driver of this PC. The driver may come
// after the package, so a missing one is reported, not refused: until it is
// installed the detection service can add no queue, and says so.
#pragma once

#include <string>

// Empty when a driver of exactly that name is installed, or when the
// drivers cannot be listed; else why not, in a sentence that begins with
// `what` (the value as its reader names it: "DriverName", "DRIVERNAME").
std::string MissingDriverProblem(const char* what, const char* driverName);
