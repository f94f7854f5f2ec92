#include "print_service/printing/image_payload.h"

#include <algorithm>

#include "print_service/printing/base64_decode.h"
#include "print_service/printing/log_line.h"

namespace orvi {

namespace {

void SaveImageFile(const std::string& picture, HeldImageFile& file) {
  const std::optional<std::wstring> jpgFilePath = TempImageFilePath();
  if (!jpgFilePath) {
    LogLine("The label is printed from memory.");  // why is logged already
    return;
  }
  if (file.Create(*jpgFilePath, picture)) {
    LogLine("Picture file is saved to tempOV.JPG.");
  } else {
    LogLine("Could not create tempOV.JPG: " + std::to_string(static_cast<unsigned long>(GetLastError())) +
            "; the label is printed from memory.");
  }
  LogLine("pic file is save to tempOV");
}

}  // namespace

std::optional<PrintRefusal> SaveImagePayload(std::string body, std::string& picture, HeldImageFile& file) {
  // The payload is the text between the first comma and the next one (or
  // the end): it is decoded where it lies instead of being cut out of the
  // body, which may be tens of MB.
  const size_t comma = body.find(',');
  if (comma == std::string::npos) {
    LogLine(" pic data is empty ");
    return PrintRefusal::NoImage;
  }
  const size_t end = std::min(body.find(',', comma + 1), body.size());
  picture = Base64Decode(body.data() + comma + 1, end - comma - 1);
  std::string().swap(body);
  if (picture.empty()) {
    LogLine(" pic data is empty ");
    return PrintRefusal::NoImage;
  }
  SaveImageFile(picture, file);
  return std::nullopt;
}

}  // namespace orvi
