#include "display/linee_guida.h"

#include <string>

#include "display/numeri_fila.h"

namespace velkor {

namespace {

// Width of a pass line in pixels.
constexpr double kSpessLinePass = 1.0;

} // namespace

void VKModPTABDisegnaFile(DrawSurface& s, const ContestoScena& c, int /*Fatte*/, int DaFare)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const std::uint32_t colore = s.Colori().ColNeroBianco;
    for (std::size_t i = 0; i < w.LFile.size(); ++i) {
        const TFile& f = w.LFile[i];
        if (DaFare == 1 && f.Fatta != 1)
            s.TracciaLineaFast1(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, kSpessLinePass, colore,
                                kAlphaPassaDaFare);
        // A done pass keeps its number.
        FaiNumeroFilaABDritto(s, w, c.DimFileProlunga, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, i);
    }
}

void DisegnaFilePolilinee(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const std::uint32_t primoPiano = s.Colori().ColNeroBianco;
    for (std::size_t i = 0; i < w.LFile.size(); ++i) {
        const TFile& f = w.LFile[i];
        const std::vector<TPunti>& P = f.LPtPrg;
        if (P.size() < 2)
            continue;
        const bool fatta = f.Fatta == 1;
        const std::uint32_t colore = fatta ? kGrigioPassaFatta : primoPiano;
        const bool linea = fatta ? Fatte == 1 : DaFare == 1;
        const std::string num = std::to_string(f.Num);
        for (std::size_t k = 0; k + 1 < P.size(); ++k) {
            if (linea)
                s.TracciaLineaFast1(P[k].Est, P[k].Nord, P[k + 1].Est, P[k + 1].Nord, kSpessLinePass, colore,
                                    kAlphaPassaDaFare);
            FaiNumeroFila(s, w.Modalita, P[k].Est, P[k].Nord, P[k + 1].Est, P[k + 1].Nord, colore, num, false, false,
                          true);
        }
    }
}

// Pile rows: straight passes, drawn as straight AB's.
void VKModPiantaPaliDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare)
{
    VKModPTABDisegnaFile(s, c, Fatte, DaFare);
}

// DXF lines: straight passes cut to the drawing, drawn as straight AB's.
void VKModAutocadDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare)
{
    VKModPTABDisegnaFile(s, c, Fatte, DaFare);
}

// AB inside a contour: every pass its straight line, a done one faint.
void VKModDrittoContDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const std::uint32_t colore = s.Colori().ColNeroBianco;
    for (std::size_t i = 0; i < w.LFile.size(); ++i) {
        const TFile& f = w.LFile[i];
        const bool fatta = f.Fatta == 1;
        if (fatta ? Fatte == 1 : DaFare == 1)
            s.TracciaLineaFast1(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, kSpessLinePass, colore,
                                fatta ? kAlphaPassaFatta : kAlphaPassaDaFare);
        FaiNumeroFilaABDritto(s, w, c.DimFileProlunga, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, i);
    }
}

// Free passes follow the driven track: their projected points as
// polylines, numbered where they cross the edge of the view.
void VKModFreeContDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare)
{
    DisegnaFilePolilinee(s, c, Fatte, DaFare);
}

void VKModCurvABDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    if (w.SubModalita != kSubModalitaCerchiDisegno) {
        DisegnaFilePolilinee(s, c, Fatte, DaFare);
        return;
    }
    const std::uint32_t primoPiano = s.Colori().ColNeroBianco;
    for (const TFile& f : w.LFile) {
        const double R = f.CalcolaRaggio(w.Centro);
        const bool fatta = f.Fatta == 1;
        const std::uint32_t colore = fatta ? kGrigioPassaFatta : primoPiano;
        if (fatta ? Fatte == 1 : DaFare == 1)
            s.TracciaCerchioFast(w.Centro.Est, w.Centro.Nord, R, kSpessLinePass, false, kAlphaPassaDaFare, 0, colore,
                                 colore);
        FaiNumeroFilaCerchi(s, w.Centro.Est, w.Centro.Nord, R, colore, std::to_string(f.Num));
    }
}

void DisegnaFileNord(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare)
{
    switch (c.Membro) {
    case MembroModo::PTAB:
        VKModPTABDisegnaFile(s, c, Fatte, DaFare);
        break;
    case MembroModo::CurvAB:
        VKModCurvABDisegnaFile(s, c, Fatte, DaFare);
        break;
    case MembroModo::DrittoCont:
        VKModDrittoContDisegnaFile(s, c, Fatte, DaFare);
        break;
    case MembroModo::FreeCont:
        VKModFreeContDisegnaFile(s, c, Fatte, DaFare);
        break;
    case MembroModo::PiantaPali:
        VKModPiantaPaliDisegnaFile(s, c, Fatte, DaFare);
        break;
    case MembroModo::Autocad:
        VKModAutocadDisegnaFile(s, c, Fatte, DaFare);
        break;
    }
}

} // namespace velkor
