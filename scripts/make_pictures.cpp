// Draws the terminal's button, icon and start pictures with our own canvas
// and writes them under data/: one PNG strip per picture list in
// data/Images, and the start pictures VELKOR_<letter>.png in data/Pictures.
//
// Run by scripts/make_pictures.sh; the output is committed, so the program
// only runs again when a picture changes. Every picture is drawn from plain
// shapes on a 100 x 100 drawing grid scaled to the list's size: thick
// strokes and few details, so each reads at arm's length on a cab panel in
// sunlight.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "display/agg_canvas.h"
#include "display/image32.h"
#include "display/image_files.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

// Red sits in the low byte: rgb(255, 210, 0) is 0x0000D2FF. The top byte stays zero, as opacity is
// passed to the canvas as a separate alpha.
constexpr std::uint32_t rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

constexpr std::uint32_t kNero = rgb(0, 0, 0);
constexpr std::uint32_t kBianco = rgb(255, 255, 255);
constexpr std::uint32_t kVerdeFondo = rgb(40, 140, 60);
constexpr std::uint32_t kVerdeScuro = rgb(20, 80, 35);
constexpr std::uint32_t kGrigioFondo = rgb(120, 120, 120);
constexpr std::uint32_t kGrigioScuro = rgb(70, 70, 70);
constexpr std::uint32_t kRosso = rgb(220, 30, 30);
constexpr std::uint32_t kVerde = rgb(40, 200, 60);
constexpr std::uint32_t kGiallo = rgb(255, 210, 0);
constexpr std::uint32_t kBlu = rgb(30, 90, 220);
constexpr std::uint32_t kAzzurro = rgb(120, 190, 255);
constexpr std::uint32_t kArancio = rgb(255, 150, 0);
constexpr std::uint32_t kMarrone = rgb(140, 90, 40);

// Drawing on the 100 x 100 drawing grid of a picture.
struct G {
    // Held by reference, so the canvas must outlive the G; picture() and presentazione() keep both
    // in one scope.
    AggCanvas& c;
    double s;  // pixels per grid unit
    // The pixel position of grid point (0, 0), added after scaling. It centres the grid in a
    // picture that is not square, or places a motif inside a larger one.
    double ox = 0.0;
    double oy = 0.0;

    // Positions take the offset, lengths do not: widths and radii below are multiplied by s alone.
    // With s 0.72 and ox 4, x 50 lands on pixel 40.
    double X(double x) const { return ox + x * s; }
    double Y(double y) const { return oy + y * s; }

    // Sets the pen for all the shapes that follow, until another call changes it. The round cap is
    // set again each time because arrow() leaves a butt cap behind.
    void stroke(std::uint32_t col, double width, int alpha = 255)
    {
        c.lineColor(col, alpha);
        c.lineWidth(width * s);
        c.lineCap(LineCap::Round);
    }
    // Like the pen, the fill stays in force: consecutive shapes of one colour need a single call,
    // and a shape after noFill() needs a new one to be filled.
    void fill(std::uint32_t col, int alpha = 255) { c.fillColor(col, alpha); }
    void line(double x1, double y1, double x2, double y2) { c.line(X(x1), Y(y1), X(x2), Y(y2)); }
    void rect(double x1, double y1, double x2, double y2) { c.rectangle(X(x1), Y(y1), X(x2), Y(y2)); }
    void rrect(double x1, double y1, double x2, double y2, double r)
    {
        c.roundedRect(X(x1), Y(y1), X(x2), Y(y2), r * s);
    }
    void circle(double cx, double cy, double r) { c.ellipse(X(cx), Y(cy), r * s, r * s); }
    void ellipse(double cx, double cy, double rx, double ry) { c.ellipse(X(cx), Y(cy), rx * s, ry * s); }
    // Takes x, y pairs in one flat list. They are converted in a copy because an initializer list
    // cannot be modified: even places go through X, odd ones through Y.
    void poly(std::initializer_list<double> xy)
    {
        std::vector<double> p(xy);
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
            p[i] = X(p[i]);
            p[i + 1] = Y(p[i + 1]);
        }
        c.polygon(p);
    }
    // Converts its points as poly() does, but does not join the last to the first, which is what
    // ticks, routes and cables need.
    void polyline(std::initializer_list<double> xy)
    {
        std::vector<double> p(xy);
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
            p[i] = X(p[i]);
            p[i + 1] = Y(p[i + 1]);
        }
        c.polyline(p);
    }
    // Angles are in radians, a start and a sweep, and take no scaling. The callers treat -pi/2 as
    // the top of the picture, since y grows downwards.
    void arc(double cx, double cy, double r, double a0, double sweep) { c.arc(X(cx), Y(cy), r * s, r * s, a0, sweep); }
    // Centres the text on (x, y). It leaves the pen off and the fill in the text colour, so a
    // caller that goes on drawing outlines has to call stroke() again.
    void text(double x, double y, const char* t, double h, std::uint32_t col, bool bold = true)
    {
        c.font("ARIAL", h * s, bold, false, 0.0);
        c.textAlignment(AlignH::Center, AlignV::Center);
        c.fillColor(col, 255);
        c.noLine();
        c.text(X(x), Y(y), t);
    }
    // An arrow from (x1, y1) to (x2, y2) with a filled head.
    void arrow(double x1, double y1, double x2, double y2, double width, double head, std::uint32_t col)
    {
        // The head is an isosceles triangle whose base lies `head` units before the tip. From (16,
        // 50) to (70, 50) with head 22 the base is at x 48, and its corners lie 13.2 above and
        // below the line.
        const double a = std::atan2(y2 - y1, x2 - x1);
        const double bx = x2 - std::cos(a) * head;
        const double by = y2 - std::sin(a) * head;
        stroke(col, width);
        // Has to follow stroke(), which sets a round cap. Here the shaft must end squarely at the
        // base of the head.
        c.lineCap(LineCap::Butt);
        line(x1, y1, bx, by);
        // The head is filled without an outline, so its tip stays at (x2, y2). The pen is still
        // off when arrow() returns.
        c.noLine();
        fill(col);
        const double px = std::cos(a + std::numbers::pi / 2) * head * 0.6;
        const double py = std::sin(a + std::numbers::pi / 2) * head * 0.6;
        poly({x2, y2, bx + px, by + py, bx - px, by - py});
    }
};

using Disegno = std::function<void(G&)>;

// Draws one picture on its own image. The grid is always square: the shorter side gives the scale
// and the longer side is left with equal margins.
Image32 picture(int w, int h, const Disegno& draw)
{
    Image32 img(w, h, 0);  // transparent
    AggCanvas c;
    c.attach(img);
    // For 80 x 72 the scale is 0.72 and the grid starts at x 4, y 0; for a square picture both
    // offsets are 0.
    G g{c, std::min(w, h) / 100.0, (w - std::min(w, h)) / 2.0, (h - std::min(w, h)) / 2.0};
    draw(g);
    return img;
}

// Joins the pictures from left to right in list order, so picture i starts at x = i * w. The first
// one sets the size for all, which holds because make() draws a whole list at one size. The 27
// pictures of 80 x 80 give a strip 2160 pixels wide.
Image32 strip(const std::vector<Image32>& pics)
{
    if (pics.empty())
        return {};
    const int w = pics[0].width();
    const int h = pics[0].height();
    Image32 out(w * static_cast<int>(pics.size()), h, 0);
    for (std::size_t i = 0; i < pics.size(); ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.setPixel(static_cast<int>(i) * w + x, y, pics[i].pixel(x, y));
    return out;
}

// Ends the program with status 1 at the first file that cannot be written. Strips saved before
// that stay on disk.
void save(const Image32& img, const fs::path& file)
{
    std::string error;
    if (!writePng(img, file, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.c_str());
        std::exit(1);
    }
    std::printf("%s (%d x %d)\n", file.c_str(), img.width(), img.height());
}

// ---------------------------------------------------------------------------
// Shared motifs

void sfondo(G& g, std::uint32_t col)
{
    // Must be the first thing a button draws, as it covers nearly the whole grid. The frame is
    // half transparent, and outside the rounded corners the picture stays clear.
    g.stroke(kNero, 2, 120);
    g.fill(col);
    g.rrect(3, 3, 97, 97, 12);
}

// The drawing reaches from x - 14k to x + 46k and from y - 34k to y + 14k. At (30, 66) with k 1
// that is 16 to 76 across and 32 to 80 down, which tells how much room a caller must leave.
void trattore(G& g, double x, double y, double k, std::uint32_t body)
{
    // x, y: the rear wheel's centre; k: size
    g.stroke(kNero, 2 * k);
    g.fill(body);
    g.poly({x - 10 * k, y - 10 * k, x + 18 * k, y - 10 * k, x + 18 * k, y - 22 * k, x + 42 * k, y - 22 * k,
            x + 46 * k, y - 4 * k, x - 10 * k, y - 4 * k});
    g.fill(kAzzurro);
    g.rect(x - 6 * k, y - 34 * k, x + 14 * k, y - 12 * k);
    // The wheels come after the body and the cab so that they cover the lower edge of both.
    g.fill(kGrigioScuro);
    g.circle(x, y, 14 * k);
    g.circle(x + 36 * k, y + 4 * k, 9 * k);
    g.fill(kGiallo);
    g.circle(x, y, 5 * k);
    g.circle(x + 36 * k, y + 4 * k, 3.5 * k);
}

void foglio(G& g, double x, double y, double w, double h)
{
    g.stroke(kNero, 3);
    g.fill(kBianco);
    // The upper right corner is cut off, over 30% of the width and 25% of the height, to suggest a
    // folded sheet.
    g.poly({x, y, x + w * 0.7, y, x + w, y + h * 0.25, x + w, y + h, x, y + h});
    g.stroke(kGrigioFondo, 3);
    // The three text lines fall at 0.48, 0.66 and 0.84 of the height, the first of them below the
    // cut corner.
    for (int i = 1; i <= 3; ++i)
        g.line(x + w * 0.15, y + h * (0.3 + 0.18 * i), x + w * 0.85, y + h * (0.3 + 0.18 * i));
}

void cartellaChiusa(G& g, double x, double y, double w, double h)
{
    g.stroke(kNero, 3);
    g.fill(kGiallo);
    // The tab takes the left 40% of the top edge, then slopes down to the front, which starts 15%
    // lower.
    g.poly({x, y, x + w * 0.4, y, x + w * 0.5, y + h * 0.15, x + w, y + h * 0.15, x + w, y + h, x, y + h});
}

void cartellaAperta(G& g, double x, double y, double w, double h)
{
    // The closed folder serves as the back, and the lighter flap drawn over it uses the black pen
    // this call leaves set. The flap sticks out a tenth of w to the right: at x 12 with w 72 it
    // ends at 91.2.
    cartellaChiusa(g, x, y, w, h);
    g.fill(rgb(255, 230, 120));
    g.poly({x + w * 0.15, y + h * 0.35, x + w * 1.1, y + h * 0.35, x + w, y + h, x, y + h});
}

// k scales the tick and its thickness together, so w 11 at k 1.3 draws a stroke of 14.3 grid
// units. The fill is switched off here and stays off for the caller.
void segnoSpunta(G& g, double x, double y, double k, std::uint32_t col, double w = 12)
{
    g.stroke(col, w * k);
    g.c.noFill();
    g.polyline({x - 22 * k, y, x - 6 * k, y + 16 * k, x + 24 * k, y - 18 * k});
}

// Two crossing strokes of 20k each way from the centre; as in segnoSpunta, the thickness grows
// with k.
void segnoCroce(G& g, double x, double y, double k, std::uint32_t col, double w = 12)
{
    g.stroke(col, w * k);
    g.line(x - 20 * k, y - 20 * k, x + 20 * k, y + 20 * k);
    g.line(x + 20 * k, y - 20 * k, x - 20 * k, y + 20 * k);
}

void barraLed(G& g, std::uint32_t frame)
{
    g.stroke(kNero, 2);
    g.fill(kGrigioScuro);
    g.rrect(10, 35, 90, 65, 5);
    // Nine lamps, 8 units apart from x 18 to x 82, which puts number 4 at 50, the middle of the
    // bar.
    for (int i = 0; i < 9; ++i) {
        const std::uint32_t col = i == 4 ? kVerde : (i < 4 ? kRosso : kGiallo);
        g.c.noLine();
        // The middle lamp and the next two are at full strength and the others are dimmed to 90,
        // so the bar seems to show a deviation of two lamps to the right.
        g.fill(col, i == 4 || i == 5 || i == 6 ? 255 : 90);
        g.circle(18 + i * 8, 50, 3.2);
    }
    (void)frame;
}

void strada(G& g, int alpha)
{
    g.c.noLine();
    g.fill(kGrigioScuro, alpha);
    // Narrow at the top and wide at the bottom, 20 against 76 units, for perspective. The dashes
    // below follow suit, with lengths of 12, 14 and 18.
    g.poly({40, 12, 60, 12, 88, 90, 12, 90});
    g.stroke(kBianco, 4, alpha);
    g.line(50, 18, 50, 30);
    g.line(50, 42, 50, 56);
    g.line(50, 68, 50, 86);
}

void nuvola(G& g, double cx, double cy, double k, std::uint32_t col)
{
    // The outline as a black silhouette a little larger, then the white
    // shapes over it: no inner strokes where the puffs meet.
    struct Puff {
        double x, y, r;
    };
    // Offsets from the centre and radii, both in units of k.
    const Puff puffs[] = {{-18, 4, 14}, {2, -8, 18}, {20, 4, 13}};
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass makes each puff 2.5k larger in black; the second leaves just that rim in
        // view.
        const double grow = pass == 0 ? 2.5 * k : 0.0;
        g.c.noLine();
        g.fill(pass == 0 ? kNero : col);
        for (const Puff& p : puffs)
            g.circle(cx + p.x * k, cy + p.y * k, p.r * k + grow);
        // Squares off the base between the outer puffs. Its upper edge lies inside the puffs in
        // both passes, so it needs no growth there.
        g.rect(cx - 18 * k - grow, cy + 4 * k, cx + 20 * k + grow, cy + 17 * k + grow);
    }
}

void chiavetta(G& g, double cx, double cy, double k)
{
    g.stroke(kNero, 2 * k);
    g.fill(rgb(200, 200, 210));
    g.rect(cx - 10 * k, cy - 34 * k, cx + 10 * k, cy - 16 * k);
    g.fill(kBlu);
    // The body starts 2k above the lower end of the plug and is drawn after it, which hides the
    // joint.
    g.rrect(cx - 16 * k, cy - 18 * k, cx + 16 * k, cy + 34 * k, 6 * k);
    g.fill(kBianco);
    g.rect(cx - 5 * k, cy - 30 * k, cx - 1 * k, cy - 24 * k);
    g.rect(cx + 1 * k, cy - 30 * k, cx + 5 * k, cy - 24 * k);
}

void campo(G& g, double x1, double y1, double x2, double y2, std::uint32_t col)
{
    g.stroke(kNero, 3);
    g.fill(col);
    // The corners are moved by a few units so that the plot looks slightly tilted: (8, 14) to (92,
    // 86) becomes (14, 14), (92, 19), (88, 86), (8, 81). Pictures that paint over a field use such
    // corners as plain numbers and have to follow a change here.
    g.poly({x1 + 6, y1, x2, y1 + 5, x2 - 4, y2, x1, y2 - 5});
}

void ingranaggio(G& g, double cx, double cy, double r, std::uint32_t col, std::uint32_t hole)
{
    g.stroke(kNero, 2);
    g.fill(col);
    // Goes straight to the canvas, so the centre and both radii are turned into pixels here and
    // not by a G method.
    g.c.star(g.X(cx), g.Y(cy), r * g.s, r * 0.78 * g.s, 0.0, 8);
    g.circle(cx, cy, r * 0.72);
    // The hole is a painted disc, not an opening. The settings button passes its own plate colour
    // to make the gear look pierced.
    g.fill(hole);
    g.circle(cx, cy, r * 0.3);
}

void lente(G& g, std::uint32_t col, bool plus)
{
    g.stroke(col, 8);
    g.c.noFill();
    g.circle(42, 42, 24);
    g.stroke(col, 12);
    // The handle starts at (60, 60), just outside the rim, which crosses that diagonal at about
    // 59.
    g.line(60, 60, 84, 84);
    g.stroke(col, 6);
    g.line(30, 42, 54, 42);
    // The upright stroke is the one difference between zooming in and zooming out.
    if (plus)
        g.line(42, 30, 42, 54);
}

// ---------------------------------------------------------------------------
// IL_Pulsanti_80: 27 pictures on green (grey for 16, 18, 20, 22, 23)

std::vector<Disegno> pulsanti80()
{
    // The place in this list is the picture's index in the strip: an entry inserted in the middle
    // would move all those after it.
    return {
        [](G& g) {  // 0 sheet with a plus
            sfondo(g, kVerdeFondo);
            foglio(g, 22, 14, 46, 66);
            g.c.noLine();
            // The green disc covers the lower right corner of the sheet, so it has to come after
            // it.
            g.fill(kVerde);
            g.circle(68, 70, 16);
            g.stroke(kBianco, 6);
            g.line(68, 60, 68, 80);
            g.line(58, 70, 78, 70);
        },
        [](G& g) {  // 1 tractor
            sfondo(g, kVerdeFondo);
            trattore(g, 30, 66, 1.0, kRosso);
        },
        [](G& g) {  // 2 folder with a sheet
            sfondo(g, kVerdeFondo);
            foglio(g, 30, 14, 40, 46);
            // Drawn over the sheet, which then seems to stick out of the folder.
            cartellaChiusa(g, 14, 36, 72, 48);
        },
        [](G& g) {  // 3 red power symbol
            sfondo(g, kVerdeFondo);
            g.stroke(kRosso, 10);
            g.c.noFill();
            // Leaves a gap of 1.4 radians centred on the top, where the upright stroke passes: the
            // arc starts 0.7 after the top and ends 0.7 before it.
            g.arc(50, 54, 27, -std::numbers::pi / 2 + 0.7, 2 * std::numbers::pi - 1.4);
            g.line(50, 16, 50, 50);
        },
        [](G& g) {  // 4 pause bars
            sfondo(g, kVerdeFondo);
            g.stroke(kNero, 3);
            g.fill(kBianco);
            g.rrect(26, 22, 42, 78, 3);
            g.rrect(58, 22, 74, 78, 3);
        },
        [](G& g) {  // 5 red dot
            sfondo(g, kVerdeFondo);
            g.stroke(kNero, 3);
            g.fill(kRosso);
            g.circle(50, 50, 26);
        },
        [](G& g) {  // 6 arrow to a bar
            sfondo(g, kVerdeFondo);
            // The tip stops at 70 and the bar, 10 wide at x 80, begins at 75, so a gap of 5 keeps
            // them apart.
            g.arrow(16, 50, 70, 50, 12, 22, kBianco);
            g.stroke(kBianco, 10);
            g.line(80, 20, 80, 80);
        },
        [](G& g) {  // 7 white square
            sfondo(g, kVerdeFondo);
            g.stroke(kNero, 3);
            g.fill(kBianco);
            g.rect(26, 26, 74, 74);
        },
        [](G& g) {  // 8 chequered flag
            sfondo(g, kVerdeFondo);
            g.stroke(kNero, 5);
            g.line(22, 14, 22, 88);
            g.c.noLine();
            // Four rows of five fields, each 12 x 10, from (25, 16) to (85, 56). Fields where row
            // plus column is odd are black, so the corner at the pole is white.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 5; ++c) {
                    g.fill(((r + c) % 2) != 0 ? kNero : kBianco);
                    g.rect(25 + c * 12, 16 + r * 10, 37 + c * 12, 26 + r * 10);
                }
        },
        [](G& g) {  // 9 tick
            sfondo(g, kVerdeFondo);
            segnoSpunta(g, 50, 52, 1.3, kBianco, 11);
        },
        [](G& g) {  // 10 cross
            sfondo(g, kVerdeFondo);
            segnoCroce(g, 50, 50, 1.3, kRosso, 11);
        },
        [](G& g) {  // 11 plus
            sfondo(g, kVerdeFondo);
            g.stroke(kBianco, 14);
            g.line(50, 20, 50, 80);
            g.line(20, 50, 80, 50);
        },
        [](G& g) {  // 12 waste bin
            sfondo(g, kVerdeFondo);
            g.stroke(kNero, 3);
            g.fill(kBianco);
            g.poly({28, 30, 72, 30, 66, 86, 34, 86});
            // The lid is 6 units wider than the bin on either side and rests on its upper edge.
            g.rect(22, 20, 78, 30);
            g.rect(42, 13, 58, 20);
            g.stroke(kGrigioFondo, 4);
            for (double x : {40.0, 50.0, 60.0})
                g.line(x, 40, x, 78);
        },
        [](G& g) {  // 13 memory stick
            sfondo(g, kVerdeFondo);
            chiavetta(g, 50, 52, 1.0);
        },
        [](G& g) {  // 14 folder with a play symbol
            sfondo(g, kVerdeFondo);
            cartellaChiusa(g, 14, 22, 72, 60);
            g.stroke(kNero, 2);
            g.fill(kVerde);
            g.poly({40, 40, 66, 55, 40, 70});
        },
        [](G& g) {  // 15 minus
            sfondo(g, kVerdeFondo);
            g.stroke(kBianco, 14);
            g.line(20, 50, 80, 50);
        },
        [](G& g) {  // 16 light bar struck through (grey)
            sfondo(g, kGrigioFondo);
            barraLed(g, kGrigioScuro);
            // The stroke comes last so that it crosses the whole light bar.
            g.stroke(kRosso, 8);
            g.line(16, 84, 84, 16);
        },
        [](G& g) {  // 17 light bar showing a value
            sfondo(g, kVerdeFondo);
            barraLed(g, kGrigioScuro);
            // A height of 22 centred on y 22 spans 11 to 33, just clear of the bar, which begins
            // at 35.
            g.text(50, 22, "0.12", 22, kBianco);
        },
        [](G& g) {  // 18 faded road (grey)
            sfondo(g, kGrigioFondo);
            // The same road as picture 19 with its asphalt and markings at alpha 90, so the grey
            // plate shows through.
            strada(g, 90);
        },
        [](G& g) {  // 19 road
            sfondo(g, kVerdeFondo);
            strada(g, 255);
        },
        [](G& g) {  // 20 the letters AB (grey)
            sfondo(g, kGrigioFondo);
            g.text(50, 52, "AB", 48, kBianco);
        },
        [](G& g) {  // 21 cloud with up and down arrows
            sfondo(g, kVerdeFondo);
            nuvola(g, 50, 34, 1.0, kBianco);
            // The left arrow points up and the right one down. Both keep below y 56, as the cloud
            // with its outline ends near 54.
            g.arrow(38, 86, 38, 56, 7, 12, kGiallo);
            g.arrow(62, 56, 62, 86, 7, 12, kGiallo);
        },
        [](G& g) {  // 22 the letter A (grey)
            sfondo(g, kGrigioFondo);
            g.text(50, 52, "A", 62, kBianco);
        },
        [](G& g) {  // 23 the letter B (grey)
            sfondo(g, kGrigioFondo);
            g.text(50, 52, "B", 62, kBianco);
        },
        [](G& g) {  // 24 open folder
            sfondo(g, kVerdeFondo);
            cartellaAperta(g, 12, 24, 72, 56);
        },
        [](G& g) {  // 25 red and green dots
            sfondo(g, kVerdeFondo);
            g.stroke(kNero, 3);
            g.fill(kRosso);
            g.circle(32, 50, 16);
            g.fill(kVerde);
            g.circle(68, 50, 16);
        },
        [](G& g) {  // 26 pile planter
            sfondo(g, kVerdeFondo);
            g.stroke(kNero, 2);
            g.fill(kGiallo);
            g.rect(30, 12, 42, 70);  // mast
            g.fill(kGrigioScuro);
            // The hammer and then the pile are painted over the mast, so they appear to stand in
            // front of it.
            g.rect(24, 20, 48, 34);  // hammer
            g.fill(kMarrone);
            g.rect(33, 40, 39, 88);  // pile
            g.fill(kArancio);
            g.rect(48, 62, 86, 78);  // body
            g.fill(kGrigioScuro);
            g.circle(58, 82, 7);
            g.circle(78, 82, 7);
        },
    };
}

// ---------------------------------------------------------------------------
// IL_PulsMod_Day50 / Night50: 9 pictures on a clear background

std::vector<Disegno> pulsantiMod(bool night)
{
    // These pictures have no plate, so their lines lie straight on what is behind them: white ink
    // for the night list, black for the day list. The fills are the same in both.
    const std::uint32_t ink = night ? kBianco : kNero;
    const std::uint32_t tri = kGiallo;
    // The captures are by value at both levels: the drawings run after this function has returned,
    // when references to its locals would dangle.
    auto triangolo = [ink, tri](double angle) {
        return [ink, tri, angle](G& g) {
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            // Turns a point given from the centre by `angle` and moves it to (50, 50). For pi/2
            // the tip (32, 0) lands on (50, 82), the bottom of the picture.
            const auto P = [&](double x, double y) { return std::pair{50 + x * c - y * s, 50 + x * s + y * c}; };
            const auto [ax, ay] = P(32, 0);
            const auto [bx, by] = P(-22, -30);
            const auto [cx, cy] = P(-22, 30);
            g.stroke(ink, 4);
            g.fill(tri);
            g.poly({ax, ay, bx, by, cx, cy});
        };
    };
    auto puntina = [ink](bool lineRight) {
        return [ink, lineRight](G& g) {
            // The two variants mirror each other: line at 84 with the pin at 36, or line at 16
            // with the pin at 64.
            const double lineX = lineRight ? 84 : 16;
            const double pinX = lineRight ? 36 : 64;
            g.stroke(ink, 6);
            g.line(lineX, 10, lineX, 90);
            g.stroke(kNero, 3);
            g.fill(kRosso);
            g.poly({pinX - 14, 30, pinX + 14, 30, pinX, 62});
            // The round head covers the broad end of the spike drawn just before.
            g.circle(pinX, 28, 14);
            g.fill(kBianco);
            g.circle(pinX, 28, 5);
            // Both variants start from x 50, the inner edge of the pin, and stop 4 units short of
            // the line.
            const double from = pinX + (lineRight ? 14 : -14);
            const double to = lineX + (lineRight ? -4 : 4);
            // Two arrows from the midpoint make one double-headed arrow. With the line on the
            // right they run from 65 to 80 and from 65 to 50.
            g.arrow((from + to) / 2, 78, to, 78, 5, 10, kRosso);
            g.arrow((from + to) / 2, 78, from, 78, 5, 10, kRosso);
        };
    };
    return {
        [ink](G& g) {  // 0 pencil
            g.stroke(ink, 3);
            g.fill(kGiallo);
            // The shaft shares its short edges with the wooden tip, (22, 70) to (34, 82), and with
            // the red end, (66, 26) to (78, 38), so moving one part means moving its neighbours.
            g.poly({22, 70, 66, 26, 78, 38, 34, 82});
            g.fill(rgb(240, 200, 160));
            g.poly({22, 70, 34, 82, 14, 88});
            g.fill(kRosso);
            g.poly({66, 26, 72, 20, 84, 32, 78, 38});
        },
        triangolo(0.0),                      // 1 right
        triangolo(std::numbers::pi / 2),     // 2 down
        triangolo(std::numbers::pi),         // 3 left
        triangolo(-std::numbers::pi / 2),    // 4 up
        [](G& g) { segnoSpunta(g, 50, 52, 1.4, kVerde, 12); },  // 5 tick
        [](G& g) { segnoCroce(g, 50, 50, 1.4, kRosso, 12); },   // 6 cross
        puntina(true),                       // 7 line on the right
        puntina(false),                      // 8 line on the left
    };
}

// ---------------------------------------------------------------------------
// IL_PulsGraf_Day50 / Night50: 15 map buttons

std::vector<Disegno> pulsantiGraf(bool night)
{
    // Day and night differ in plate and ink and in a few greys; the shapes are common to both, so
    // an index means the same picture in either strip.
    const std::uint32_t bg = night ? rgb(40, 40, 40) : rgb(235, 235, 235);
    const std::uint32_t ink = night ? kBianco : kNero;
    auto base = [bg](G& g) {
        g.stroke(kGrigioFondo, 3);
        // An alpha of 230 lets a little of what lies behind the button show through.
        g.fill(bg, 230);
        g.rrect(3, 3, 97, 97, 14);
    };
    auto lucchetto = [=](bool closed) {
        return [=](G& g) {
            base(g);
            g.stroke(ink, 7);
            g.c.noFill();
            // Starting at pi and sweeping pi gives the upper half circle. The closed shackle
            // stands over the body; the open one is moved 20 to the right and 6 up.
            if (closed)
                g.arc(50, 42, 16, std::numbers::pi, std::numbers::pi);
            else
                g.arc(70, 36, 16, std::numbers::pi, std::numbers::pi);
            if (closed) {
                g.line(34, 42, 34, 50);
                g.line(66, 42, 66, 50);
            } else {
                g.line(86, 36, 86, 44);
            }
            g.stroke(ink, 3);
            g.fill(closed ? kRosso : kVerde);
            // Drawn after the shackle, so the closed one's legs, which reach 2 units into the
            // body, have their ends hidden.
            g.rrect(24, 48, 76, 86, 5);
        };
    };
    auto invio = [=](bool ok) {
        return [=](G& g) {
            base(g);
            nuvola(g, 50, 40, 1.1, night ? rgb(200, 200, 200) : kBianco);
            if (ok)
                segnoSpunta(g, 50, 74, 0.8, kVerde, 12);
            else
                segnoCroce(g, 50, 74, 0.7, kRosso, 12);
        };
    };
    return {
        [=](G& g) { base(g); lente(g, ink, true); },   // 0 zoom in
        [=](G& g) { base(g); lente(g, ink, false); },  // 1 zoom out
        [=](G& g) {  // 2 job view (the whole field)
            base(g);
            campo(g, 14, 16, 86, 84, kVerde);
            // The pass lines lean 2 units to the left on their way down, in keeping with the
            // tilted sides that campo() draws.
            g.stroke(ink, 3);
            for (double x : {32.0, 48.0, 64.0})
                g.line(x, 22, x - 2, 78);
        },
        [=](G& g) {  // 3 tractor view
            base(g);
            g.stroke(ink, 4);
            g.c.noFill();
            g.circle(50, 50, 36);
            // At 0.7 the tractor spans about 24 to 66 across and 40 to 74 down, inside the circle
            // of radius 36.
            trattore(g, 34, 64, 0.7, kRosso);
        },
        [=](G& g) { base(g); ingranaggio(g, 50, 50, 34, night ? rgb(170, 170, 170) : rgb(110, 110, 110), bg); },  // 4 settings
        [=](G& g) {  // 5 day / night
            base(g);
            g.c.noLine();
            g.fill(kGiallo);
            g.circle(38, 42, 18);
            g.stroke(kGiallo, 5);
            // Eight rays, 45 degrees apart, run from radius 24 to 31; the sun's disc ends at 18,
            // which leaves a gap between them.
            for (int i = 0; i < 8; ++i) {
                const double a = i * std::numbers::pi / 4;
                g.line(38 + std::cos(a) * 24, 42 + std::sin(a) * 24, 38 + std::cos(a) * 31, 42 + std::sin(a) * 31);
            }
            g.stroke(kNero, 2);
            g.fill(rgb(60, 70, 140));
            g.circle(66, 66, 22);
            g.c.noLine();
            // The crescent is what remains of the moon after a disc in the plate colour, 10 to the
            // right and 8 higher, has covered part of it.
            g.fill(bg);
            g.circle(76, 58, 18);
        },
        [=](G& g) {  // 6 rotated view: line-aligned or heading-aligned
            base(g);
            g.stroke(ink, 4);
            g.c.noFill();
            // Runs from the upper left over the top and the right side to just past the bottom, as
            // -2.6 + 4.2 is 1.6. The lower left stays open, so the ring reads as a turn.
            g.arc(50, 50, 32, -2.6, 4.2);
            g.arrow(50, 82, 50, 20, 8, 18, kBlu);
        },
        [=](G& g) {  // 7 pile rows: lines or circles
            base(g);
            g.stroke(ink, 5);
            g.line(18, 20, 18, 82);
            g.line(38, 20, 38, 82);
            // Without a fill the piles show as rings on the plate.
            g.c.noFill();
            for (double y : {26.0, 50.0, 74.0}) {
                g.circle(66, y, 8);
            }
        },
        [=](G& g) {  // 8 view turned to A-B
            base(g);
            g.text(24, 78, "A", 26, ink);
            g.text(76, 24, "B", 26, ink);
            // Follows the diagonal between the two letters, from A at the lower left to B at the
            // upper right.
            g.arrow(34, 66, 66, 34, 7, 16, kBlu);
        },
        [=](G& g) {  // 9 clear the view turn
            base(g);
            g.stroke(ink, 4);
            g.c.noFill();
            // The same open ring as in picture 6, slightly smaller, so that the cross reads as
            // cancelling that turn.
            g.arc(50, 50, 30, -2.6, 4.2);
            segnoCroce(g, 50, 50, 0.8, kRosso, 10);
        },
        lucchetto(false),  // 10 offset block off
        lucchetto(true),   // 11 offset block on
        [=](G& g) {        // 12 webcam
            base(g);
            g.stroke(kNero, 3);
            g.fill(kGrigioScuro);
            g.rrect(14, 34, 70, 72, 6);
            // The lens is a wedge that shares the edge x 70 with the camera body and widens away
            // from it.
            g.poly({70, 46, 88, 36, 88, 70, 70, 60});
            g.fill(kRosso);
            g.circle(24, 44, 4);
        },
        invio(true),   // 13 sent
        invio(false),  // 14 not sent
    };
}

// ---------------------------------------------------------------------------
// IL_Info_40: 13 icons of the information column

std::vector<Disegno> info40()
{
    auto percorso = [](G& g) {
        g.stroke(kBlu, 8);
        g.c.noFill();
        // The four corners of this route are listed again in picture 2, where a dot marks each;
        // the two lists must agree.
        g.polyline({10, 84, 34, 58, 54, 68, 86, 20});
    };
    auto campoBase = [](G& g) { campo(g, 8, 14, 92, 86, rgb(150, 220, 120)); };
    return {
        [](G& g) {  // 0 satellite
            g.stroke(kNero, 3);
            g.fill(kAzzurro);
            g.poly({6, 30, 30, 6, 42, 18, 18, 42});
            g.poly({58, 82, 82, 58, 94, 70, 70, 94});
            g.fill(rgb(200, 200, 210));
            g.poly({34, 50, 50, 34, 66, 50, 50, 66});
            g.stroke(kNero, 5);
            // The struts are drawn last, over the gaps between the panels and the body, so they
            // visibly join the three parts.
            g.line(30, 30, 38, 38);
            g.line(62, 62, 70, 70);
        },
        [](G& g) {  // 1 cross-hair
            g.stroke(kRosso, 7);
            g.c.noFill();
            g.circle(50, 50, 30);
            g.line(50, 6, 50, 94);
            g.line(6, 50, 94, 50);
        },
        [percorso](G& g) {  // 2 route with points
            percorso(g);
            g.stroke(kNero, 3);
            g.fill(kGiallo);
            for (auto [x, y] : {std::pair{10.0, 84.0}, {34.0, 58.0}, {54.0, 68.0}, {86.0, 20.0}})
                g.circle(x, y, 9);
        },
        [](G& g) {  // 3 route with an arrow
            g.stroke(kBlu, 8);
            g.c.noFill();
            // The route stops at (70, 42), where the arrow starts with the same width and colour,
            // so the two look like one line.
            g.polyline({10, 84, 34, 58, 54, 68, 70, 42});
            g.arrow(70, 42, 90, 12, 8, 24, kBlu);
        },
        [campoBase](G& g) {  // 4 field outline with m
            campoBase(g);
            g.text(50, 50, "m", 56, kNero);
        },
        [campoBase](G& g) {  // 5 field with m2 and TOT
            campoBase(g);
            g.text(50, 36, "TOT", 28, kNero);
            // C2 B2 is the UTF-8 form of the superscript two; written as escapes, it does not
            // depend on the encoding of the source file.
            g.text(50, 66, "m\xC2\xB2", 34, kNero);
        },
        [](G& g) {  // 6 field with a worked part
            campo(g, 8, 14, 92, 86, rgb(150, 220, 120));
            g.c.noLine();
            g.fill(kMarrone);
            // The worked part covers roughly the left half and paints over the field's outline
            // there, which is why the outline is drawn once more below.
            g.poly({14, 14, 52, 16, 48, 84, 8, 80});
            g.stroke(kNero, 3);
            g.c.noFill();
            // These are the corners campo() works out for (8, 14, 92, 86), repeated unfilled to
            // restore the border.
            g.poly({14, 14, 92, 19, 88, 86, 8, 81});
        },
        [](G& g) {  // 7 field with a missing part
            campo(g, 8, 14, 92, 86, kMarrone);
            g.c.noLine();
            g.fill(rgb(150, 220, 120));
            // The reverse of picture 6: the whole field is brown and the part left over is green,
            // crossed out in red.
            g.poly({54, 16, 92, 19, 88, 86, 50, 84});
            g.stroke(kRosso, 6);
            g.line(58, 30, 82, 74);
            g.line(82, 30, 58, 74);
        },
        [campoBase](G& g) {  // 8 field with percent
            campoBase(g);
            g.text(50, 50, "%", 56, kNero);
        },
        [](G& g) {  // 9 material container
            g.stroke(kNero, 3);
            g.fill(kBlu);
            g.poly({18, 22, 82, 22, 76, 90, 24, 90});
            g.fill(rgb(170, 200, 255));
            // The opening has a half-width of 32, exactly that of the container's upper edge from
            // 18 to 82, and hides this edge.
            g.ellipse(50, 22, 32, 9);
            g.fill(kBianco);
            g.rect(30, 50, 70, 66);
        },
        [](G& g) {  // 10 boom
            g.stroke(kNero, 3);
            g.fill(kArancio);
            g.rect(40, 30, 60, 58);
            g.fill(kGrigioScuro);
            g.rect(4, 58, 96, 68);
            g.stroke(kAzzurro, 5);
            // Five jets start at y 72, below the boom, which ends at 68.
            for (double x : {10.0, 30.0, 50.0, 70.0, 90.0})
                g.line(x, 72, x, 88);
        },
        [](G& g) {  // 11 arrow to a bar
            g.arrow(6, 50, 70, 50, 12, 26, kBlu);
            // With a width of 10 the bar starts at x 79, so 9 units separate it from the tip at
            // 70.
            g.stroke(kNero, 10);
            g.line(84, 12, 84, 88);
        },
        [](G& g) {  // 12 fast-forward
            g.stroke(kNero, 3);
            g.fill(kVerde);
            g.poly({8, 20, 50, 50, 8, 80});
            // The second triangle starts 2 units before the first one ends, so the two touch.
            g.poly({48, 20, 90, 50, 48, 80});
        },
    };
}

// ---------------------------------------------------------------------------
// Flash icons

void badge(G& g, bool ok)
{
    // Has a fixed place in the lower right corner, reaching to 96 on both axes, and must be drawn
    // after the motif it qualifies. The mark inside is scaled down to stay within the disc.
    g.stroke(kNero, 3);
    g.fill(ok ? kVerde : kRosso);
    g.circle(74, 74, 22);
    if (ok)
        segnoSpunta(g, 74, 76, 0.6, kBianco, 10);
    else
        segnoCroce(g, 74, 74, 0.5, kBianco, 10);
}

void clessidra(G& g, double cx, double cy, double k, bool topFull)
{
    g.stroke(kNero, 3 * k);
    g.fill(kBianco);
    // One outline that passes through the centre twice, which gives two triangles meeting at the
    // neck.
    g.poly({cx - 14 * k, cy - 20 * k, cx + 14 * k, cy - 20 * k, cx, cy, cx + 14 * k, cy + 20 * k,
            cx - 14 * k, cy + 20 * k, cx, cy});
    g.c.noLine();
    g.fill(kArancio);
    // The sand is a smaller triangle in the upper or the lower half. The busy pictures use the two
    // forms as their two frames.
    if (topFull)
        g.poly({cx - 10 * k, cy - 16 * k, cx + 10 * k, cy - 16 * k, cx, cy - 2 * k});
    else
        g.poly({cx, cy + 4 * k, cx + 10 * k, cy + 17 * k, cx - 10 * k, cy + 17 * k});
}

std::vector<Disegno> flashServer192()
{
    auto backup = [](int state) {  // 0 busy (alt), 1 busy, 2 failed, 3 done
        // Captures the state by value, since the lambda is called long after backup() has
        // returned.
        return [state](G& g) {
            chiavetta(g, 38, 46, 1.2);
            // State 1 shows the sand above and state 0 below, so alternating the two frames makes
            // the hourglass seem to work.
            if (state <= 1)
                clessidra(g, 76, 72, 1.0, state == 1);
            else
                badge(g, state == 3);
        };
    };
    auto scambio = [](int state) {  // 0 busy (alt), 1 busy, 2 failed, 3 done
        return [state](G& g) {
            nuvola(g, 46, 36, 1.3, kBianco);
            if (state <= 1) {
                // The first arrow points up and the second down. Between the two busy frames the
                // orange moves from one to the other: up in state 1, down in state 0.
                g.arrow(36, 94, 36, 64, 8, 14, state == 1 ? kArancio : kGrigioFondo);
                g.arrow(58, 64, 58, 94, 8, 14, state == 0 ? kArancio : kGrigioFondo);
            } else {
                badge(g, state == 3);
            }
        };
    };
    // Four backup states, then the four of scambio in the same order, so an index is the state
    // plus 0 or 4.
    return {backup(0), backup(1), backup(2), backup(3), scambio(0), scambio(1), scambio(2), scambio(3)};
}

void triangoloAvviso(G& g, double cx, double cy, double k)
{
    g.stroke(kNero, 4 * k);
    g.fill(kGiallo);
    g.c.lineCap(LineCap::Round);
    // The sign reaches 40k up, 36k down and 44k to either side of its centre. At (50, 52) with k 1
    // it spans 6 to 94 across and 12 to 88 down.
    g.poly({cx, cy - 40 * k, cx + 44 * k, cy + 36 * k, cx - 44 * k, cy + 36 * k});
    g.stroke(kNero, 10 * k);
    // The bar of the exclamation mark; its round caps add 5k at either end, and the dot below
    // stands clear of it.
    g.line(cx, cy - 16 * k, cx, cy + 12 * k);
    g.c.noLine();
    g.fill(kNero);
    g.circle(cx, cy + 26 * k, 5 * k);
}

void spina(G& g)
{
    g.stroke(kNero, 3);
    g.fill(rgb(90, 90, 100));
    g.poly({14, 30, 64, 30, 58, 62, 20, 62});
    g.c.noLine();
    g.fill(kGiallo);
    for (int i = 0; i < 5; ++i)
        g.circle(22 + i * 9, 40, 3);
    // Four pins under five, moved 4 units so that they sit about midway between those above: nine
    // in all, as on a nine-pin serial plug.
    for (int i = 0; i < 4; ++i)
        g.circle(26 + i * 9, 52, 3);
    g.stroke(kGrigioScuro, 6);
    g.line(39, 62, 39, 80);
    g.c.noFill();
    // The cable carries on from the thick stroke above with the same pen and leaves towards the
    // left edge. Without noFill() its bend could be filled.
    g.polyline({39, 80, 39, 90, 10, 90});
}

std::vector<Disegno> flash256()
{
    // The list order gives the index. The plug appears twice, with the sign that tells the two
    // port troubles apart.
    return {
        [](G& g) { triangoloAvviso(g, 50, 52, 1.0); },  // 0 warning
        [](G& g) {                                       // 1 information
            g.stroke(kNero, 3);
            g.fill(kBlu);
            g.circle(50, 50, 44);
            g.c.noLine();
            g.fill(kBianco);
            g.circle(50, 28, 7);
            g.rect(43, 42, 57, 80);
        },
        [](G& g) {  // 2 a port already open at another speed
            spina(g);
            // At half size the sign spans 52 to 96 across and 48 to 86 down, over the lower right
            // of the plug, so it must come second.
            triangoloAvviso(g, 74, 68, 0.5);
        },
        [](G& g) { clessidra(g, 50, 50, 2.0, true); },  // 3 busy
        [](G& g) {                                        // 4 a port cannot be opened
            spina(g);
            badge(g, false);
        },
    };
}

std::vector<Disegno> flashSmall96()
{
    // The same warning and information signs as the first two of flash256(). The information sign
    // is written out in both places, so a change to one has to be made in the other.
    return {
        [](G& g) { triangoloAvviso(g, 50, 52, 1.0); },
        [](G& g) {
            g.stroke(kNero, 3);
            g.fill(kBlu);
            g.circle(50, 50, 44);
            g.c.noLine();
            g.fill(kBianco);
            g.circle(50, 28, 7);
            g.rect(43, 42, 57, 80);
        },
    };
}

// ---------------------------------------------------------------------------
// Check marks, contacts, devices, manual controls

std::vector<Disegno> check64()
{
    auto casella = [](bool ticked) {
        return [ticked](G& g) {
            g.stroke(kNero, 5);
            g.fill(kBianco);
            g.rrect(12, 12, 88, 88, 8);
            // The tick is the whole difference between the two boxes, which keeps them the same
            // size when one replaces the other.
            if (ticked)
                segnoSpunta(g, 50, 52, 1.2, kVerde, 12);
        };
    };
    auto opzione = [](bool selected) {
        return [selected](G& g) {
            g.stroke(kNero, 5);
            g.fill(kBianco);
            g.circle(50, 50, 38);
            if (selected) {
                g.c.noLine();
                g.fill(kBlu);
                // A radius of 22 inside a circle of 38 leaves a white ring round the selected dot.
                g.circle(50, 50, 22);
            }
        };
    };
    auto riferimento = [](bool set) {
        return [set](G& g) {
            g.stroke(kNero, 3);
            // Colour alone shows whether the marker is set: green when it is, grey when not.
            g.fill(set ? kVerde : rgb(190, 190, 190));
            g.poly({30, 40, 70, 40, 50, 92});
            g.circle(50, 36, 24);
            g.fill(kBianco);
            g.circle(50, 36, 9);
        };
    };
    // Pairs of off and on: the index is twice the kind plus the state, so the ticked box is 1 and
    // the selected option 3.
    return {casella(false), casella(true), opzione(false), opzione(true), riferimento(false), riferimento(true)};
}

std::vector<Disegno> contatti24()
{
    // At 24 pixels a grid unit is 0.24 pixel, so a stroke of 7 comes out about 1.7 pixels wide.
    // Much thinner lines would nearly vanish.
    return {
        [](G& g) {  // telephone
            g.stroke(kBlu, 14);
            g.c.noFill();
            g.arc(50, 50, 34, 0.6, 2.0);
            g.stroke(kBlu, 22);
            g.line(74, 76, 84, 64);
            g.line(18, 40, 28, 24);
        },
        [](G& g) {  // web
            g.stroke(kBlu, 7);
            g.c.noFill();
            g.circle(50, 50, 40);
            // As tall as the circle but 18 wide, the ellipse stands for a meridian and the line
            // below for the equator.
            g.ellipse(50, 50, 18, 40);
            g.line(10, 50, 90, 50);
        },
        [](G& g) {  // e-mail
            g.stroke(kBlu, 7);
            g.fill(kBianco);
            g.rect(10, 24, 90, 78);
            g.c.noFill();
            // The flap runs from both upper corners of the envelope to a point just below its
            // middle.
            g.polyline({10, 24, 50, 56, 90, 24});
        },
    };
}

std::vector<Disegno> device80x72()
{
    auto valvola = [](std::uint32_t col, int arrow) {  // arrow: 0 none, 1 up, -1 down
        return [col, arrow](G& g) {
            g.stroke(kNero, 3);
            g.fill(kGrigioScuro);
            g.rect(8, 40, 92, 58);
            g.fill(col);
            // The two triangles meet at (50, 49), the centre of the pipe, and form the bow-tie
            // symbol of a valve.
            g.poly({22, 26, 50, 49, 22, 72});
            g.poly({78, 26, 50, 49, 78, 72});
            g.fill(kGrigioScuro);
            g.rect(44, 12, 56, 40);
            // The two ends, y 6 and y 30, change places to turn the arrow; 0 draws none.
            if (arrow != 0)
                g.arrow(80, arrow > 0 ? 30 : 6, 80, arrow > 0 ? 6 : 30, 6, 12, kGiallo);
        };
    };
    return {
        [](G& g) {  // value-block background
            g.stroke(kGrigioFondo, 3);
            g.fill(rgb(30, 30, 30));
            // The plate stays within the square grid, so in a cell of 80 x 72 a strip remains
            // clear at the left and the right.
            g.rrect(3, 3, 97, 97, 10);
        },
        valvola(kRosso, 0),
        valvola(kVerde, 0),
        valvola(kAzzurro, 1),
        valvola(kAzzurro, -1),
        [](G& g) { ingranaggio(g, 50, 50, 40, rgb(120, 120, 120), kBianco); },
    };
}

std::vector<Disegno> manuale80()
{
    auto centra = [](double angle) {
        return [angle](G& g) {
            sfondo(g, kVerdeFondo);
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            // The centre line across the arrow, the arrow pushing towards it.
            g.stroke(kBianco, 4);
            // Perpendicular to the push: the direction is (c, s) and the line runs 40 units each
            // way along (s, -c).
            g.line(50 + 40 * s, 50 - 40 * c, 50 - 40 * s, 50 + 40 * c);
            // Starts 34 units behind the centre and stops 4 before it, just short of the line.
            // Angle 0 gives an arrow from (16, 50) to (46, 50).
            g.arrow(50 - 34 * c, 50 - 34 * s, 50 - 4 * c, 50 - 4 * s, 10, 20, kGiallo);
        };
    };
    auto piombo = [](double angle) {
        return [angle](G& g) {
            sfondo(g, kVerdeFondo);
            g.stroke(kBianco, 3);
            g.line(50, 10, 50, 46);
            g.stroke(kNero, 2);
            g.fill(kArancio);
            // The bob hangs where the string ends, at y 46, with its point at 72.
            g.poly({38, 46, 62, 46, 50, 72});
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            // Starts 12 units from (50, 58), a point within the bob, and ends 40 units away in the
            // direction of the push. Angle pi gives an arrow from x 38 to x 10.
            g.arrow(50 + 12 * c, 58 + 12 * s, 50 + 40 * c, 58 + 40 * s, 8, 14, kGiallo);
        };
    };
    const double pi = std::numbers::pi;
    // Both groups follow the order left, right, up, down, so a direction has the same offset in
    // each; the last two pictures stand apart.
    return {
        centra(pi), centra(0), centra(-pi / 2), centra(pi / 2),
        piombo(pi), piombo(0), piombo(-pi / 2), piombo(pi / 2),
        [](G& g) {  // return / raise
            sfondo(g, kVerdeFondo);
            g.arrow(50, 84, 50, 16, 14, 28, kBianco);
        },
        [](G& g) {  // go / lower
            sfondo(g, kVerdeFondo);
            g.arrow(50, 16, 50, 84, 14, 28, kBianco);
        },
    };
}

std::vector<Disegno> manuale40()
{
    // Sixteen drawings, with index 8 * kind + 2 * direction + active. Inclination, up and active
    // is 8 + 4 + 1 = 13. Each lambda copies its loop variables, which are gone by the time it is
    // called.
    std::vector<Disegno> out;
    const double pi = std::numbers::pi;
    const double angles[4] = {pi, 0, -pi / 2, pi / 2};  // left, right, up, down
    for (int kind = 0; kind < 2; ++kind)          // position, inclination
        for (double angle : angles)
            for (int active = 0; active < 2; ++active)
                out.push_back([=](G& g) {
                    g.stroke(kNero, 4);
                    g.fill(active != 0 ? kVerde : rgb(200, 200, 200));
                    g.rrect(4, 4, 96, 96, 14);
                    const double c = std::cos(angle);
                    const double s = std::sin(angle);
                    if (kind == 0) {
                        // The arrow runs through the centre, from 30 units behind it to 36 ahead,
                        // for any of the four directions.
                        g.arrow(50 - 30 * c, 50 - 30 * s, 50 + 36 * c, 50 + 36 * s, 14, 30, kNero);
                    } else {
                        g.stroke(kNero, 10);
                        g.c.noFill();
                        // The arc's centre lies 30 units behind the middle of the picture, so with
                        // radius 56 it crosses 26 units ahead of it, 0.55 radians to either side
                        // of the direction.
                        g.arc(50 - 30 * c, 50 - 30 * s, 56, angle - 0.55, 1.1);
                        // The shaft is about 28 long and the head takes 24 of that, so hardly more
                        // than the head is seen. At angle 0 it points from (60, 74) to (84, 60).
                        g.arrow(50 + 10 * c - 24 * s, 50 + 10 * s + 24 * c, 50 + 34 * c - 10 * s,
                                50 + 34 * s + 10 * c, 1, 24, kNero);
                    }
                });
    return out;
}

// ---------------------------------------------------------------------------
// Start pictures

Image32 presentazione(char letter)
{
    const int w = 640;
    const int h = 360;
    // Opaque black from the start, unlike the transparent images of picture(): a start picture
    // fills its whole area.
    Image32 img(w, h, 0xFF000000u);
    AggCanvas c;
    c.attach(img);
    c.noLine();
    // Sky: dark at the top, where the title stands, lighter at the horizon.
    for (int band = 0; band < 20; ++band) {
        // Goes from 0 in the first band to 1 in the last, so the colour moves from (10, 30, 80) to
        // (70, 120, 190).
        const double t = band / 19.0;
        c.fillColor(rgb(static_cast<unsigned>(10 + 60 * t), static_cast<unsigned>(30 + 90 * t),
                        static_cast<unsigned>(80 + 110 * t)));
        // Each band is 12 high at a step of 11, and the overlap leaves no seam. The last one ends
        // at 221; below that the hills cover the width down to the field at 250.
        c.rectangle(0, band * 11.0, w, band * 11.0 + 12.0);
    }
    // Hills and the field.
    c.fillColor(rgb(40, 110, 50));
    c.ellipse(160, 250, 260, 60);
    c.fillColor(rgb(30, 90, 40));
    c.ellipse(520, 255, 240, 50);
    c.fillColor(rgb(110, 80, 40));
    // Painted after the hills so that it cuts off their lower halves and makes a straight horizon.
    c.rectangle(0, 250, w, h);
    // Rows converging to the horizon.
    c.lineColor(rgb(70, 140, 50));
    c.lineWidth(6);
    // The 21 rows are 18 pixels apart at the horizon and 70 at the bottom edge. The outermost end
    // at x -380 and 1020, well outside the picture.
    for (int i = -10; i <= 10; ++i)
        c.line(w / 2.0 + i * 18.0, 252, w / 2.0 + i * 70.0, h);
    // The tractor.
    G g{c, 1.6, 70, 262};
    // With 1.6 pixels a unit and the origin at (70, 262), the rear wheel's centre falls on pixel
    // (102, 326) and its lower edge near 348, within the height of 360.
    trattore(g, 20, 40, 1.0, kRosso);
    // The edition badge.
    G b{c, 0.9, 548, 12};
    b.stroke(kBianco, 4);
    b.fill(kVerdeScuro);
    // The disc is centred on pixel (593, 57) with a radius of 39.6, which keeps it inside the
    // upper right corner.
    b.circle(50, 50, 44);
    // text() takes a C string, so the letter needs its terminating zero.
    const char text[2] = {letter, 0};
    b.text(50, 52, text, 56, kBianco);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const fs::path data = argv[1];
    // Folders that exist already are accepted. This form throws when one cannot be made, so the
    // run then stops before a picture is drawn.
    fs::create_directories(data / "Images");
    fs::create_directories(data / "Pictures");

    // Draws one list at one size, joins it and saves the strip. The size in a name is plain text:
    // it is w and h that set the pixels, so the two have to be kept in agreement.
    const auto make = [&](const char* name, int w, int h, const std::vector<Disegno>& drawings) {
        std::vector<Image32> pics;
        for (const Disegno& d : drawings)
            pics.push_back(picture(w, h, d));
        save(strip(pics), data / "Images" / (std::string(name) + ".png"));
    };
    make("IL_Pulsanti_80", 80, 80, pulsanti80());
    // Day and night strips come from the same function, which keeps their order and count equal.
    make("IL_PulsMod_Day50", 50, 50, pulsantiMod(false));
    make("IL_PulsMod_Night50", 50, 50, pulsantiMod(true));
    make("IL_PulsGraf_Day50", 50, 50, pulsantiGraf(false));
    make("IL_PulsGraf_Night50", 50, 50, pulsantiGraf(true));
    make("IL_Info_40", 40, 40, info40());
    make("IL_FlashIconServer_192", 192, 192, flashServer192());
    make("IL_FlashIcon_256", 256, 256, flash256());
    make("IL_FlashIconSmall_96", 96, 96, flashSmall96());
    make("IL_Check_64", 64, 64, check64());
    make("IL_Contatti_24", 24, 24, contatti24());
    // The one list whose pictures are not square: its grid is 72 pixels wide and starts 4 pixels
    // in from the left.
    make("IL_Device_80x72", 80, 72, device80x72());
    make("IL_Manuale_80", 80, 80, manuale80());
    make("IL_Manuale_40", 40, 40, manuale40());
    // One start picture for each letter listed; adding a letter here is all that a further one
    // needs.
    for (char letter : {'A', 'B', 'C', 'D', 'F', 'G', 'H'})
        save(presentazione(letter), data / "Pictures" / (std::string("VELKOR_") + letter + ".png"));
    return 0;
}
