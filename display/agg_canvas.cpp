#include "display/agg_canvas.h"

// AGG's ellipse leaves the coordinates unset for its closing command, which
// the rasteriser never reads; GCC cannot see that through the inlining and
// warns in optimised builds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/utf8_chars.h"
#include "display/font_files.h"
#include "display/testo_sagomato.h"

namespace velkor {

namespace {

using PixFmt = agg::pixfmt_bgra32;
using RenBase = agg::renderer_base<PixFmt>;
// The double-precision clipper: see the header.
using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;
using FontEngine = agg::font_engine_freetype_int32;
using FontCache = agg::font_cache_manager<FontEngine>;
using GlyphCurves = agg::conv_curve<FontCache::path_adaptor_type>;

// Beyond this a coordinate means a broken scale, not a place on the screen;
// below it the double-precision clipper stays exact to far less than a pixel.
constexpr double kCoordinateLimit = 1e15;
// A stroke wider than this covers any screen whatever it is; the limit keeps
// the number of points of round joins bounded.
constexpr double kMaxLineWidth = 1e6;
// How far italic leans when the font has no italic file (about 11 degrees).
constexpr double kItalicSlant = 0.2;

bool drawable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit;
}

bool drawable(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return drawable(v); });
}

bool drawable(std::span<const double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return drawable(v); });
}

agg::rgba8 aggColour(Rgba8 c)
{
    return agg::rgba8(c.r, c.g, c.b, c.a);
}

// Points of a full turn of a circle of this mean radius, as fine as AGG's own
// ellipse would make it (an eighth of a pixel away from the true curve) but
// bounded for huge radii.
unsigned stepsForRadius(double ra)
{
    ra = std::fabs(ra);
    if (!(ra > 0.0))
        return 8;
    const double da = std::acos(ra / (ra + 0.125)) * 2.0;
    if (!(da > 0.0))
        return 4096;
    const double n = std::ceil(2.0 * std::numbers::pi / da);
    return static_cast<unsigned>(std::clamp(n, 8.0, 4096.0));
}

// UTF-8 to code points; a byte that starts no well-formed character becomes
// U+FFFD, so a broken text still draws something of the right length.
void decodeUtf8(std::string_view text, std::u32string& out)
{
    out.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = utf8::charSize(text, at);
        if (n == 0)
            break;
        const auto one = utf8::decode(text.substr(at, n));
        out.push_back(one && one->size() == 1 ? (*one)[0] : U'\uFFFD');
        at += n;
    }
}

} // namespace

struct AggCanvas::Impl {
    agg::rendering_buffer rbuf;
    PixFmt pixf{rbuf};
    RenBase ren{pixf};
    Rasterizer ras;
    agg::scanline_u8 sl;
    agg::path_storage path;
    bool clipEmpty = true;
    std::uint8_t* pixels = nullptr;
    int stride = 0;

    // An opaque fill of a rectangle (already inside the picture), one row of
    // pixel words at a time: the whole frame is cleared every frame.
    void fillRows(int left, int top, int right, int bottom, Rgba8 c)
    {
        const std::uint32_t word = 0xFF000000u | (static_cast<std::uint32_t>(c.r) << 16) |
                                   (static_cast<std::uint32_t>(c.g) << 8) | c.b;
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
            std::fill(row + left, row + right, word);
        }
    }

    FontEngine engine;
    FontCache fonts{engine};
    // Arabic-script and Chinese texts: shaped runs of a font of their script.
    std::unique_ptr<Sagomatore> sagomatore;
    TestoSagomato sagomato;

    // Shapes the decoded text into `sagomato` when its script needs it;
    // false for a Latin text (or without a font for the script).
    bool sagoma(std::string_view utf8, bool bold)
    {
        const Scrittura sc = ScritturaDi(codes);
        if (sc == Scrittura::Latina)
            return false;
        const std::string file = FontPerScrittura(sc, bold);
        if (file.empty())
            return false;
        if (!sagomatore)
            sagomatore = std::make_unique<Sagomatore>();
        return sagomatore->Sagoma(utf8, file, fontHeight, sagomato);
    }
    // The font chosen last (font()); the engine is brought in line with it and
    // with the flip and hint state just before it is used.
    bool fontChosen = false;
    FontFile fontFile;
    double fontHeight = 0.0;
    double fontAngle = 0.0;
    // What the engine was last set to, so that unchanged settings are not set
    // again (each setting rebuilds the engine's font signature).
    std::string loadedPath;
    int loadedFace = -1;
    // The font files as the engine reads them (see outlinesOnly); the engine
    // keeps its faces and reads from these buffers, so they live as long as
    // the canvas.
    std::map<std::string, std::vector<char>> fontBytes;
    double engineHeight = -1.0;
    int engineFlip = -1;
    int engineHints = -1;
    bool engineMatrixSet = false;
    double engineMatrix[6] = {};
    std::u32string codes;

    template <class VertexSource>
    void render(VertexSource& vs, Rgba8 colour)
    {
        ras.reset();
        ras.add_path(vs);
        agg::render_scanlines_aa_solid(ras, sl, ren, aggColour(colour));
    }
};

AggCanvas::AggCanvas() : d_(std::make_unique<Impl>()) {}

AggCanvas::~AggCanvas() = default;

void AggCanvas::attach(std::uint8_t* pixels, int width, int height, int stride)
{
    Canvas::attach(pixels, width, height, stride);
    if (attached() && stride >= width * 4 && stride % 4 == 0) {
        d_->rbuf.attach(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), stride);
        d_->pixels = pixels;
        d_->stride = stride;
    } else {
        d_->rbuf.attach(nullptr, 0, 0, 0);
        d_->pixels = nullptr;
        d_->stride = 0;
        width_ = 0;
        height_ = 0;
    }
    d_->ren.reset_clipping(true);
    clipBox(0, 0, width_, height_);
}

void AggCanvas::clipBox(int left, int top, int right, int bottom)
{
    Canvas::clipBox(left, top, right, bottom);
    const TRect& c = state_.clip;
    d_->clipEmpty = c.Right <= c.Left || c.Bottom <= c.Top;
    if (d_->clipEmpty)
        return;
    d_->ren.clip_box(c.Left, c.Top, c.Right - 1, c.Bottom - 1);
    d_->ras.clip_box(c.Left, c.Top, c.Right, c.Bottom);
}

void AggCanvas::clearClipBox(std::uint32_t winColour)
{
    if (d_->clipEmpty)
        return;
    const TRect& c = state_.clip;
    d_->fillRows(c.Left, c.Top, c.Right, c.Bottom, coloreWin(winColour, 255));
}

void AggCanvas::clearAll(std::uint32_t winColour)
{
    if (!attached())
        return;
    d_->fillRows(0, 0, width_, height_, coloreWin(winColour, 255));
}

namespace {

template <class VertexSource>
void fillAndStroke(AggCanvas::Impl& d, const CanvasState& s, VertexSource& vs, bool fill)
{
    if (fill && s.fillOn && s.fillColour.a > 0)
        d.render(vs, s.fillColour);
    if (s.lineOn && s.lineColour.a > 0 && s.lineWidth > 0.0 && std::isfinite(s.lineWidth)) {
        agg::conv_stroke<VertexSource> stroke(vs);
        stroke.width(std::min(s.lineWidth, kMaxLineWidth));
        stroke.line_join(agg::round_join);
        switch (s.cap) {
        case LineCap::Round:
            stroke.line_cap(agg::round_cap);
            break;
        case LineCap::Square:
            stroke.line_cap(agg::square_cap);
            break;
        case LineCap::Butt:
            stroke.line_cap(agg::butt_cap);
            break;
        }
        d.render(stroke, s.lineColour);
    }
}

} // namespace

void AggCanvas::line(double x1, double y1, double x2, double y2)
{
    if (!attached() || d_->clipEmpty || !drawable({x1, y1, x2, y2}))
        return;
    d_->path.remove_all();
    d_->path.move_to(x1, y1);
    d_->path.line_to(x2, y2);
    fillAndStroke(*d_, state_, d_->path, false);
}

void AggCanvas::polyline(std::span<const double> xy)
{
    const std::size_t n = xy.size() / 2;
    if (!attached() || d_->clipEmpty || n < 2 || !drawable(xy.first(n * 2)))
        return;
    d_->path.remove_all();
    d_->path.move_to(xy[0], xy[1]);
    for (std::size_t i = 1; i < n; ++i)
        d_->path.line_to(xy[2 * i], xy[2 * i + 1]);
    fillAndStroke(*d_, state_, d_->path, false);
}

void AggCanvas::polygon(std::span<const double> xy)
{
    const std::size_t n = xy.size() / 2;
    if (!attached() || d_->clipEmpty || n < 2 || !drawable(xy.first(n * 2)))
        return;
    d_->path.remove_all();
    d_->path.move_to(xy[0], xy[1]);
    for (std::size_t i = 1; i < n; ++i)
        d_->path.line_to(xy[2 * i], xy[2 * i + 1]);
    d_->path.close_polygon();
    fillAndStroke(*d_, state_, d_->path, true);
}

void AggCanvas::polygons(std::span<const double> xy, std::span<const std::uint32_t> counts)
{
    if (!attached() || d_->clipEmpty)
        return;
    d_->path.remove_all();
    std::size_t at = 0;
    for (const std::uint32_t count : counts) {
        const std::size_t n = count;
        if (at + 2 * n > xy.size())
            break;
        const std::span<const double> p = xy.subspan(at, 2 * n);
        at += 2 * n;
        if (n < 2 || !drawable(p))
            continue;
        // Twice the signed area (shoelace); a negative one is walked backwards.
        double area = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            area += p[2 * i] * p[2 * j + 1] - p[2 * j] * p[2 * i + 1];
        }
        if (area >= 0.0) {
            d_->path.move_to(p[0], p[1]);
            for (std::size_t i = 1; i < n; ++i)
                d_->path.line_to(p[2 * i], p[2 * i + 1]);
        } else {
            d_->path.move_to(p[2 * (n - 1)], p[2 * (n - 1) + 1]);
            for (std::size_t i = n - 1; i-- > 0;)
                d_->path.line_to(p[2 * i], p[2 * i + 1]);
        }
        d_->path.close_polygon();
    }
    if (d_->path.total_vertices() == 0)
        return;
    fillAndStroke(*d_, state_, d_->path, true);
}

void AggCanvas::rectangle(double x1, double y1, double x2, double y2)
{
    const double xy[] = {x1, y1, x2, y1, x2, y2, x1, y2};
    polygon(xy);
}

void AggCanvas::triangle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double xy[] = {x1, y1, x2, y2, x3, y3};
    polygon(xy);
}

void AggCanvas::roundedRect(double x1, double y1, double x2, double y2, double r)
{
    roundedRect(x1, y1, x2, y2, r, r);
}

void AggCanvas::roundedRect(double x1, double y1, double x2, double y2, double rx, double ry)
{
    if (!attached() || d_->clipEmpty || !drawable({x1, y1, x2, y2, rx, ry}))
        return;
    agg::rounded_rect shape(x1, y1, x2, y2, 0.0);
    shape.radius(std::fabs(rx), std::fabs(ry));
    shape.normalize_radius();
    fillAndStroke(*d_, state_, shape, true);
}

void AggCanvas::ellipse(double cx, double cy, double rx, double ry)
{
    if (!attached() || d_->clipEmpty || !drawable({cx, cy, rx, ry}))
        return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    agg::ellipse shape(cx, cy, rx, ry, stepsForRadius((rx + ry) / 2.0));
    fillAndStroke(*d_, state_, shape, true);
}

void AggCanvas::arc(double cx, double cy, double rx, double ry, double startAngle, double sweepAngle)
{
    if (!attached() || d_->clipEmpty || !drawable({cx, cy, rx, ry, startAngle, sweepAngle}))
        return;
    const double turns = std::min(std::fabs(sweepAngle) / (2.0 * std::numbers::pi), 1.0);
    const unsigned steps =
        std::max(2u, static_cast<unsigned>(std::ceil(stepsForRadius((std::fabs(rx) + std::fabs(ry)) / 2.0) * turns)));
    const double sweep = std::clamp(sweepAngle, -2.0 * std::numbers::pi, 2.0 * std::numbers::pi);
    d_->path.remove_all();
    for (unsigned i = 0; i <= steps; ++i) {
        const double a = startAngle + sweep * i / steps;
        const double x = cx + rx * std::cos(a);
        const double y = cy + ry * std::sin(a);
        if (i == 0)
            d_->path.move_to(x, y);
        else
            d_->path.line_to(x, y);
    }
    fillAndStroke(*d_, state_, d_->path, false);
}

void AggCanvas::star(double cx, double cy, double r1, double r2, double startAngle, int rays)
{
    if (!attached() || d_->clipEmpty || rays < 1 || rays > 1000 || !drawable({cx, cy, r1, r2, startAngle}))
        return;
    d_->path.remove_all();
    const double step = std::numbers::pi / rays;
    for (int i = 0; i < 2 * rays; ++i) {
        const double r = (i % 2 == 0) ? r1 : r2;
        const double a = startAngle + step * i;
        const double x = cx + r * std::cos(a);
        const double y = cy + r * std::sin(a);
        if (i == 0)
            d_->path.move_to(x, y);
        else
            d_->path.line_to(x, y);
    }
    d_->path.close_polygon();
    fillAndStroke(*d_, state_, d_->path, true);
}

// ---------------------------------------------------------------------------
// Text

namespace {

std::uint32_t bigEndian32(const std::vector<char>& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// Some TrueType fonts (Tahoma among them) carry hand-made bitmap strikes for
// small sizes. The engine asks FreeType for the glyph with its default flags,
// FreeType then hands over the bitmap, and an engine made for outlines draws
// nothing at those sizes. Renaming the bitmap tables in the font's table
// directories hides the strikes, so every size comes from the outlines.
void outlinesOnly(std::vector<char>& b)
{
    std::vector<std::uint32_t> directories;
    if (b.size() >= 12 && std::memcmp(b.data(), "ttcf", 4) == 0) {
        const std::uint32_t fonts = bigEndian32(b, 8);
        for (std::uint32_t i = 0; i < fonts && 12 + 4 * (static_cast<std::size_t>(i) + 1) <= b.size(); ++i)
            directories.push_back(bigEndian32(b, 12 + 4 * static_cast<std::size_t>(i)));
    } else {
        directories.push_back(0);
    }
    for (const std::uint32_t dir : directories) {
        if (static_cast<std::size_t>(dir) + 12 > b.size())
            continue;
        const std::size_t tables = (static_cast<std::uint8_t>(b[dir + 4]) << 8) | static_cast<std::uint8_t>(b[dir + 5]);
        for (std::size_t t = 0; t < tables; ++t) {
            const std::size_t rec = dir + 12 + 16 * t;
            if (rec + 16 > b.size())
                break;
            for (const char* tag : {"EBLC", "EBDT", "EBSC", "bloc", "bdat", "CBLC", "CBDT"})
                if (std::memcmp(b.data() + rec, tag, 4) == 0)
                    b[rec] = 'x';
        }
    }
}

// Loads the font file through the bytes kept by the canvas, with its bitmap
// strikes hidden.
bool loadOutlineFont(AggCanvas::Impl& d, const std::string& path, int face)
{
    auto it = d.fontBytes.find(path);
    if (it == d.fontBytes.end()) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return false;
        outlinesOnly(bytes);
        it = d.fontBytes.emplace(path, std::move(bytes)).first;
    }
    return d.engine.load_font(path.c_str(), static_cast<unsigned>(face), agg::glyph_ren_outline,
                              it->second.data(), static_cast<long>(it->second.size()));
}

// Brings the engine in line with the chosen font and the canvas state; false
// when the font file cannot be loaded.
bool syncFont(AggCanvas::Impl& d, const CanvasState& s)
{
    if (!d.fontChosen)
        return false;
    if (d.loadedPath != d.fontFile.path || d.loadedFace != d.fontFile.faceIndex) {
        d.loadedPath.clear();
        d.loadedFace = -1;
        if (!loadOutlineFont(d, d.fontFile.path, d.fontFile.faceIndex))
            return false;
        d.loadedPath = d.fontFile.path;
        d.loadedFace = d.fontFile.faceIndex;
        d.engineHeight = -1.0;
        d.engineFlip = -1;
        d.engineHints = -1;
        d.engineMatrixSet = false;
    }
    if (d.engineHeight != d.fontHeight) {
        if (!d.engine.height(d.fontHeight))
            return false;
        d.engineHeight = d.fontHeight;
    }
    // FreeType outlines grow upwards; the picture's rows grow downwards, so
    // upright text needs the engine to flip them.
    const int flip = s.flipText ? 0 : 1;
    if (d.engineFlip != flip) {
        d.engine.flip_y(flip == 1);
        d.engineFlip = flip;
    }
    const int hints = s.textHints ? 1 : 0;
    if (d.engineHints != hints) {
        d.engine.hinting(hints == 1);
        d.engineHints = hints;
    }
    agg::trans_affine mtx;
    if (d.fontFile.slantItalic) {
        // Lean the tops of the letters to the right: up is -y on the upright
        // (flipped) outline, +y on the mirrored one.
        const double shx = flip == 1 ? -kItalicSlant : kItalicSlant;
        mtx = agg::trans_affine(1.0, 0.0, shx, 1.0, 0.0, 0.0);
    }
    if (d.fontAngle != 0.0)
        mtx *= agg::trans_affine_rotation(d.fontAngle);
    double m[6];
    mtx.store_to(m);
    if (!d.engineMatrixSet || !std::equal(m, m + 6, d.engineMatrix)) {
        d.engine.transform(mtx);
        std::copy(m, m + 6, d.engineMatrix);
        d.engineMatrixSet = true;
    }
    return true;
}

// Total advance of the decoded text along its baseline, kerning included.
void advanceOf(AggCanvas::Impl& d, const std::u32string& codes, double& ax, double& ay)
{
    ax = 0.0;
    ay = 0.0;
    d.fonts.reset_last_glyph();
    for (char32_t c : codes) {
        const agg::glyph_cache* g = d.fonts.glyph(static_cast<unsigned>(c));
        if (g == nullptr)
            continue;
        d.fonts.add_kerning(&ax, &ay);
        ax += g->advance_x;
        ay += g->advance_y;
    }
}

} // namespace

bool AggCanvas::font(std::string_view name, double heightPx, bool bold, bool italic, double angleRad)
{
    state_.fontName = std::string(name);
    state_.fontHeight = heightPx;
    state_.fontBold = bold;
    state_.fontItalic = italic;
    state_.fontAngle = angleRad;
    d_->fontChosen = false;
    if (!std::isfinite(heightPx) || heightPx < 1.0 || heightPx > 2000.0 || !std::isfinite(angleRad))
        return false;
    FontFile file = fontFileFor(name, bold, italic);
    if (file.path.empty())
        return false;
    d_->fontFile = std::move(file);
    d_->fontHeight = heightPx;
    d_->fontAngle = angleRad;
    d_->fontChosen = true;
    if (!syncFont(*d_, state_)) {
        d_->fontChosen = false;
        return false;
    }
    return true;
}

double AggCanvas::textWidth(std::string_view utf8)
{
    if (utf8.empty() || !syncFont(*d_, state_))
        return 0.0;
    decodeUtf8(utf8, d_->codes);
    if (d_->sagoma(utf8, state_.fontBold))
        return d_->sagomato.larghezza;
    double ax = 0.0;
    double ay = 0.0;
    advanceOf(*d_, d_->codes, ax, ay);
    return std::hypot(ax, ay);
}

double AggCanvas::capHeight()
{
    return d_->fontChosen ? d_->fontFile.capHeight * d_->fontHeight : 0.0;
}

double AggCanvas::ascent()
{
    return d_->fontChosen ? d_->fontFile.ascent * d_->fontHeight : 0.0;
}

double AggCanvas::descent()
{
    return d_->fontChosen ? d_->fontFile.descent * d_->fontHeight : 0.0;
}

void AggCanvas::text(double x, double y, std::string_view utf8, bool roundOff, double dx, double dy)
{
    if (!attached() || d_->clipEmpty || utf8.empty() || !drawable({x, y, dx, dy}) || !syncFont(*d_, state_))
        return;
    Impl& d = *d_;
    decodeUtf8(utf8, d.codes);

    // Where the baseline starts: the alignment moves it back along the
    // baseline by the width (right) or half of it (centre), and down across
    // it by the capital height (top) or half of it (centre), both turned with
    // the text.
    const bool sagomato = d.sagoma(utf8, state_.fontBold);
    double ax = 0.0;
    double ay = 0.0;
    if (!sagomato)
        advanceOf(d, d.codes, ax, ay);
    const double width = sagomato ? d.sagomato.larghezza : std::hypot(ax, ay);
    double along = 0.0;
    if (state_.alignH == AlignH::Right)
        along = -width;
    else if (state_.alignH == AlignH::Center)
        along = -width / 2.0;
    double across = 0.0;
    if (state_.alignV == AlignV::Top)
        across = capHeight();
    else if (state_.alignV == AlignV::Center)
        across = capHeight() / 2.0;
    if (state_.flipText)
        across = -across;
    const double c = std::cos(d.fontAngle);
    const double s = std::sin(d.fontAngle);
    double startX = x + along * c - across * s;
    double startY = y + along * s + across * c;
    if (roundOff) {
        startX = std::nearbyint(startX);
        startY = std::nearbyint(startY);
    }
    startX += dx;
    startY += dy;

    if (sagomato) {
        // The shaped run's outlines as one path, filled and stroked.
        d.path.remove_all();
        const double verso = state_.flipText ? -1.0 : 1.0;
        for (const GlifoSagomato& g : d.sagomato.glifi)
            d.sagomatore->Contorno(g.indice, startX + g.x * c - verso * g.y * s, startY + g.x * s + verso * g.y * c,
                                   d.fontAngle, state_.flipText, d.path);
        agg::conv_curve<agg::path_storage> curve(d.path);
        fillAndStroke(d, state_, curve, true);
        return;
    }

    const auto eachGlyph = [&](auto&& addGlyph) {
        double px = startX;
        double py = startY;
        d.fonts.reset_last_glyph();
        for (char32_t code : d.codes) {
            const agg::glyph_cache* g = d.fonts.glyph(static_cast<unsigned>(code));
            if (g == nullptr)
                continue;
            d.fonts.add_kerning(&px, &py);
            if (g->data_type == agg::glyph_data_outline) {
                d.fonts.init_embedded_adaptors(g, px, py);
                addGlyph();
            }
            px += g->advance_x;
            py += g->advance_y;
        }
    };

    if (state_.fillOn && state_.fillColour.a > 0) {
        d.ras.reset();
        GlyphCurves curves(d.fonts.path_adaptor());
        eachGlyph([&] { d.ras.add_path(curves); });
        agg::render_scanlines_aa_solid(d.ras, d.sl, d.ren, aggColour(state_.fillColour));
    }
    if (state_.lineOn && state_.lineColour.a > 0 && state_.lineWidth > 0.0 && std::isfinite(state_.lineWidth)) {
        d.ras.reset();
        GlyphCurves curves(d.fonts.path_adaptor());
        agg::conv_stroke<GlyphCurves> stroke(curves);
        stroke.width(std::min(state_.lineWidth, kMaxLineWidth));
        stroke.line_join(agg::round_join);
        stroke.line_cap(agg::round_cap);
        eachGlyph([&] { d.ras.add_path(stroke); });
        agg::render_scanlines_aa_solid(d.ras, d.sl, d.ren, aggColour(state_.lineColour));
    }
}

// ---------------------------------------------------------------------------
// Pictures

void AggCanvas::blendImage(const ImageView& image, int x, int y)
{
    constexpr int kLimit = 1 << 29;
    if (!attached() || d_->clipEmpty || image.isNull() || image.stride < image.width * 4 || x < -kLimit ||
        x > kLimit || y < -kLimit || y > kLimit)
        return;
    agg::rendering_buffer source(const_cast<std::uint8_t*>(image.data), static_cast<unsigned>(image.width),
                                 static_cast<unsigned>(image.height), image.stride);
    PixFmt sourcePixels(source);
    d_->ren.blend_from(sourcePixels, nullptr, x, y);
}

} // namespace velkor
