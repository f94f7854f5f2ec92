// Pictures and request bodies for the print tests, made independently of
// the product's decoders.
#pragma once

#include <cstdint>
#include <string>

namespace test_support {

// Standard base64 with padding (no line breaks).
std::string Base64(const std::string& bytes);

// A PNG of `width` x `height` pixels of one grey level.
std::string SolidPng(int width, int height, uint8_t level);

// A few dozen bytes of PNG whose header declares `width` x `height`; its
// data is one compressed block of zeros, far too short for that size, so
// it measures well and does not decode.
std::string DeclaredPng(uint32_t width, uint32_t height);

// A 17-byte GIF that declares `width` x `height` and holds no picture.
std::string DeclaredGif(uint16_t width, uint16_t height);

}  // namespace test_support
