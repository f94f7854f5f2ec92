#include "print_service/printing/image_measure.h"

#include <climits>
#include <cstdint>

#include "print_service/printing/image.h"

// Only stb_image's header readers are used here; its decoders stay out.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
// The declared size is what is wanted, however large.
#define STBI_MAX_DIMENSIONS 0x7FFFFFFF
// GCC's optimiser sees through the library's own initialisation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace orvi {

namespace {

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

// A BMP's size straight from its info header, the way the platform reads
// it (stb_image refuses some BMP kinds, run-length encoded ones among them,
// that the platform prints).
std::optional<ImageSize> MeasureBmp(const std::string& b) {
  if (b.size() < 26) return std::nullopt;
  const uint32_t headerSize = Le(b, 14, 4);
  if (headerSize == 12) return ImageSize{Le(b, 18, 2), Le(b, 20, 2)};
  if (headerSize < 40) return std::nullopt;
  const auto width = static_cast<int32_t>(Le(b, 18, 4));
  const auto height = static_cast<int32_t>(Le(b, 22, 4));
  if (width == INT32_MIN || height == INT32_MIN) return std::nullopt;
  return ImageSize{width < 0 ? -static_cast<long long>(width) : width,
                   height < 0 ? -static_cast<long long>(height) : height};
}

}  // namespace

std::optional<ImageSize> MeasureImage(const std::string& bytes) {
  const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!IsSupportedImageFormat(head, bytes.size())) return std::nullopt;
  if (bytes[0] == 'B') return MeasureBmp(bytes);
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(head, static_cast<int>(bytes.size()), &width, &height, &channels))
    return std::nullopt;
  return ImageSize{width, height};
}

bool WithinPixelBudget(const ImageSize& size) {
  return size.width > 0 && size.height > 0 && size.width <= kMaxImagePixels &&
         size.width * size.height <= kMaxImagePixels;
}

}  // namespace orvi
