#pragma once

#include <optional>
#include <string>

#include "print_service/printing/print_refusal.h"
#include "print_service/printing/temp_image_file.h"

namespace orvi {

// Decodes the base64 text after the body's first comma and saves it as the
// image file, held in `file` until the job is done, logging what happened.
// The body is consumed: its text is released as soon as it is decoded. A
// refusal when the body carries no image or the file cannot be written.
std::optional<PrintRefusal> SaveImagePayload(std::string body, HeldImageFile& file);

}  // namespace orvi
