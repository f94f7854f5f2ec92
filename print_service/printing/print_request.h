// One print request's work: its body saved as the image file, then printed.
#pragma once

#include <optional>
#include <string>

#include "print_service/printing/print_refusal.h"

namespace orvi {

// Saves the image the body carries and prints it on `printName`, `copies`
// pages in one job. Requests
// take turns from the save to the end of the job: there is one image file,
// and the 32-bit program decodes one large picture at a time. Empty when
// the job reached the spooler whole; else why nothing was printed.
std::optional<PrintRefusal> PrintImagePayload(std::string body, const std::string& printName, int copies = 1);

}  // namespace orvi
