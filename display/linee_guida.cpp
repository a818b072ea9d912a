#include "display/linee_guida.h"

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

// The pile-row, DXF, contour, free and curved modes are not in the terminal
// yet: their passes are drawn once the modes make them.
void VKModPiantaPaliDisegnaFile(DrawSurface&, const ContestoScena&, int, int) {}
void VKModAutocadDisegnaFile(DrawSurface&, const ContestoScena&, int, int) {}
void VKModDrittoContDisegnaFile(DrawSurface&, const ContestoScena&, int, int) {}
void VKModFreeContDisegnaFile(DrawSurface&, const ContestoScena&, int, int) {}
void VKModCurvABDisegnaFile(DrawSurface&, const ContestoScena&, int, int) {}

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
