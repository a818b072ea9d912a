// A canvas that draws nothing and writes down every drawing call with the
// state in force at that moment, so a test can check what a layer asked for
// (which shape, where, in which colour, clipped to what) without looking at
// pixels.
//
// Text is measured as if every character were `charWidth` x the font height
// wide (0.5 unless changed), the capital height is 0.7 x the font height, the
// ascent 0.9 and the descent 0.2: simple numbers a test can compute by hand.
#pragma once

#include <string>
#include <vector>

#include "display/canvas.h"

namespace velkor {

struct RecordedCall {
    std::string op;            // "attach", "line", "polygon", "text", "clearClipBox", ...
    std::vector<double> args;  // the numbers passed, in order
    std::string text;          // text of "text" and "font"
    CanvasState state;         // the state when the call was made
};

class RecordingCanvas final : public Canvas {
public:
    using Canvas::attach;
    using Canvas::clipBox;
    void attach(std::uint8_t* pixels, int width, int height, int stride) override;
    void clipBox(int left, int top, int right, int bottom) override;

    void clearClipBox(std::uint32_t winColour) override;
    void clearAll(std::uint32_t winColour) override;
    void line(double x1, double y1, double x2, double y2) override;
    void polyline(std::span<const double> xy) override;
    void polygon(std::span<const double> xy) override;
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

    const std::vector<RecordedCall>& calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<RecordedCall> callsOf(std::string_view op) const;
    void clear() { calls_.clear(); }
    void setCharWidth(double w) { charWidth_ = w; }

private:
    void record(std::string op, std::vector<double> args, std::string text = {});

    std::vector<RecordedCall> calls_;
    double charWidth_ = 0.5;
    bool fontOk_ = false;
};

} // namespace velkor
