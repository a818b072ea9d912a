#include "display/numeri_fila.h"

#include <array>
#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"
#include "display/etichette.h"
#include "display/tessere_mappa.h"

namespace velkor {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kAlphaNumero = 150;
constexpr std::uint32_t kGrigioNumeriFila = 0x808080;

struct Lato {
    double x1, y1, x2, y2;
    double a; // the label is pushed into the view
};

// The four edges in the order they are looked at: top, bottom, left, right.
std::array<Lato, 4> latiDi(const RettangoloVista& r)
{
    return {{
        {r.VLe, r.VUp, r.VRi, r.VUp, -kPi / 2.0},
        {r.VLe, r.VDn, r.VRi, r.VDn, kPi / 2.0},
        {r.VLe, r.VDn, r.VLe, r.VUp, 0.0},
        {r.VRi, r.VDn, r.VRi, r.VUp, -kPi},
    }};
}

bool dentro(const RettangoloVista& r, double x, double y)
{
    return r.VLe < x && x < r.VRi && r.VDn < y && y < r.VUp;
}

void scrivi(DrawSurface& s, const std::vector<EtichettaFila>& etichette, std::uint32_t Colore,
            std::string_view testo)
{
    if (etichette.empty() || testo.empty())
        return;
    if (!s.ImpostaTestoFast("ARIAL", kAltezzaNumeroFila, 0.0, true, false, false))
        return;
    // The picture of the label, when the surface keeps them.
    const CacheEtichette::Etichetta* figura = nullptr;
    if (CacheEtichette* cache = s.Etichette()) {
        figura = cache->Prendi(s.VG(), Colore, kAlphaNumero, testo);
        if (figura == nullptr)
            return;
    }
    for (const EtichettaFila& e : etichette) {
        const TVista& v = s.Vista();
        if (!(v.Rapporto > 0.0))
            return;
        if (!s.Attacca())
            return;
        // The anchor on a whole pixel: the label then looks the same
        // wherever it goes, and its picture can be laid as it is.
        const double x = std::nearbyint(v.RXPixel(e.x) + std::cos(e.a) * kSpintaNumeroFila);
        const double y = std::nearbyint(v.RYPixel(e.y) - std::sin(e.a) * kSpintaNumeroFila);
        if (figura != nullptr) {
            if (std::fabs(x) < 1e9 && std::fabs(y) < 1e9)
                CompositaPremoltiplicata(s.BmpXVG(), figura->img, static_cast<int>(x) - figura->ax,
                                         static_cast<int>(y) - figura->ay, s.VG().state().clip);
            continue;
        }
        Canvas& vg = s.VG();
        vg.fillColor(Colore, kAlphaNumero);
        vg.lineColor(Colore, kAlphaNumero);
        vg.textAlignment(AlignH::Center, AlignV::Center);
        vg.text(x, y, testo);
    }
}

} // namespace

RettangoloVista RettangoloVistaDi(DrawSurface& s)
{
    const TParamGraf pg = s.ViewPorta().PG_Disegno();
    RettangoloVista r;
    r.VLe = pg.MinX;
    r.VDn = pg.MinY;
    r.VUp = pg.MaxY;
    r.VRi = pg.MinX + s.ViewPorta().PnlDisAreaW() * pg.Rapporto;
    return r;
}

std::vector<EtichettaFila> PosizioniNumeroFila(const RettangoloVista& r, double x1, double y1, double x2,
                                               double y2, bool FaiP1, bool FaiP2, bool FaiInt)
{
    std::vector<EtichettaFila> out;
    const double dirAB = TrovaAngolo(x1, y1, x2, y2);
    int estremi = 0;
    if (FaiP1 && dentro(r, x1, y1)) {
        out.push_back({x1, y1, dirAB});
        ++estremi;
    }
    if (FaiP2 && dentro(r, x2, y2)) {
        out.push_back({x2, y2, dirAB - kPi});
        ++estremi;
    }
    if (estremi != 2 && FaiInt) {
        for (const Lato& l : latiDi(r)) {
            double xi = 0.0;
            double yi = 0.0;
            if (IntersezSegmentiR(x1, y1, x2, y2, l.x1, l.y1, l.x2, l.y2, xi, yi))
                out.push_back({xi, yi, l.a});
        }
    }
    return out;
}

std::vector<EtichettaFila> PosizioniNumeroFilaCerchi(const RettangoloVista& r, double xc, double yc,
                                                     double Raggio)
{
    std::vector<EtichettaFila> out;
    if (!(Raggio > 0.0) || !std::isfinite(Raggio))
        return out;
    for (const Lato& l : latiDi(r)) {
        double xi1 = 0.0;
        double yi1 = 0.0;
        double xi2 = 0.0;
        double yi2 = 0.0;
        if (IntersezCircSegmentoR(xc, yc, Raggio, l.x1, l.y1, l.x2, l.y2, xi1, yi1, xi2, yi2) > 0)
            out.push_back({xi1, yi1, l.a});
    }
    return out;
}

std::string TestoNumeroFila(std::string_view StrFila, int Modalita, bool cerchio)
{
    const std::string_view speciale = !cerchio && (Modalita == 3 || Modalita == 4) ? "-1" : "-100000";
    if (StrFila == speciale)
        return "*";
    return std::string(StrFila);
}

void FaiNumeroFila(DrawSurface& s, int Modalita, double x1, double y1, double x2, double y2,
                   std::uint32_t Colore, std::string_view StrFila, bool FaiP1, bool FaiP2, bool FaiInt)
{
    const auto etichette = PosizioniNumeroFila(RettangoloVistaDi(s), x1, y1, x2, y2, FaiP1, FaiP2, FaiInt);
    scrivi(s, etichette, Colore, TestoNumeroFila(StrFila, Modalita, false));
}

void FaiNumeroFilaABDritto(DrawSurface& s, const TWork& Work, int DimFileProlunga, double x1, double y1,
                           double x2, double y2, std::size_t Fila)
{
    if (DimFileProlunga == 0 || Fila >= Work.LFile.size())
        return;
    const TFile& f = Work.LFile[Fila];
    const std::uint32_t colore = f.Fatta == 1 ? kGrigioNumeriFila : s.Colori().ColNeroBianco;
    FaiNumeroFila(s, Work.Modalita, x1, y1, x2, y2, colore, std::to_string(f.Num), true, true, true);
}

void FaiNumeroFilaCerchi(DrawSurface& s, double xc, double yc, double Raggio, std::uint32_t Colore,
                         std::string_view StrFila)
{
    const auto etichette = PosizioniNumeroFilaCerchi(RettangoloVistaDi(s), xc, yc, Raggio);
    scrivi(s, etichette, Colore, TestoNumeroFila(StrFila, 0, true));
}

} // namespace velkor
