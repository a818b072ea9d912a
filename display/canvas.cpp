/*
 * Holds the drawing state shared by the canvas implementations: attaching, colours, alignment,
 * clip box and a default for polygon groups. Actual painting is left to the virtual functions,
 * which read this state.
 */
#include "display/canvas.h"

#include <algorithm>

namespace velkor {

Canvas::~Canvas() = default;

void Canvas::attach(std::uint8_t* pixels, int width, int height, int /*stride*/)
{
    // The font is set aside because the reset below would wipe it.
    const std::string fontName = std::move(state_.fontName);
    const double fontHeight = state_.fontHeight;
    const bool bold = state_.fontBold;
    const bool italic = state_.fontItalic;
    const double angle = state_.fontAngle;
    state_ = CanvasState{};
    state_.fontName = fontName;
    state_.fontHeight = fontHeight;
    state_.fontBold = bold;
    state_.fontItalic = italic;
    state_.fontAngle = angle;
    if (pixels == nullptr || width <= 0 || height <= 0) {
        width_ = 0;
        height_ = 0;
    } else {
        width_ = width;
        height_ = height;
    }
    state_.clip = {0, 0, width_, height_};
}

void Canvas::lineColor(std::uint32_t winColour, int alpha)
{
    lineColor(coloreWin(winColour, alpha));
}

void Canvas::fillColor(std::uint32_t winColour, int alpha)
{
    fillColor(coloreWin(winColour, alpha));
}

void Canvas::lineColor(Rgba8 c)
{
    state_.lineColour = c;
    // Choosing a colour cancels an earlier noLine, so noLine must come after it; fillColor and
    // noFill pair the same way.
    state_.lineOn = true;
}

void Canvas::fillColor(Rgba8 c)
{
    state_.fillColour = c;
    state_.fillOn = true;
}

void Canvas::textAlignment(AlignH h, AlignV v)
{
    state_.alignH = h;
    state_.alignV = v;
}

void Canvas::polygons(std::span<const double> xy, std::span<const std::uint32_t> counts)
{
    std::size_t at = 0;
    for (const std::uint32_t n : counts) {
        // A count that asks for more corners than remain ends the call; polygons before it are
        // already drawn.
        if (at + 2 * std::size_t{n} > xy.size())
            return;
        if (n >= 2)
            polygon(xy.subspan(at, 2 * std::size_t{n}));
        // Skipped polygons still consume their coordinates, keeping later ones aligned.
        at += 2 * std::size_t{n};
    }
}

void Canvas::clipBox(int left, int top, int right, int bottom)
{
    state_.clip.Left = std::clamp(left, 0, width_);
    state_.clip.Top = std::clamp(top, 0, height_);
    // Clamping from the new Left turns a reversed box into an empty one: in width 100, left 80 and
    // right 30 give 80 to 80.
    state_.clip.Right = std::clamp(right, state_.clip.Left, width_);
    state_.clip.Bottom = std::clamp(bottom, state_.clip.Top, height_);
}

} // namespace velkor
