// The size a picture's header declares, read by hand from the few bytes
// that hold it. The decoders' own header readers are no use here: GDI+
// under Wine decodes the whole picture to answer, and stb_image's JPEG
// header reader writes out of bounds on a crafted Huffman table.
#include "print_service/printing/image_measure.h"

#include <climits>
#include <cstdint>

#include "print_service/printing/image.h"

namespace orvi {

namespace {

uint32_t BigEndian(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

uint32_t LittleEndian(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

std::optional<ImageSize> Positive(long long width, long long height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  return ImageSize{width, height};
}

// The first chunk of a PNG is its IHDR: width and height, big-endian.
std::optional<ImageSize> MeasurePng(const std::string& b) {
  if (b.size() < 24 || BigEndian(b, 8, 4) != 13 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
  const uint32_t width = BigEndian(b, 16, 4), height = BigEndian(b, 20, 4);
  if (width > INT_MAX || height > INT_MAX) return std::nullopt;  // PNG's own limit
  return Positive(width, height);
}

// A GIF's logical screen, which is the size the platform gives it.
std::optional<ImageSize> MeasureGif(const std::string& b) {
  if (b.size() < 10) return std::nullopt;
  return Positive(LittleEndian(b, 6, 2), LittleEndian(b, 8, 2));
}

// A BMP's info header (BITMAPCOREHEADER with 16-bit sizes, or one of the
// later ones with 32-bit sizes, the height negative for a top-down one).
std::optional<ImageSize> MeasureBmp(const std::string& b) {
  if (b.size() < 26) return std::nullopt;
  const uint32_t headerSize = LittleEndian(b, 14, 4);
  if (headerSize == 12) return Positive(LittleEndian(b, 18, 2), LittleEndian(b, 20, 2));
  if (headerSize < 40) return std::nullopt;
  const auto width = static_cast<int32_t>(LittleEndian(b, 18, 4));
  const auto height = static_cast<int32_t>(LittleEndian(b, 22, 4));
  if (height == INT32_MIN) return std::nullopt;
  return Positive(width, height < 0 ? -static_cast<long long>(height) : height);
}

bool IsStartOfFrame(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Each table of a DHT segment: a class/id byte, 16 counts that may not add
// up to more than 256 codes, then that many symbols.
bool HuffmanTablesAreSound(const std::string& b, size_t at, size_t end) {
  while (at < end) {
    if (at + 17 > end) return false;
    unsigned codes = 0;
    for (size_t i = 1; i <= 16; ++i) codes += static_cast<unsigned char>(b[at + i]);
    if (codes > 256) return false;
    at += 17 + codes;
  }
  return at == end;
}

// The JPEG's markers in order: the first start-of-frame gives the size;
// every Huffman table before the end must be sound, or the picture is
// none (a decoder would write out of bounds). Entropy-coded data after a
// start-of-scan is stepped over up to the next marker.
std::optional<ImageSize> MeasureJpeg(const std::string& b) {
  std::optional<ImageSize> size;
  size_t at = 2;
  while (at + 1 < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    while (at < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) ++at;  // fill bytes
    if (at >= b.size()) break;
    const auto marker = static_cast<unsigned char>(b[at++]);
    if (marker == 0xD9) break;                                              // end of image
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (at + 2 > b.size()) break;
    const size_t length = BigEndian(b, at, 2);
    if (length < 2) return std::nullopt;
    if (at + length > b.size()) break;  // cut short: what was found stands
    if (IsStartOfFrame(marker) && !size) {
      if (length < 7) return std::nullopt;
      size = Positive(BigEndian(b, at + 5, 2), BigEndian(b, at + 3, 2));
      if (!size) return std::nullopt;
    }
    if (marker == 0xC4 && !HuffmanTablesAreSound(b, at + 2, at + length)) return std::nullopt;
    at += length;
    if (marker == 0xDA) {  // entropy-coded data, where 0xFF is followed by 0 or a restart
      while (at + 1 < b.size() &&
             !(static_cast<unsigned char>(b[at]) == 0xFF && b[at + 1] != 0 &&
               !(static_cast<unsigned char>(b[at + 1]) >= 0xD0 && static_cast<unsigned char>(b[at + 1]) <= 0xD7)))
        ++at;
    }
  }
  return size;
}

}  // namespace

std::optional<ImageSize> MeasureImage(const std::string& bytes) {
  const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!IsSupportedImageFormat(head, bytes.size())) return std::nullopt;
  switch (bytes[0]) {
    case '\x89': return MeasurePng(bytes);
    case 'G': return MeasureGif(bytes);
    case 'B': return MeasureBmp(bytes);
    default: return MeasureJpeg(bytes);
  }
}

bool WithinPixelBudget(const ImageSize& size) {
  return size.width > 0 && size.height > 0 && size.width <= kMaxImagePixels &&
         size.width * size.height <= kMaxImagePixels;
}

}  // namespace orvi
