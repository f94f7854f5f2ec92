// How one print job makes the copies a request asks for.
#pragma once

#include <optional>

#include "platform/win32.h"

namespace orvi {

// The most pixels a job may draw over all its pages when the printer's
// driver cannot make the copies itself. Each page drawn is spooled whole
// (tens of MB for a large label under some drivers) and holds the printer
// for everyone else meanwhile: 128 million pixels is 50 copies of a 4 x 6
// inch label at 306 dpi, or 999 of a 50 x 30 mm label at 203 dpi.
constexpr long long kCopiesPixelBudget = 128000000;

struct CopiesPlan {
  int pages = 1;         // pages the job draws
  short driverCopies = 1;  // copies the driver makes of the job (dmCopies)
};

// One page the driver copies when it can make that many (`driverMaxCopies`,
// what DC_COPIES reports; 0 when it reports nothing); else one page per
// copy, while copies x pixels stay within the budget. No value beyond it.
std::optional<CopiesPlan> PlanCopies(int copies, int driverMaxCopies, long long pixelsPerPage);

// Asks the driver for the plan's copies, collated (a one-page job comes
// out the same either way; some spoolers make the copies only when asked
// collated); a plan of one copy leaves the device mode as it is.
void ApplyCopies(DEVMODEW& devmode, const CopiesPlan& plan);

}  // namespace orvi
