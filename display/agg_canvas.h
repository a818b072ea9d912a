// The canvas that really draws: anti-aliased shapes and FreeType outline text
// with AGG into a 32-bit picture (see display/canvas.h for the contract).
//
// What AGG gives and how we use it:
//  - the picture is AGG's bgra32 pixel format over the caller's memory;
//  - the rasteriser clips in double precision before it turns coordinates
//    into its 24.8 fixed-point subpixels: the integer clipper overflows past
//    about 8 million pixels, and the map hands in far larger values at high
//    zoom (long guidance lines, quadrilaterals without guard clipping);
//  - text is FreeType outlines through AGG's font engine and its glyph cache;
//    the cache keeps a pool of fonts (one per font, height and slant), so the
//    fitting loops that try heights 50, 45 ... 10 every frame stay cheap.
//
// One AggCanvas belongs to one thread at a time.
#pragma once

#include <memory>

#include "display/canvas.h"

namespace velkor {

class AggCanvas final : public Canvas {
public:
    AggCanvas();
    ~AggCanvas() override;
    AggCanvas(const AggCanvas&) = delete;
    AggCanvas& operator=(const AggCanvas&) = delete;

    using Canvas::attach;
    using Canvas::clipBox;
    void attach(std::uint8_t* pixels, int width, int height, int stride) override;
    void clipBox(int left, int top, int right, int bottom) override;

    void clearClipBox(std::uint32_t winColour) override;
    void clearAll(std::uint32_t winColour) override;

    void line(double x1, double y1, double x2, double y2) override;
    void polyline(std::span<const double> xy) override;
    void polygon(std::span<const double> xy) override;
    void polygons(std::span<const double> xy, std::span<const std::uint32_t> counts) override;
    void rectangle(double x1, double y1, double x2, double y2) override;
    void roundedRect(double x1, double y1, double x2, double y2, double r) override;
    void roundedRect(double x1, double y1, double x2, double y2, double rx, double ry) override;
    void ellipse(double cx, double cy, double rx, double ry) override;
    void triangle(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void arc(double cx, double cy, double rx, double ry, double startAngle, double sweepAngle) override;
    void star(double cx, double cy, double r1, double r2, double startAngle, int rays) override;

    bool font(std::string_view name, double heightPx, bool bold, bool italic, double angleRad) override;
    void text(double x, double y, std::string_view utf8, bool roundOff = false, double dx = 0.0,
              double dy = 0.0) override;
    double textWidth(std::string_view utf8) override;
    double capHeight() override;
    double ascent() override;
    double descent() override;

    void blendImage(const ImageView& image, int x, int y) override;

    // The AGG objects behind the canvas (defined in agg_canvas.cpp).
    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace velkor
