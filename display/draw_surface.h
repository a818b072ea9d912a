// What every drawing routine of the terminal draws with: the frame picture
// (BmpXVG), the canvas over it (VG), and the plane-coordinate primitives
// that convert metres East and North into pixels through the view port, skip
// what cannot be seen, and clip long lines so the canvas is never handed
// huge coordinates.
//
// The drawing thread (TDraw) is a DrawSurface with a loop around it; tests
// build a DrawSurface of their own over a RecordingCanvas or an AggCanvas.
//
// Every primitive attaches the canvas again, which resets its drawing state
// (display/canvas.h): a layer sets colours, widths, alignment and clip again
// after each primitive call.
//
// Two text paths, as the terminal always had: the outline font of the canvas
// (ImpostaTestoFast, TracciaTestoFast...), and the "bitmap canvas" path for
// the languages the outline path is not used for (ScritteAnsi false) and for
// monospaced framed messages: text written top-left on a solid background
// with a Windows-style font size (ImpostaTestoDelphi, ScriviTestoDelphi).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/colori_vista.h"
#include "core/rettangoli.h"
#include "core/view_porta.h"
#include "display/canvas.h"
#include "display/image32.h"

namespace velkor {

class CacheEtichette;

// The style of the bitmap-canvas text path.
struct TStileTestoDelphi {
    std::string Font = "TAHOMA";
    int Size = 8;              // points at 96 dpi; negative: character height in pixels
    std::uint32_t Colore = 0;  // text colour
    std::uint32_t Sfondo = 0xFFFFFF;
    bool SfondoPieno = true;   // false: the text is written on a clear background
    bool Grassetto = false;
    bool Italico = false;
};

class DrawSurface {
public:
    // The view port must outlive the surface. Without a canvas an AggCanvas
    // is made.
    explicit DrawSurface(const TViewPorta& viewPorta, std::unique_ptr<Canvas> canvas = nullptr);
    virtual ~DrawSurface();
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    Canvas& VG() { return *vg_; }
    Image32& BmpXVG() { return bmp_; }
    const Image32& BmpXVG() const { return bmp_; }
    const TViewPorta& ViewPorta() const { return viewPorta_; }

    // Takes the frame's copies of the panels, colours and transform; the
    // transform is also renewed by the primitives whenever the view port's
    // world box or layout changes in the middle of a frame (a zoom of the map
    // scene).
    void InizioFrame();
    const TPannelli& Pannelli() const { return *pannelli_; }
    const ColoriVista& Colori() const { return colori_; }
    const TVista& Vista();

    // The language's texts go through the outline font (true) or the bitmap
    // canvas (false).
    bool ScritteAnsi = true;

    // Attaches VG to the frame; false when there is no frame picture. The
    // layer's clip box (ClipLivello) is set again after attaching.
    bool Attacca();

    // The panel the current layer draws in: every attachment clips to it,
    // so a primitive of the layer never reaches into the panels around it.
    // nullopt: the whole picture.
    void ClipLivello(const std::optional<TRect>& r) { clipLivello_ = r; }
    const std::optional<TRect>& ClipDelLivello() const { return clipLivello_; }

    // Texts written over and over (row numbers) are drawn once into small
    // pictures and laid from there (display/etichette.h). Off at creation:
    // a canvas that records calls would see only the first drawing.
    void UsaCacheEtichette(bool si);
    CacheEtichette* Etichette() { return etichette_.get(); }

    // ---- plane-coordinate primitives (metres East, North)

    // Chooses the outline font: hinting off, flip as asked, weight 700 when
    // bold. False without a frame or when the font cannot be set.
    bool ImpostaTestoFast(std::string_view Font, double Altezza, double Direz, bool bold, bool Italic,
                          bool Flippati);
    // A text anchored at a plane point, drawn only when it can be seen (its
    // measured width around the anchor reaches into the guard box). False
    // for an empty text, without a frame or when not drawn.
    bool TracciaTestoFast1(double x1, double y1, std::string_view Testo, std::uint32_t ColoreIn,
                           std::uint32_t ColoreOut, int Trasp, double Spess, bool Arrotonda, double ddx, double ddy,
                           AlignV AlignVert, AlignH AlignOrizz);
    // Fill and outline in one colour, outline width 0, rounded anchor:
    // right-bottom, centre-bottom, centre-centre.
    bool TracciaTestoFast2(double x1, double y1, std::string_view Testo, std::uint32_t Colore, int Trasp);
    bool TracciaTestoFast3(double x1, double y1, std::string_view Testo, std::uint32_t Colore, int Trasp);
    bool TracciaTestoFastCentrato(double x1, double y1, std::string_view Testo, std::uint32_t Colore, int Trasp);
    // A circle of the radius in metres, as a whole number of pixels (halves
    // to even); nothing at 1 pixel or less or when it lies outside the guard
    // box.
    void TracciaCerchioFast(double xC, double yC, double Raggio, double Spessore, bool IsFilled, int TraspOut,
                            int TraspFill, std::uint32_t ColOut, std::uint32_t ColFill);
    // A line clipped to the guard box (200 pixels around the picture), with
    // square caps; a zero-length line is drawn as a one-pixel dot.
    void TracciaLineaFast1(double x1, double y1, double x2, double y2, double Spessore, std::uint32_t Colore,
                           std::uint8_t Trasp);
    // A filled quadrilateral (corners in drawing order), with an opaque
    // border when Bordo; skipped when all four corners lie on one side
    // outside the picture.
    void TracciaFaccia3DPienaFast2(double xp1, double yp1, double xp2, double yp2, double xp3, double yp3,
                                   double xp4, double yp4, bool Bordo, std::uint32_t ColRiempi,
                                   std::uint32_t ColBordo, double SpessBordo, std::uint8_t Trasparenza);

    // Width in pixels of a text in an outline font at a height (hinting off,
    // upright, not rotated), remembered per (font, height, bold, italic,
    // text): the fitting loops try up to nine heights per caption in every
    // frame. A miss chooses that font on the canvas (hinting off, no flip)
    // to measure; a hit leaves the canvas alone. nullopt when the font
    // cannot be chosen. The canvas must measure a text the same way for the
    // surface's whole life.
    std::optional<double> LarghezzaTestoMemo(std::string_view Font, double Altezza, bool bold, bool Italic,
                                             std::string_view Testo);

    // ---- pixel operations
    // The canvas's clip box until the next attachment.
    void Clippa(const TRect& r);
    // Four lines along the edges of the rectangle with the line settings in
    // force.
    void Rettangolo(const TRect& r);

    // ---- bitmap-canvas text path
    // Font "TAHOMA" when empty, size 2 when 0; solid background Sfondo.
    void ImpostaTestoDelphi(std::string_view Font, int Alt, std::uint32_t Colore, std::uint32_t Sfondo,
                            bool Grassetto, bool Italico);
    TStileTestoDelphi& StileTestoDelphi() { return stileDelphi_; }
    // The text with its top-left corner at (x, y): its cell (text width by
    // line height) filled with the background first when it is solid.
    void ScriviTestoDelphi(int x, int y, std::string_view testo);
    double LarghezzaTestoDelphi(std::string_view testo);
    double AltezzaTestoDelphi();
    // A caption inside a button rectangle: inset 3 pixels at the sides and 7
    // at top and bottom; on two lines (upper and lower half, each centred and
    // clipped to its half) when it does not fit on one.
    void Scritta1o2Righe(std::string_view testo, const TRect& rect, bool centrato);

    // Guard box of the moment (plane metres), widened by `extraPixel`.
    struct Riquadro {
        double left, bottom, right, top;
    };
    Riquadro RiquadroGuardia(double extraPixel = 0.0);

private:
    bool impostaFontDelphi();
    // A caption line written centred in a rectangle, clipped to it.
    void scriviCentrataDelphi(std::string_view testo, const TRect& box, int rialzo);

    const TViewPorta& viewPorta_;
    std::unique_ptr<Canvas> vg_;
    Image32 bmp_;
    std::shared_ptr<const TPannelli> pannelli_;
    ColoriVista colori_;
    TVista vista_;
    std::uint64_t versioneVista_ = ~std::uint64_t{0};
    TStileTestoDelphi stileDelphi_;
    // LarghezzaTestoMemo's widths; the key is built in chiaveLarghezza_,
    // kept between calls so a lookup allocates nothing.
    std::unordered_map<std::string, double> larghezze_;
    std::string chiaveLarghezza_;
    std::optional<TRect> clipLivello_;
    std::unique_ptr<CacheEtichette> etichette_;
};

// Pixel height of a font of a Windows size: points at 96 dpi, or, for a
// negative size, the character height itself; 0 gives size 2.
double AltezzaPixelDelphi(int size);

} // namespace velkor
