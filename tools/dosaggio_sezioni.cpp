#include "tools/dosaggio_sezioni.h"

#include <algorithm>
#include <cmath>

#include "tools/protocollo_sezioni.h"

namespace velkor {

double PortataIdeale(std::int32_t numeroUgelli, double distanzaUgelli, double volumeIdeale, double velocita,
                     int aperte, int totali)
{
    if (totali <= 0)
        return 0.0;
    return numeroUgelli * distanzaUgelli * volumeIdeale * velocita / 600.0 *
           (static_cast<double>(aperte) / static_cast<double>(totali));
}

void AggiornaFlusso(FinestraFlusso& f, std::int32_t impulsi, std::int64_t adessoMs, std::int32_t impAttesa,
                    std::int32_t impLitro)
{
    std::int64_t s = f.SumImp + impulsi;
    const std::int64_t trascorsi = adessoMs >= f.Timer ? adessoMs - f.Timer : f.Timer - adessoMs;
    if (trascorsi > impAttesa) {
        f.PortataReale = 0.0;
        if (f.Timer > 0 && impLitro > 0 && trascorsi > 0)
            f.PortataReale = static_cast<double>(s) / impLitro * (60000.0 / static_cast<double>(trascorsi));
        s = 0;
        f.Timer = adessoMs;
    }
    f.SumImp = s;
}

double VolumeReale(double volumeIdeale, double portataReale, double portataIdeale)
{
    if (!(portataIdeale > 1e-7))
        return 0.0;
    return volumeIdeale * portataReale / portataIdeale;
}

double LivelloIdeale(bool lavoroAperto, double livelloAcqua, double volumeIdeale, double areaFatta)
{
    if (!lavoroAperto)
        return 0.0;
    return std::max(0.0, livelloAcqua - volumeIdeale * areaFatta / 10000.0);
}

int DosTipoNodo(bool modUgelli, std::int32_t tipoNodo)
{
    if (!modUgelli)
        return 1;
    const int t = std::clamp<std::int32_t>(tipoNodo, -4, 4); // beyond, the clamp below decides anyway
    return std::clamp(InteroArrotondato(std::pow(2.0, t)), 1, 4);
}

int ValoreVelocita(AndamentoVelocita& a, double velocita, double correzione)
{
    if (std::fabs(velocita - a.OldSpeed) > 0.1)
        a.Acceleration = a.OldSpeed > velocita ? -1 : 1;
    a.OldSpeed = velocita;
    double c = 0.0;
    if ((a.Acceleration == 1 && velocita > 3.0) || (a.Acceleration == -1 && velocita > 4.0))
        c = correzione;
    c *= a.Acceleration;
    // The written form of a negative value is not defined: the box gets 0.
    return std::clamp(InteroArrotondato(velocita * 10.0 + c), 0, 999);
}

EsitoTaratura PassoTaratura(TaraturaFlussometro& t, std::int32_t impulsi, std::int32_t impCalLitri)
{
    EsitoTaratura e;
    if (t.ForzTaratura == 2 && t.Somma == 0)
        t.ForzTaratura = 3;
    if (t.ForzTaratura == 1 || t.ForzTaratura == 2) {
        const std::int32_t q = impCalLitri < 1 ? 1 : impCalLitri;
        if (impulsi > 0) {
            t.Somma += impulsi;
            t.Totale = InteroArrotondato(static_cast<double>(t.Somma) / q);
            e.Testo = std::to_string(impulsi) + "-" + std::to_string(t.Somma) + "-" + std::to_string(t.Totale);
        }
        if (t.ForzTaratura == 1)
            return e;
        e.NuovoImpLitro = t.Totale;
    }
    if (t.ForzTaratura == 0)
        return e;
    t.Somma = 0;
    t.Totale = 0;
    if (t.ForzTaratura == 4) {
        t.ForzTaratura = 1;
    } else {
        t.ForzTaratura = 0;
        e.Terminata = true;
    }
    return e;
}

} // namespace velkor
