// Image decoding on machines without GDI+: stb_image, limited to the
// formats the platform's decoder reads.
#ifndef _WIN32

#include <stb_image.h>

#include <climits>

#include "print_service/printing/image.h"

namespace orvi {

bool DecodeImageBytes(const std::string& bytes, DecodedImage& out) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  if (!IsSupportedImageFormat(data, bytes.size()) || bytes.size() > static_cast<size_t>(INT_MAX))
    return false;
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (rgba == nullptr) return false;
  out.width = width;
  out.height = height;
  out.alpha = channels == 2 || channels == 4;
  out.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < out.bgra.size(); i += 4) {
    const unsigned a = out.alpha ? rgba[i + 3] : 255;
    out.bgra[i + 0] = static_cast<uint8_t>((rgba[i + 2] * a + 127) / 255);
    out.bgra[i + 1] = static_cast<uint8_t>((rgba[i + 1] * a + 127) / 255);
    out.bgra[i + 2] = static_cast<uint8_t>((rgba[i + 0] * a + 127) / 255);
    out.bgra[i + 3] = static_cast<uint8_t>(a);
  }
  stbi_image_free(rgba);
  return true;
}

}  // namespace orvi

#endif
