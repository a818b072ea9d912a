// JPEG encoding of a 32-bit picture (libjpeg-turbo).
#pragma once

#include <cstdint>
#include <string>

namespace velkor::platform {

// The quality the terminal's pictures are saved with.
inline constexpr int kJpegQualitaPredefinita = 90;

// The JPEG bytes of `width` x `height` pixels in the byte order B, G, R, A
// (alpha ignored), rows `stride` bytes apart; empty for an empty picture or
// when the encoder fails. `quality` is clamped to 1..100.
std::string encodeJpegBgra(const std::uint8_t* pixels, int width, int height, int stride,
                           int quality = kJpegQualitaPredefinita);

} // namespace velkor::platform
