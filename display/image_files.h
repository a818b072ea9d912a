// Picture files: PNG in both directions (libpng), and the uncompressed
// Windows bitmaps (.bmp) that the start and tool pictures of a terminal come
// as. Pictures in memory are Image32 (straight alpha).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "display/image32.h"

namespace velkor {

// Any PNG (grey, palette, with or without alpha, 8 or 16 bits) as a 32-bit
// picture; nullopt when the bytes are no PNG or the picture is larger than
// Image32 allows.
std::optional<Image32> decodePng(std::string_view bytes, std::string* error = nullptr);
std::optional<Image32> readPng(const std::filesystem::path& path, std::string* error = nullptr);

// The picture as an RGBA PNG; empty for an empty picture.
std::string encodePng(const Image32& image);
// Written atomically (temporary file, then rename), so a reader never meets
// half a picture.
bool writePng(const Image32& image, const std::filesystem::path& path, std::string* error = nullptr);

// An uncompressed Windows bitmap of 24 or 32 bits per pixel (rows bottom-up
// or top-down), or 8 bits with a palette; opaque, except a 32-bit bitmap with
// a non-zero alpha somewhere, whose alpha is kept. nullopt for anything else.
std::optional<Image32> decodeBmp(std::string_view bytes, std::string* error = nullptr);

// A PNG or a BMP, told apart by their first bytes.
std::optional<Image32> readImageFile(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace velkor
