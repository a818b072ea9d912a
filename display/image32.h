// A 32-bit picture in memory: the frame the drawing thread paints, the button
// and icon pictures, the start picture.
//
// Rows of 4-byte pixels in the byte order B, G, R, A (on a little-endian
// machine the word 0xAARRGGBB), rows packed with no padding: the memory layout
// of QImage::Format_ARGB32, so the window shows a frame without converting it.
// Alpha is straight (not premultiplied); a frame is always opaque.
#pragma once

#include <cstdint>
#include <vector>

namespace velkor {

// The pixel word 0xAARRGGBB of a Windows colour value 0x00BBGGRR (red in the
// low byte) and an opacity; an opacity of 255 or more is opaque, below 0 is
// fully transparent.
constexpr std::uint32_t argbFromWin(std::uint32_t winColour, int alpha)
{
    const std::uint32_t a = alpha >= 255 ? 255u : alpha <= 0 ? 0u : static_cast<std::uint32_t>(alpha);
    const std::uint32_t r = winColour & 0xFF;
    const std::uint32_t g = (winColour >> 8) & 0xFF;
    const std::uint32_t b = (winColour >> 16) & 0xFF;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A read-only look at 32-bit pixels owned by someone else.
struct ImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next

    bool isNull() const { return data == nullptr || width <= 0 || height <= 0; }
};

class Image32 {
public:
    // Pictures larger than this on either side are refused (an empty image
    // comes back): nothing the terminal shows comes near it, and it keeps
    // width x height x 4 far from overflowing.
    static constexpr int kMaxSide = 16384;

    Image32() = default;
    // A picture of the given size, every pixel `argb`; empty when a side is
    // not between 1 and kMaxSide.
    Image32(int width, int height, std::uint32_t argb = 0);

    bool isNull() const { return width_ <= 0 || height_ <= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }

    std::uint8_t* bits() { return reinterpret_cast<std::uint8_t*>(pixels_.data()); }
    const std::uint8_t* bits() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }
    ImageView view() const { return {bits(), width_, height_, stride()}; }

    // 0xAARRGGBB of a pixel; 0 for a point outside the picture.
    std::uint32_t pixel(int x, int y) const;
    // Writes a pixel; a point outside the picture is ignored.
    void setPixel(int x, int y, std::uint32_t argb);
    void fill(std::uint32_t argb);

    // A new size; the content is lost and every pixel becomes `argb`. A size
    // that is not allowed leaves an empty picture. Keeps the memory when the
    // size does not change.
    void resize(int width, int height, std::uint32_t argb = 0);

    // A copy of a rectangle of the picture, clipped to it (empty when nothing
    // is left).
    Image32 copy(int x, int y, int width, int height) const;

    bool operator==(const Image32&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

} // namespace velkor
