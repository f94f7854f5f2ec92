#pragma once

#include <optional>
#include <string>

#include "print_service/printing/print_refusal.h"
#include "print_service/printing/temp_image_file.h"

namespace orvi {

// Prints the picture of the image file on landscape pages sized to it, one
// pixel per dot, `copies` pages in one job, on the queue named by
// `printName` ("ORVI" when empty). The picture is measured before it is
// decoded and nothing reaches the spooler for a picture that is too large
// or a page that does not fit the paper. Empty when the spooler took the
// job whole; else why it did not.
std::optional<PrintRefusal> PrintLabelImage(std::string printName, const HeldImageFile& file, int copies = 1);

}  // namespace orvi
