#include "platform/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace velkor::platform {
namespace {

struct ErroreJpeg {
    jpeg_error_mgr base;
    std::jmp_buf salto;
};

void uscitaErroreJpeg(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<ErroreJpeg*>(c->err)->salto, 1);
}

void nessunMessaggioJpeg(j_common_ptr) {}

} // namespace

std::string encodeJpegBgra(const std::uint8_t* pixels, int width, int height, int stride, int quality)
{
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        return {};
    jpeg_compress_struct c{};
    ErroreJpeg err{};
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = uscitaErroreJpeg;
    err.base.output_message = nessunMessaggioJpeg;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> riga(static_cast<std::size_t>(width) * 3);
    if (setjmp(err.salto)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(c.next_scanline) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x) {
            riga[x * 3 + 0] = src[x * 4 + 2];
            riga[x * 3 + 1] = src[x * 4 + 1];
            riga[x * 3 + 2] = src[x * 4 + 0];
        }
        JSAMPROW r = riga.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

} // namespace velkor::platform
