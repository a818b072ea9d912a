/*
 * Keeps recent antenna fixes, newest first, and derives speed, travel bearing and turning sense
 * from them. A fix enters through AggiornaListaPosizioniSecondi, which also trims the tail; the
 * three queries then walk back from the front with indiceIndietro until a record is old enough,
 * and compare the points found. There is no lock here, so updates and queries must stay on one
 * thread.
 */
#include "positioning/gestione_direzione.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

double parteNumerica(std::string_view ora, std::size_t da, std::size_t lunghezza) noexcept
{
    // substr throws when its start lies past the end, which would end the program from a noexcept
    // function; a length past the end is merely clipped.
    if (da >= ora.size())
        return 0.0;
    const auto v = platform::parseReal(ora.substr(da, lunghezza));
    return v ? *v : 0.0;
}

double secondiLookBack(int s) noexcept
{
    return s < 2 ? 1.0 : static_cast<double>(s);
}

} // namespace

double SecondiDelGiorno(std::string_view ora) noexcept
{
    return parteNumerica(ora, 0, 2) * 3600.0 + parteNumerica(ora, 2, 2) * 60.0 + parteNumerica(ora, 4, 10);
}

// An angle counted anticlockwise from east becomes one clockwise from north: due west is pi, so
// pi/2 - pi = -pi/2, which wraps to 3pi/2 and gives 300 gon.
double BearingGon(double e1, double n1, double e2, double n2) noexcept
{
    constexpr double kPi = std::numbers::pi;
    double b = kPi / 2.0 - TrovaAngolo(e1, n1, e2, n2);
    while (b < 0.0)
        b += 2.0 * kPi;
    while (b >= 2.0 * kPi)
        b -= 2.0 * kPi;
    return b * 200.0 / kPi;
}

void TGestioneDirezione::AggiornaListaPosizioniSecondi(std::string_view Time, double PosN, double PosE,
                                                      int frequenzaGPS)
{
    ListaSecondi.push_front(Posizione{PosE, PosN, SecondiDelGiorno(Time)});
    // At 5 fixes a second this allows 301 records, whose ends lie 60 s apart. The floor of 1 comes
    // before the cast, so a negative rate can't become a huge unsigned size.
    const std::size_t massimo = 60u * static_cast<std::size_t>(std::max(frequenzaGPS, 1)) + 1u;
    while (ListaSecondi.size() > massimo)
        ListaSecondi.pop_back();
}

std::size_t TGestioneDirezione::indiceIndietro(std::size_t da, double secondi) const
{
    if (da >= ListaSecondi.size())
        return ListaSecondi.size();
    const double t0 = ListaSecondi[da].Tempo;
    for (std::size_t i = da; i < ListaSecondi.size(); ++i)
        if (std::fabs(t0 - ListaSecondi[i].Tempo) >= secondi)
            return i;
    return ListaSecondi.size();
}

double TGestioneDirezione::DistanzaXSecondi(const ImpostazioniDirezione& imp) const
{
    const double s = secondiLookBack(imp.SecondiPrecDistanza);
    const std::size_t i = indiceIndietro(0, s);
    if (i >= ListaSecondi.size())
        return 0.0;
    const Posizione& a = ListaSecondi.front();
    const Posizione& o = ListaSecondi[i];
    return Distanza2D(o.Est, o.Nord, a.Est, a.Nord) / s;
}

double TGestioneDirezione::DirezioneXSecondi(double StartDir, const ImpostazioniDirezione& imp) const
{
    const std::size_t i = indiceIndietro(0, secondiLookBack(imp.SecondiPrecDirezione));
    if (i >= ListaSecondi.size())
        return StartDir;
    const Posizione& a = ListaSecondi.front();
    const Posizione& o = ListaSecondi[i];
    return BearingGon(o.Est, o.Nord, a.Est, a.Nord);
}

int TGestioneDirezione::RotazioneXSecondi(const ImpostazioniDirezione& imp) const
{
    const double s = secondiLookBack(imp.SecondiPrecRotazione);
    const double g = imp.GradiPrecRotazione > 2.0 ? imp.GradiPrecRotazione : 2.0;
    const std::size_t io = indiceIndietro(0, s);
    if (io >= ListaSecondi.size())
        return 0;
    // The second look-back starts at the record where the first ended, so the two segments join
    // there.
    const std::size_t ioo = indiceIndietro(io, s);
    if (ioo >= ListaSecondi.size())
        return 0;
    const Posizione& a = ListaSecondi.front();
    const Posizione& o = ListaSecondi[io];
    const Posizione& oo = ListaSecondi[ioo];
    const double d2 = BearingGon(o.Est, o.Nord, a.Est, a.Nord);
    double d1 = BearingGon(oo.Est, oo.Nord, o.Est, o.Nord);
    // Bring both bearings to the same side of north: 390 then 10 makes d1 -10 and the difference
    // -20, a clockwise turn, rather than 380.
    if (std::fabs(d1 - d2) > 200.0)
        d1 += d1 > d2 ? -400.0 : 400.0;
    const double d = d1 - d2;
    if (std::fabs(d) > g)
        return d > 0.0 ? 1 : -1;
    return 0;
}

} // namespace velkor
