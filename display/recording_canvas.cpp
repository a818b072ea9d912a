#include "display/recording_canvas.h"

#include <cmath>

#include "core/utf8_chars.h"

namespace velkor {

void RecordingCanvas::record(std::string op, std::vector<double> args, std::string text)
{
    calls_.push_back({std::move(op), std::move(args), std::move(text), state_});
}

void RecordingCanvas::attach(std::uint8_t* pixels, int width, int height, int stride)
{
    Canvas::attach(pixels, width, height, stride);
    record("attach", {static_cast<double>(width_), static_cast<double>(height_)});
}

void RecordingCanvas::clipBox(int left, int top, int right, int bottom)
{
    Canvas::clipBox(left, top, right, bottom);
    record("clipBox", {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
                       static_cast<double>(bottom)});
}

void RecordingCanvas::clearClipBox(std::uint32_t winColour)
{
    record("clearClipBox", {static_cast<double>(winColour)});
}

void RecordingCanvas::clearAll(std::uint32_t winColour)
{
    record("clearAll", {static_cast<double>(winColour)});
}

void RecordingCanvas::line(double x1, double y1, double x2, double y2)
{
    record("line", {x1, y1, x2, y2});
}

void RecordingCanvas::polyline(std::span<const double> xy)
{
    record("polyline", {xy.begin(), xy.end()});
}

void RecordingCanvas::polygon(std::span<const double> xy)
{
    record("polygon", {xy.begin(), xy.end()});
}

void RecordingCanvas::rectangle(double x1, double y1, double x2, double y2)
{
    record("rectangle", {x1, y1, x2, y2});
}

void RecordingCanvas::roundedRect(double x1, double y1, double x2, double y2, double r)
{
    record("roundedRect", {x1, y1, x2, y2, r, r});
}

void RecordingCanvas::roundedRect(double x1, double y1, double x2, double y2, double rx, double ry)
{
    record("roundedRect", {x1, y1, x2, y2, rx, ry});
}

void RecordingCanvas::ellipse(double cx, double cy, double rx, double ry)
{
    record("ellipse", {cx, cy, rx, ry});
}

void RecordingCanvas::triangle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    record("triangle", {x1, y1, x2, y2, x3, y3});
}

void RecordingCanvas::arc(double cx, double cy, double rx, double ry, double startAngle, double sweepAngle)
{
    record("arc", {cx, cy, rx, ry, startAngle, sweepAngle});
}

void RecordingCanvas::star(double cx, double cy, double r1, double r2, double startAngle, int rays)
{
    record("star", {cx, cy, r1, r2, startAngle, static_cast<double>(rays)});
}

bool RecordingCanvas::font(std::string_view name, double heightPx, bool bold, bool italic, double angleRad)
{
    state_.fontName = std::string(name);
    state_.fontHeight = heightPx;
    state_.fontBold = bold;
    state_.fontItalic = italic;
    state_.fontAngle = angleRad;
    fontOk_ = std::isfinite(heightPx) && heightPx >= 1.0 && heightPx <= 2000.0;
    record("font", {heightPx, bold ? 1.0 : 0.0, italic ? 1.0 : 0.0, angleRad}, std::string(name));
    return fontOk_;
}

void RecordingCanvas::text(double x, double y, std::string_view utf8, bool roundOff, double dx, double dy)
{
    record("text", {x, y, roundOff ? 1.0 : 0.0, dx, dy}, std::string(utf8));
}

double RecordingCanvas::textWidth(std::string_view utf8)
{
    if (!fontOk_)
        return 0.0;
    return static_cast<double>(utf8::charCount(utf8)) * charWidth_ * state_.fontHeight;
}

double RecordingCanvas::capHeight()
{
    return fontOk_ ? 0.7 * state_.fontHeight : 0.0;
}

double RecordingCanvas::ascent()
{
    return fontOk_ ? 0.9 * state_.fontHeight : 0.0;
}

double RecordingCanvas::descent()
{
    return fontOk_ ? 0.2 * state_.fontHeight : 0.0;
}

void RecordingCanvas::blendImage(const ImageView& image, int x, int y)
{
    record("blendImage",
           {static_cast<double>(x), static_cast<double>(y), static_cast<double>(image.width),
            static_cast<double>(image.height)});
}

std::vector<RecordedCall> RecordingCanvas::callsOf(std::string_view op) const
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls_)
        if (c.op == op)
            out.push_back(c);
    return out;
}

} // namespace velkor
