// The drawing surface every page and layer paints through.
//
// Canvas is the interface; AggCanvas (display/agg_canvas.h) draws with AGG
// into a 32-bit picture, RecordingCanvas (display/recording_canvas.h) only
// writes down what it was asked, for tests of the layers.
//
// Coordinates are pixels of the picture as doubles, x to the right and y
// downwards; a pixel (x, y) covers the square from (x, y) to (x + 1, y + 1).
// Colours are Windows colour values 0x00BBGGRR (red in the low byte) with a
// separate opacity: 255 or more is opaque, 0 or less invisible.
//
// Attaching to a picture resets the whole drawing state to the defaults the
// layers rely on (see CanvasState): every primitive of the drawing thread
// attaches again, so a colour, width, alignment or clip box set before it does
// not carry over.
//
// Shapes are filled with the fill colour and then stroked with the line
// colour; shapes carry no opacity of their own. A shape with a coordinate that
// is not finite, or beyond +-1e15 pixels, is skipped whole: such values come
// from a zero scale and nothing sensible can be drawn from them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/rettangoli.h"
#include "display/image32.h"

namespace velkor {

struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    bool operator==(const Rgba8&) const = default;
};

// A Windows colour value 0x00BBGGRR with an opacity (clamped to 0..255).
constexpr Rgba8 coloreWin(std::uint32_t winColour, int alpha = 255)
{
    return {static_cast<std::uint8_t>(winColour & 0xFF), static_cast<std::uint8_t>((winColour >> 8) & 0xFF),
            static_cast<std::uint8_t>((winColour >> 16) & 0xFF),
            static_cast<std::uint8_t>(alpha >= 255 ? 255 : alpha <= 0 ? 0 : alpha)};
}

enum class LineCap { Round, Square, Butt };

// Text alignment, with the numbers the drawing code has always used:
// horizontal 0 left, 1 right, 2 centre; vertical 0 bottom (the baseline),
// 1 top, 2 centre (half the height of a capital letter above the baseline).
enum class AlignH { Left = 0, Right = 1, Center = 2 };
enum class AlignV { Bottom = 0, Top = 1, Center = 2 };

struct CanvasState {
    Rgba8 lineColour{0, 0, 0, 255};
    Rgba8 fillColour{255, 255, 255, 255};
    bool lineOn = true;
    bool fillOn = true;
    // Stroke width in pixels; 0 (or less) draws no stroke.
    double lineWidth = 1.0;
    LineCap cap = LineCap::Round;
    TRect clip;  // the whole picture after attaching
    AlignH alignH = AlignH::Left;
    AlignV alignV = AlignV::Bottom;
    bool flipText = false;
    bool textHints = false;
    // The font last chosen with font(); it survives attaching, as the text
    // engine keeps it.
    std::string fontName;
    double fontHeight = 0.0;
    bool fontBold = false;
    bool fontItalic = false;
    double fontAngle = 0.0;
};

class Canvas {
public:
    virtual ~Canvas();

    // Points the canvas at a picture and resets the drawing state: no
    // transformation, line width 1, opaque black line, opaque white fill,
    // round caps and joins, alignment left and baseline, text flip off, clip
    // box the whole picture. Costs nothing and allocates nothing. A null
    // picture leaves the canvas detached: then every call draws nothing.
    virtual void attach(std::uint8_t* pixels, int width, int height, int stride);
    void attach(Image32& image) { attach(image.bits(), image.width(), image.height(), image.stride()); }
    bool attached() const { return width_ > 0 && height_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }

    const CanvasState& state() const { return state_; }

    void lineColor(std::uint32_t winColour, int alpha = 255);
    void fillColor(std::uint32_t winColour, int alpha = 255);
    void lineColor(Rgba8 c);
    void fillColor(Rgba8 c);
    void noLine() { state_.lineOn = false; }
    void noFill() { state_.fillOn = false; }
    void lineWidth(double w) { state_.lineWidth = w; }
    void lineCap(LineCap cap) { state_.cap = cap; }
    void textAlignment(AlignH h, AlignV v);
    void flipText(bool flip) { state_.flipText = flip; }
    void textHints(bool hints) { state_.textHints = hints; }

    // Drawing is confined to this rectangle (clipped to the picture); it
    // holds until the next clipBox or attach.
    virtual void clipBox(int left, int top, int right, int bottom);
    void clipBox(const TRect& r) { clipBox(r.Left, r.Top, r.Right, r.Bottom); }

    // Opaque fill of the clip box, or of the whole picture.
    virtual void clearClipBox(std::uint32_t winColour) = 0;
    virtual void clearAll(std::uint32_t winColour) = 0;

    // Stroked only.
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    // xy holds x0, y0, x1, y1 ...: an open line through the points, stroked
    // only.
    virtual void polyline(std::span<const double> xy) = 0;
    // A closed polygon through the points, filled (non-zero rule: a
    // self-crossing outline fills every part it winds around) and stroked.
    virtual void polygon(std::span<const double> xy) = 0;
    // Several closed polygons filled and stroked as one shape: xy holds the
    // corners of all of them in turn, counts how many corners each has (a
    // polygon of fewer than 2 corners is left out). Each polygon is taken in
    // the direction that makes its area positive, so where they overlap or
    // share an edge the fill is laid once: translucent faces side by side
    // show no seam. The default draws them one by one with polygon().
    virtual void polygons(std::span<const double> xy, std::span<const std::uint32_t> counts);
    virtual void rectangle(double x1, double y1, double x2, double y2) = 0;
    virtual void roundedRect(double x1, double y1, double x2, double y2, double r) = 0;
    virtual void roundedRect(double x1, double y1, double x2, double y2, double rx, double ry) = 0;
    virtual void ellipse(double cx, double cy, double rx, double ry) = 0;
    virtual void triangle(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    // An open arc, stroked only. Angles in radians as the picture's axes go:
    // from the x axis towards the y axis, that is clockwise on the screen.
    virtual void arc(double cx, double cy, double rx, double ry, double startAngle, double sweepAngle) = 0;
    // A star of `rays` points: corners alternately at radius r1 and r2, the
    // first at startAngle (same angle sense as arc), one every pi / rays.
    virtual void star(double cx, double cy, double r1, double r2, double startAngle, int rays) = 0;

    // Chooses the outline font by its Windows name ("TAHOMA", "ARIAL",
    // "Times new roman", "COURIER NEW", ...); height in pixels; bold means
    // weight 700 against 400; angle rotates the text (same sense as arc).
    // False, and no text is drawn until a font is chosen, when no font file
    // can be found or the height is not between 1 and 2000 pixels.
    virtual bool font(std::string_view name, double heightPx, bool bold, bool italic, double angleRad) = 0;
    // The text (UTF-8) anchored at (x, y) by the alignment, filled with the
    // fill colour and outlined with the line colour when the line width is
    // above 0. roundOff puts the aligned start on whole pixels; dx, dy are
    // added after.
    virtual void text(double x, double y, std::string_view utf8, bool roundOff = false, double dx = 0.0,
                      double dy = 0.0) = 0;
    // Width of the text in pixels with the current font; 0 without a font.
    virtual double textWidth(std::string_view utf8) = 0;
    // Height of a capital letter and the distance from the top of the tallest
    // letter to the bottom of the lowest one, with the current font.
    virtual double capHeight() = 0;
    virtual double ascent() = 0;
    virtual double descent() = 0;

    // Blends a picture with its own per-pixel opacity, unscaled, its top-left
    // corner at (x, y); the clip box applies.
    virtual void blendImage(const ImageView& image, int x, int y) = 0;

protected:
    CanvasState state_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace velkor
