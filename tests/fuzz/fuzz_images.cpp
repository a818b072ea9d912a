// Any bytes as a picture: our own BMP decoder and the PNG reader. Nothing may
// crash or reach undefined behaviour, and a picture decoded is within the
// sizes pictures may have, with every pixel readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "display/image_files.h"

namespace {

void controlla(const std::optional<velkor::Image32>& img)
{
    if (!img || img->isNull())
        return;
    if (img->width() > velkor::Image32::kMaxSide || img->height() > velkor::Image32::kMaxSide)
        std::abort();
    std::uint32_t x = 0;
    for (const std::uint8_t* p = img->bits(); p != img->bits() + std::size_t(img->stride()) * img->height(); p += img->stride())
        x ^= p[img->stride() - 1];
    volatile std::uint32_t usa = x; // every row read, to the last byte
    (void)usa;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    controlla(velkor::decodeBmp(bytes));
    controlla(velkor::decodePng(bytes));
    return 0;
}
