// Fuzzes the request-body path of PrintImage: decode, save and measure. The
// decoder must give the same bytes as the byte-at-a-time reference for any
// text between commas, and the input back from well-formed base64 of it; the
// header reader must take any bytes as a picture's.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "print_service/printing/base64_decode.h"
#include "print_service/printing/image_measure.h"
#include "print_service/printing/image_payload.h"
#include "standin/control.h"
#include "support/base64_reference.h"

namespace {

std::string Encode(const uint8_t* data, size_t size) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < size; i += 3) {
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < size) v |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) v |= data[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < size ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < size ? alphabet[v & 63] : '=';
    // Line breaks between groups, as MIME writes them; none after the last
    // group, where a break after "=" padding would be read out of step.
    if (i % 57 == 54 && i + 3 < size) out += "\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (standin::Reset(), true);
  (void)ready;
  const std::string body(reinterpret_cast<const char*>(data), size);
  {
    orvi::HeldImageFile file;
    std::string picture;
    orvi::SaveImagePayload(body, picture, file);
  }
  for (size_t start = 0; start <= body.size();) {
    const size_t comma = std::min(body.find(',', start), body.size());
    const std::string piece = body.substr(start, comma - start);
    if (orvi::Base64Decode(piece.data(), piece.size()) != test_support::ByteAtATimeDecode(piece)) std::abort();
    start = comma + 1;
  }
  if (const auto size = orvi::MeasureImage(body))
    if (size->width < 0 || size->height < 0) std::abort();

  const std::string encoded = Encode(data, size);
  if (orvi::Base64Decode(encoded.data(), encoded.size()) != body) std::abort();
  return 0;
}
