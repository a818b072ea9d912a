/*
 * Converts PNG and BMP bytes to 32-bit pictures, and pictures to PNG. The readers load the whole
 * file and pass its bytes to a decoder, which readImageFile chooses by the first two bytes and not
 * by the file name. Writing encodes in memory first, so a picture that cannot be encoded never
 * reaches the disk. A failed decode gives nullopt and stores the reason if the caller passed a
 * string for it.
 */
#include "display/image_files.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/file_system.h"

namespace velkor {

namespace {

void setError(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
}

} // namespace

std::optional<Image32> decodePng(std::string_view bytes, std::string* error)
{
    png_image image;
    // libpng's simplified interface needs a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        setError(error, std::string("not a PNG: ") + image.message);
        return std::nullopt;
    }
    // The size is known from the header, so an oversized picture is refused before memory is taken
    // for its pixels. Leaving here skips the finishing call that would release the reader's state,
    // hence the explicit free.
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(Image32::kMaxSide) ||
        image.height > static_cast<png_uint_32>(Image32::kMaxSide)) {
        png_image_free(&image);
        setError(error, "PNG too large");
        return std::nullopt;
    }
    // B, G, R, A in memory: our layout.
    image.format = PNG_FORMAT_BGRA;
    Image32 out(static_cast<int>(image.width), static_cast<int>(image.height));
    // No background or colour map is passed: the chosen format keeps alpha and is not
    // palette-based.
    if (!png_image_finish_read(&image, nullptr, out.bits(), out.stride(), nullptr)) {
        setError(error, std::string("broken PNG: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

std::optional<Image32> readPng(const std::filesystem::path& path, std::string* error)
{
    const auto bytes = platform::readFileBytes(path);
    if (!bytes) {
        setError(error, "cannot read " + path.string());
        return std::nullopt;
    }
    return decodePng(*bytes, error);
}

// An empty string means failure, either a null picture or a libpng error. No PNG is zero bytes
// long, so writePng can test for it.
std::string encodePng(const Image32& picture)
{
    if (picture.isNull())
        return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_BGRA;
    // The first call, with no buffer, only finds the size needed. The second takes size as the
    // capacity and sets it to the bytes written, which the final resize applies.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.bits(), picture.stride(), nullptr))
        return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.bits(), picture.stride(), nullptr))
        return {};
    out.resize(size);
    return out;
}

bool writePng(const Image32& image, const std::filesystem::path& path, std::string* error)
{
    const std::string bytes = encodePng(image);
    if (bytes.empty()) {
        // Also reached when libpng fails on a picture that has pixels.
        setError(error, "nothing to write");
        return false;
    }
    return platform::writeFileAtomic(path, bytes, error);
}

namespace {

// Each byte goes through unsigned char because a signed char would extend its sign: 0xF0 would
// become 0xFFFFFFF0 and spoil the upper bytes. The caller must make sure that four bytes exist
// from `at`.
std::uint32_t le32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

std::uint16_t le16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

} // namespace

// The checks on sizes and offsets come before the pixel loops, which index the bytes without
// testing again.
std::optional<Image32> decodeBmp(std::string_view b, std::string* error)
{
    // File header (14 bytes) and at least the 40-byte info header.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        setError(error, "not a BMP");
        return std::nullopt;
    }
    const std::uint32_t pixelOffset = le32(b, 10);
    const std::uint32_t headerSize = le32(b, 14);
    // The 64-bit sum keeps a huge headerSize from wrapping round to a small number.
    if (headerSize < 40 || 14ull + headerSize > b.size()) {
        setError(error, "unsupported BMP header");
        return std::nullopt;
    }
    const auto width = static_cast<std::int32_t>(le32(b, 18));
    const auto rawHeight = static_cast<std::int32_t>(le32(b, 22));
    const std::uint16_t bits = le16(b, 28);
    const std::uint32_t compression = le32(b, 30);
    std::uint32_t paletteSize = le32(b, 46);
    // BI_RGB, and BI_BITFIELDS only for 32 bits in the usual B, G, R order.
    const bool bitfields = compression == 3 && bits == 32 && b.size() >= 66 && le32(b, 54) == 0x00FF0000 &&
                           le32(b, 58) == 0x0000FF00 && le32(b, 62) == 0x000000FF;
    if ((compression != 0 && !bitfields) || (bits != 8 && bits != 24 && bits != 32)) {
        setError(error, "compressed or unsupported BMP");
        return std::nullopt;
    }
    // The lowest 32-bit value is tested first because std::abs cannot represent its positive
    // counterpart.
    if (rawHeight == std::numeric_limits<std::int32_t>::min() || width <= 0 || width > Image32::kMaxSide ||
        rawHeight == 0 || std::abs(rawHeight) > Image32::kMaxSide) {
        setError(error, "bad BMP size");
        return std::nullopt;
    }
    // A negative height marks rows stored from the top down: -20 is a picture of 20 rows.
    const bool topDown = rawHeight < 0;
    const int height = std::abs(rawHeight);
    // Rows are padded to whole 4-byte words. Five pixels of 24 bits make 120 bits, and (120 + 31)
    // / 32 = 4 words, so 16 bytes hold 15 used ones.
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // pixelOffset is tested first so that the subtraction cannot go below zero.
    if (pixelOffset > b.size() || rowBytes * static_cast<std::size_t>(height) > b.size() - pixelOffset) {
        setError(error, "BMP cut short");
        return std::nullopt;
    }

    std::vector<std::uint32_t> palette;
    if (bits == 8) {
        // A count of 0 stands for the full 256 colours. After a 40-byte header those fill bytes 54
        // to 1077, so pixelOffset must be at least 1078.
        if (paletteSize == 0 || paletteSize > 256)
            paletteSize = 256;
        const std::size_t at = 14 + headerSize;
        if (at + paletteSize * 4ull > pixelOffset) {
            setError(error, "BMP palette cut short");
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < paletteSize; ++i)
            palette.push_back(le32(b, at + i * 4) | 0xFF000000u);
    }

    Image32 out(width, height);
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        const std::size_t src = pixelOffset + rowBytes * static_cast<std::size_t>(row);
        // Bottom-up files store the lowest row first: with a height of 3, stored row 0 goes to y =
        // 2.
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            if (bits == 8) {
                const auto index = static_cast<unsigned char>(b[src + static_cast<std::size_t>(x)]);
                // A palette may hold fewer than 256 colours; an index past its end gives opaque
                // black.
                argb = index < palette.size() ? palette[index] : 0xFF000000u;
            } else if (bits == 24) {
                const std::size_t p = src + static_cast<std::size_t>(x) * 3;
                argb = 0xFF000000u | static_cast<std::uint32_t>(static_cast<unsigned char>(b[p])) |
                       (static_cast<std::uint32_t>(static_cast<unsigned char>(b[p + 1])) << 8) |
                       (static_cast<std::uint32_t>(static_cast<unsigned char>(b[p + 2])) << 16);
            } else {
                argb = le32(b, src + static_cast<std::size_t>(x) * 4);
                // Whether the fourth byte is alpha is known only after the last pixel, so it is
                // kept as read and settled after the loop.
                anyAlpha = anyAlpha || (argb >> 24) != 0;
            }
            out.setPixel(x, y, argb);
        }
    }
    // A 32-bit bitmap whose fourth byte is zero everywhere carries no alpha:
    // it is an opaque picture.
    if (bits == 32 && !anyAlpha)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.setPixel(x, y, out.pixel(x, y) | 0xFF000000u);
    return out;
}

std::optional<Image32> readImageFile(const std::filesystem::path& path, std::string* error)
{
    const auto bytes = platform::readFileBytes(path);
    if (!bytes) {
        setError(error, "cannot read " + path.string());
        return std::nullopt;
    }
    // The size test comes first so that both characters exist. Data in any other format goes to
    // the PNG decoder, whose error then reports it.
    if (bytes->size() >= 2 && (*bytes)[0] == 'B' && (*bytes)[1] == 'M')
        return decodeBmp(*bytes, error);
    return decodePng(*bytes, error);
}

} // namespace velkor
