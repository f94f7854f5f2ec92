#pragma once

#include <optional>
#include <string>

#include "print_service/printing/print_refusal.h"
#include "print_service/printing/temp_image_file.h"

namespace orvi {

// Decodes the base64 text after the body's first comma into `picture` and
// saves it as the image file, held in `file` until the job is done,
// logging what happened. The body is consumed: its text is released as
// soon as it is decoded. The label is printed from `picture`: when the file
// cannot be written (the folder is shared by every user of the PC, who can
// put a folder or a read-only file of that name there) the log says why
// and nothing else changes. A refusal when the body carries no image.
std::optional<PrintRefusal> SaveImagePayload(std::string body, std::string& picture, HeldImageFile& file);

}  // namespace orvi
