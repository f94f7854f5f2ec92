// A picture's size read from its header, before anything is decoded: a few
// bytes can declare a picture that takes gigabytes to decode.
#pragma once

#include <optional>
#include <string>

namespace orvi {

struct ImageSize {
  long long width = 0;
  long long height = 0;
};

// The width and height a PNG, JPEG, GIF or BMP header declares; nothing
// when the bytes are not such a picture or its header cannot be read.
std::optional<ImageSize> MeasureImage(const std::string& bytes);

// The most pixels a label picture may have. Decoding and drawing one takes
// about 12 bytes per pixel at once in the 32-bit program (the decoder's
// bitmap, the copy handed over, the bitmap drawn), so 25 million pixels
// (5000 x 5000) take some 300 MB of its 2 GB; a 4 x 6 inch label at 600 dpi
// has 8.64 million.
constexpr long long kMaxImagePixels = 25000000;

bool WithinPixelBudget(const ImageSize& size);

}  // namespace orvi
