#pragma once

#include <functional>
#include <optional>
#include <string>

#include "print_service/printing/print_refusal.h"

namespace orvi {

// Prints `picture` (the bytes of an image file) on landscape pages sized to
// it, one pixel per dot, on the queue named by `printName` ("ORVI" when
// empty): `copies` copies in one job, made by the driver from one page
// where it can, else drawn as pages within the copies budget. The picture
// is measured before it is decoded and nothing reaches the spooler for a
// picture that is too large, a page that does not fit the paper, copies
// over the budget, or a client that has gone (`clientWaiting` false just
// before the job starts). Empty when the spooler took the job whole; else
// why it did not. The picture's bytes are released once it is decoded.
std::optional<PrintRefusal> PrintLabelImage(std::string printName, std::string picture, int copies = 1,
                                            const std::function<bool()>& clientWaiting = [] { return true; });

}  // namespace orvi
