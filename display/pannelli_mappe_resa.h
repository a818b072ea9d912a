// The combine's grain panels over the map: the tank-fill bar of the yield
// map (tank content in quintals, the last yield, the level sensors when the
// bar is not calibrated or in the information view) and the grain
// temperature and humidity lines. The geometry and colours are worked out
// first (pure, tested), then laid on the canvas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/colori_vista.h"
#include "core/rettangoli.h"
#include "core/servizi_dispositivi.h"
#include "display/canvas.h"

namespace velkor {

struct RettangoloPannello {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    std::optional<Colore> Linea; // none: no outline
    int AlfaLinea = 255;
    std::optional<Colore> Riempi; // none: no fill
    int AlfaRiempi = 255;
};

struct TestoPannello {
    double X = 0, Y = 0;
    std::string Testo;
    Colore Tinta = 0;
    int Altezza = 30;
    AlignH H = AlignH::Left;
};

// In drawing order: every rectangle and text of one item before the next.
struct VocePannello {
    std::optional<RettangoloPannello> Rettangolo;
    std::optional<TestoPannello> Testo;
};
using DisegnoPannello = std::vector<VocePannello>;

struct DatiPannelloResa {
    double Quintali = 0.0; // tank fill
    double Capacita = 0.0; // tank capacity
    double Resa = 0.0;     // last yield
    std::vector<TDspMappeDiResaMietitrebbiaGen::StatoSensore> Sensori;
    bool ModoInfo = false; // the information view mode
};

// The tank-fill bar in the map panel `area`.
DisegnoPannello PannelloResa(const TRect& area, const DatiPannelloResa& d, Colore colNeroBianco);

struct ValoriUmidita {
    double Temperatura = 0.0;
    double Umidita = 0.0;
};
// Where the grain values come from: the stand-alone probe while it runs,
// else the yield map while it runs with its humidity option in use (1),
// else nothing.
std::optional<ValoriUmidita> FonteUmidita(const TDspMappeDiResaSensoreUmiditaGen* sonda, bool sondaAttiva,
                                          const TDspMappeDiResaMietitrebbiaGen* mappa, bool mappaAttiva);
// The two lines, bottom left of `area`.
DisegnoPannello PannelloUmidita(const TRect& area, const ValoriUmidita& v, Colore colNeroBianco);

void DisegnaPannello(Canvas& vg, const DisegnoPannello& p);

} // namespace velkor
