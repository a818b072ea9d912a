// The pile driver's two panels over the map page.
//
// The distance panel (editions F and H): how far the work point is from the
// target pile, across ("E") and along ("N") the row with arrows towards it,
// and while the distance meter runs the height difference ("H") and the
// meter's distance ("D", its letter red and the value marked "R" when the
// reading is not valid); touching the texts (code 5101) switches the large
// texts.
//
// The control panel (while the controller runs): a grid anchored at the
// bottom-right corner of the map, one row per hydraulic function present
// (height, hammer, piston, inclination, position, from the bottom), with the
// automatic buttons 5204, 5203, 5202, 5201, the sensor lamps, the up/down
// indicators and the direction pictures of the channels.
//
// Both draw clipped to their own panel and register their buttons in the
// map's button set; a panel not drawn registers nothing (the map's slot
// hides its codes for the frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/rettangoli.h"

namespace velkor {

class DrawSurface;
class TButtons;
struct TImmagini;

struct DatiDistanzePiantaPali {
    bool Edizione = false; // F or H
    double X = 0.0, Y = 0.0, Z = 0.0; // the target's offsets, m
    double DistFile = 2.0, DistPali = 3.0;
    bool ScritteGrandi = false;
    bool Distanziometro = false; // the meter's thread runs
    double Distanza = 0.0;
    bool DistOK = false;
    // sin(heading + π/2 − view angle): on which side of the screen the
    // target lies.
    double Seno = 1.0;
};

// One text line of the distance panel.
struct RigaDistanza {
    std::string Lettera; // "E", "N", "H", "D"
    std::string Valore;  // "%.2f", "D" marked " R" when not valid
    bool Rossa = false;
};
// The lines, top to bottom; empty when the panel is not shown.
std::vector<RigaDistanza> RigheDistanzePiantaPali(const DatiDistanzePiantaPali& d);
// Text height in pixels for `righe` lines.
int AltezzaTestoDistanze(int righe, bool grandi);
// The panel's opacity: 240 within 0.3 m of the target, else 120.
int OpacitaDistanze(double X, double Y);

bool DisegnaDistanzePiantaPali(DrawSurface& s, TButtons& set, const DatiDistanzePiantaPali& d);

// A channel of the controller as the panel shows it.
struct CanalePannello {
    bool Assegnato = false;
    std::int32_t Valore = 0;
    std::int32_t Nullo = 0;
    bool Attivo() const { return Assegnato && Valore != Nullo; }
};

struct DatiAutomaticoPiantaPali {
    bool ThreadAttivo = false;
    CanalePannello AltSxUp, AltSxDn, AltDxUp, AltDxDn;
    CanalePannello MrtlGo, MrtlRt, PisGo, PisRt;
    CanalePannello InclSx, InclDx, InclUp, InclDn, InclSxDx, InclUpDn;
    CanalePannello PosSx, PosDx, PosUp, PosDn, PosSxDx, PosUpDn;
    bool SensorMrtlOn = false, SensorMrtlEnd = false, SensorPstn = false; // assigned
    bool MartelloMovimento = false, MartelloFineCorsa = false;
    bool PistoneRientro = false, PistoneFineCorsa = false;
    bool AutomaticoAlt = false, AutomaticoPis = false, AutomaticoIncl = false, AutomaticoPos = false;
    bool InvertiAltSx = false, InvertiAltDx = false, InvertiMrtlGR = false, InvertiPisGR = false;
    bool InvertiInclDX = false, InvertiInclDY = false, InvertiPosDX = false, InvertiPosDY = false;
};

// One element of the control panel's grid (row 1 lowest, column 1
// rightmost).
struct ElementoPannello {
    enum class Tipo { Automatico, Sensore, UpDn, Manuale };
    Tipo T = Tipo::Automatico;
    int Riga = 0, Colonna = 0;
    std::int32_t Codice = 0; // automatic buttons
    bool Acceso = false;     // automatic on, sensor active
    // Up/down indicators and sensor lamps: the upper and the lower one.
    CanalePannello Su, Giu;
    bool SensoreSu = false, SensoreGiu = false;
    // Direction pictures: the index of the 40-pixel manual list (even at
    // rest), and the channel shown.
    int Immagine = 0;
    CanalePannello Canale;
};
std::vector<ElementoPannello> LayoutAutomaticoPiantaPali(const DatiAutomaticoPiantaPali& d);
// The cell of a grid position in the map area.
TRect CellaPannello(const TRect& mappa, int riga, int colonna);

bool DisegnaAutomaticoPiantaPali(DrawSurface& s, TButtons& set, const TImmagini* img,
                                 const DatiAutomaticoPiantaPali& d);

// Every code the two panels may register.
std::vector<std::int32_t> CodiciDistanzePiantaPali();
std::vector<std::int32_t> CodiciAutomaticoPiantaPali();

} // namespace velkor
