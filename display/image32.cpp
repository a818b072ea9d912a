/*
 * Keeps a packed block of pixel words, row after row, with the pixel (x, y) at y * width + x. The
 * constructor and copy both go through resize, which sets the sides and the buffer length
 * together, or empties all three when it refuses a size. Pixel access checks its coordinates
 * against those sides.
 */
#include "display/image32.h"

#include <algorithm>
#include <cstddef>

namespace velkor {

namespace {

bool sizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= Image32::kMaxSide && height <= Image32::kMaxSide;
}

} // namespace

Image32::Image32(int width, int height, std::uint32_t argb)
{
    resize(width, height, argb);
}

// The 0 for an outside point is also the value of a transparent black pixel, so it cannot serve as
// an error test.
std::uint32_t Image32::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Image32::setPixel(int x, int y, std::uint32_t argb)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = argb;
}

void Image32::fill(std::uint32_t argb)
{
    std::fill(pixels_.begin(), pixels_.end(), argb);
}

void Image32::resize(int width, int height, std::uint32_t argb)
{
    if (!sizeAllowed(width, height)) {
        width_ = 0;
        height_ = 0;
        pixels_.clear();
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
}

Image32 Image32::copy(int x, int y, int width, int height) const
{
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    // Summed in 64 bits so that x + width cannot overflow. In a picture 10 wide, x = -3 and width
    // = 8 give columns 0 to 4. A negative width ends up as an empty picture.
    const long long x1 = std::min<long long>(static_cast<long long>(x) + width, width_);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + height, height_);
    if (x1 <= x0 || y1 <= y0)
        return {};
    Image32 out(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    for (int row = 0; row < out.height_; ++row)
        std::copy_n(pixels_.begin() + (static_cast<std::ptrdiff_t>(y0 + row) * width_ + x0), out.width_,
                    out.pixels_.begin() + static_cast<std::ptrdiff_t>(row) * out.width_);
    return out;
}

} // namespace velkor
