/*
 * Decides which readings are shown and in what colour, then paints them in two places:
 * right-aligned texts over the map, and cells, letters and lines in the info panel. Deciding and
 * painting are kept apart: CelleInfo, ScritteInfo, LettereStato and RigheInfo turn a DatiInfo into
 * plain lists, and ScriviInfo and DisegnaInfo walk those lists on a DrawSurface. The cell helpers
 * append to one shared vector, so the order of the calls is the order on screen, top to bottom. A
 * cell whose first text is empty is dropped at the end, which lets a helper push without checking
 * first that it has something to say.
 */
#include "display/celle_info.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "display/pagina_gps.h"
#include "display/testi_celle.h"

namespace velkor {

namespace {

using namespace celle;

// Colours are packed with red in the low byte: 0x00A5FF is red 255, green 165, blue 0.
constexpr std::uint32_t kArancio = 0x00A5FF;
constexpr std::uint32_t kCiano = 0xFFFF00;
constexpr double kAreaMinima = 0.1; // m²: below it a field has no area

std::string fmt(const char* f, double v) { return Numero(f, v); }

std::string minuscolo(std::string t)
{
    // The cast to unsigned char comes first because tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// Joins the two axis errors into one distance: 0.03 and 0.04 give 0.05.
double rms(double lat, double lon) { return std::sqrt(lat * lat + lon * lon); }

// Size of the unit in square metres (never 0).
double metriUnita(double FattMolt) { return FattMolt > 0.0 ? FattMolt * 10000.0 : 10000.0; }

// Larger units get more decimals, so the last digit stays worth a similar area. The limits are
// strict: a hectare (1.0) gets 2 decimals, a step of 100 m², and a unit of 0.1 ha gets 1 decimal,
// again 100 m².
int decimaliUnita(double FattMolt)
{
    if (FattMolt > 1.0)
        return 3;
    if (FattMolt > 0.1)
        return 2;
    if (FattMolt > 0.01)
        return 1;
    return 0;
}

// The field of the job is closed and its area known: mode 3 in phases 3
// and 4, mode 4 with a contour in phases 1 and 2.
bool campoChiuso(const DatiInfo& d)
{
    // Without a job, whatever mode and phase are still set must not count.
    if (!d.Lavoro)
        return false;
    if (d.Modalita == 3)
        return d.Fase == 3 || d.Fase == 4;
    if (d.Modalita == 4 && !d.FreeSenzaCont)
        return d.Fase == 1 || d.Fase == 2;
    return false;
}

// This receiver check sets the decimals wherever the column shows an accuracy, so the values of
// several antennas joined in one cell always match in format.
std::string accuratezza(const DatiInfo& d, double v)
{
    return fmt(d.Ricevitore.CurrentGPS_C_ComNav() ? "%.3f" : "%.2f", v);
}

// Builds a label and the readings in the same axis order. X at 1.2 and Y at -0.5 give "X/Y:
// 1.2°/-0.5°", and X alone gives "X: 1.2°". An invalid axis is still written, since only state 0
// hides it; with both at 0 the text is empty and CelleInfo drops the cell.
std::string testoInclinazione(const InclinazioneInfo& t)
{
    const bool x = t.StatoX != 0;
    const bool y = t.StatoY != 0;
    std::string s;
    if (x)
        s += "X";
    if (x && y)
        s += "/";
    if (y)
        s += "Y";
    if (x || y)
        s += ": ";
    // The degree sign is spelled as its two UTF-8 bytes, so it counts as two in the length checks
    // of DisegnaInfo.
    if (x)
        s += fmt("%.1f", t.X) + "\xC2\xB0";
    if (x && y)
        s += "/";
    if (y)
        s += fmt("%.1f", t.Y) + "\xC2\xB0";
    return s;
}

// One invalid axis is enough to colour the whole text. The flag picks the colour pair: cyan and
// orange when the receiver sits on the other machine, white and yellow otherwise.
std::uint32_t coloreInclinazione(const InclinazioneInfo& t, bool ricevitoreAltrove)
{
    const bool invalida = t.StatoX == -1 || t.StatoY == -1;
    if (ricevitoreAltrove)
        return invalida ? kArancio : kCiano;
    return invalida ? kGiallo : kBianco;
}

// The speed (when the column shows it) and the tilt cells of the sources
// there are.
void celleVelocitaInclinazioni(const DatiInfo& d, std::vector<CellaInfo>& v)
{
    if (d.VelocitaSuBarraLaterale)
        v.push_back({-1, kBtnDisabilitato, 0, fmt("%.1f", d.Speed) + " km/h", {}, kBianco});
    // Each source gets the flag of the opposite machine: the tractor's tilt changes colours when
    // the receiver is on the implement, and the implement's when it is on the tractor.
    if (d.Trattore.Sorgente)
        v.push_back({-1, kBtnDisabilitato, 0, testoInclinazione(d.Trattore), {},
                     coloreInclinazione(d.Trattore, d.PosizioneAttrezzo)});
    if (d.Attrezzo.Sorgente)
        v.push_back({-1, kBtnDisabilitato, 0, testoInclinazione(d.Attrezzo), {},
                     coloreInclinazione(d.Attrezzo, d.PosizioneTrattore)});
}

// Joins the fix types with slashes in a fixed order: main antenna, then the lower-case TipoDbl if
// asked for and in use, then the second and third antennas that are active. ScritteInfo looks for
// the slash to choose its text size.
std::string fixTipi(const DatiInfo& d, bool conDbl)
{
    std::string t = TipoNav2Str(d.NavValid);
    if (conDbl && d.Ricevitore.CurrentGPSUsePreciseDir())
        t += "/" + minuscolo(d.TipoDbl);
    for (const AntennaInfo* a : {&d.Doppio, &d.Triplo})
        if (a->Attiva)
            t += "/" + TipoNav2Str(a->NavValid);
    return t;
}

void datiPiantaPali(const DatiInfo& d, std::vector<CellaInfo>& v)
{
    const RicevitoreCorrente& r = d.Ricevitore;
    std::uint32_t colore = kBianco;
    if (r.CurrentGPSReceiver() != 3) {
        // Keeps the worst error of the active antennas, because one colour has to stand for all of
        // them. With 0.02 on the main antenna and 0.05 on the second, the text lists both but the
        // colour comes from 0.05.
        double massimo = rms(d.RMSLat, d.RMSLon);
        std::string t = accuratezza(d, massimo);
        for (const AntennaInfo* a : {&d.Doppio, &d.Triplo})
            if (a->Attiva) {
                const double v2 = rms(a->RMSLat, a->RMSLon);
                massimo = std::max(massimo, v2);
                t += "/" + accuratezza(d, v2);
            }
        // For these receivers the accuracy cell is left out, and the fix cell below keeps the
        // white set at the start.
        if (!r.CurrentGPSUblox()) {
            colore = r.RicevitoreTipoRMS(massimo);
            v.push_back({-1, kBtnDisabilitato, 0, t, {}, colore});
        }
        v.push_back({-1, kBtnDisabilitato, 0, fixTipi(d, true), {}, colore});
    }
    if (d.Doppio.Attiva)
        v.push_back({-1, kBtnDisabilitato, 0, fmt("%.2f", d.Doppio.Dislivello), {},
                     d.Doppio.Preciso ? kBianco : kGiallo});
    celleVelocitaInclinazioni(d, v);
    if (d.Lavoro) {
        // The job cells take the colour of the cell just above them, so they depend on what was
        // pushed before. The satellite cell is already in the list when CelleInfo calls this, and
        // its white is the fallback in practice.
        const std::uint32_t prima = v.empty() ? kBianco : v.back().Colore;
        std::string plants = Trad_Fai("StrPlants");
        // An empty translation falls back to the English word, so the count never stands without a
        // label.
        if (plants.empty())
            plants = "plants";
        v.push_back({-1, kBtnDisabilitato, 0, std::to_string(d.PaliFatti) + " " + plants, {}, prima});
        // The tolerance hides an offset that is zero apart from rounding residue.
        if (std::fabs(d.OffSetDist) > 1e-7)
            v.push_back({-1, kBtnDisabilitato, 0, "Offset: " + fmt("%.2f", d.OffSetDist), {}, prima});
    }
}

void cellaDemo(const DatiInfo& d, std::vector<CellaInfo>& v)
{
    if (d.DemoAttiva)
        v.push_back({12, kBtnNormale, 3104, std::to_string(d.VelocitaDemo) + "x", {}, kBianco});
}

std::string materiale(const DatiInfo& d)
{
    const double areaUnita = d.AreaFatta / metriUnita(d.FattMolt);
    // The flow meter, when there is one, wins over the dose in TipoMat. 500 litres over 25000 m²
    // in hectares are 500 / 2.5 = 200.00 Lt/ha.
    if (d.LitriFlussometro) {
        // Litres over the worked area: nothing to show before any area is
        // worked.
        if (!(areaUnita > 0.0) || !std::isfinite(*d.LitriFlussometro))
            return "-";
        return fmt("%10.2f", *d.LitriFlussometro / areaUnita) + " Lt/" + d.Simbolo;
    }
    // An empty result makes CelleInfo drop the cell, unlike the dash above, which keeps it on
    // screen.
    if (TRIMALL(d.TipoMat).empty() || NumToken(d.TipoMat, ",") + 1 < 4)
        return {};
    const std::string unita = TRIMALL(Token(d.TipoMat, 3, ","));
    const std::string dose = TRIMALL(Token(d.TipoMat, 4, ","));
    char* fine = nullptr;
    // strtod leaves the end pointer at the start when it finds no number, which tells unreadable
    // text from a real dose of 0. Text after a leading number is ignored.
    const double dosePerUnita = std::strtod(dose.c_str(), &fine);
    if (dose.empty() || fine == dose.c_str() || !std::isfinite(dosePerUnita))
        return {};
    // Shows the amount used so far, not the dose: 150 per unit over 2.5 units gives 375.00.
    return fmt("%10.2f", dosePerUnita * areaUnita) + " " + unita;
}

} // namespace

std::string TestoArea(double m2, double FattMolt, const std::string& Simbolo)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%13.*f", decimaliUnita(FattMolt), m2 / metriUnita(FattMolt));
    return TRIMALL(buf) + " " + Simbolo;
}

std::vector<CellaInfo> CelleInfo(const DatiInfo& d)
{
    std::vector<CellaInfo> v;
    const RicevitoreCorrente& r = d.Ricevitore;
    const bool rtk = r.CurrentGPSIsRTK();
    const int fam = r.CurrentGPSReceiver();

    // This cell is pushed first in every layout, so it always heads the column.
    v.push_back({0, kBtnNormale, 3101, std::to_string(d.SatUsati) + "/" + std::to_string(d.SatVisibili), {}, kBianco});
    // These two modes have a layout of their own, which leaves out the distance, perimeter and
    // area cells.
    const bool pali = d.VKModalita == 6 || d.VKModalita == 8;
    if (pali) {
        datiPiantaPali(d, v);
        cellaDemo(d, v);
    } else {
        if (fam != 3) {
            // Adds one cell per antenna, called for the main one and then for each active extra
            // one. Only the main call passes true for conDbl, because TipoDbl is a single value
            // that belongs to the whole receiver.
            auto cellaRms = [&](double lat, double lon, int nav, bool conDbl) {
                // Here the fix type takes the place of the accuracy as the only text, in white,
                // with no colour scale.
                if (r.CurrentGPSUblox()) {
                    v.push_back({1, kBtnDisabilitato, 0, TipoNav2Str(nav), {}, kBianco});
                    return;
                }
                const double val = rms(lat, lon);
                std::string fix = TipoNav2Str(nav);
                if (conDbl && r.CurrentGPSUsePreciseDir())
                    fix += "/" + minuscolo(d.TipoDbl);
                // Filling the second text makes DisegnaInfo switch to its two-line layout, with
                // the accuracy above the fix type.
                v.push_back({1, kBtnDisabilitato, 0, accuratezza(d, val), fix, r.RicevitoreTipoRMS(val)});
            };
            cellaRms(d.RMSLat, d.RMSLon, d.NavValid, true);
            if (d.Doppio.Attiva)
                cellaRms(d.Doppio.RMSLat, d.Doppio.RMSLon, d.Doppio.NavValid, false);
            if (d.Triplo.Attiva)
                cellaRms(d.Triplo.RMSLat, d.Triplo.RMSLon, d.Triplo.NavValid, false);
        }
        // An RTK receiver gets a second decimal on both distances, the running counter and the
        // distance of the job.
        const char* fmtDist = rtk ? "%.2f" : "%.1f";
        v.push_back({2, kBtnNormale, 3102, fmt(fmtDist, d.ContaKM), {}, kBianco});
        v.push_back({3, kBtnDisabilitato, 0, d.Lavoro ? fmt(fmtDist, d.DistFatta) : std::string("-"), {}, kBianco});
        if (d.RaccogliFruttaAttivo) {
            // The fruit picker's cart data take the place of the rest, while
            // the bin is not moving.
            cellaDemo(d, v);
            // Integer division groups the phases in pairs: 0 and 1 give 0 and show the load, 2 and
            // 3 give 1 and hide it.
            if (d.Carrello.Fase / 2 == 0) {
                v.push_back({-1, kBtnDisabilitato, 0, "T " + std::to_string(d.Carrello.Tara), {}, kBianco});
                v.push_back({-1, kBtnDisabilitato, 0, "L " + std::to_string(d.Carrello.Lordo), {}, kBianco});
                v.push_back({-1, kBtnDisabilitato, 0, "N " + std::to_string(d.Carrello.Netto), {}, kBianco});
                v.push_back({-1, kBtnNormale, 6121, "P/K " + TRIMALL(fmt("%10.2f", d.Carrello.PuntiSuKili)), {},
                             kBianco});
            }
        } else {
            bool perimetro = false;
            // The phases that have a perimeter differ by mode, so each mode is tested on its own.
            // Outside a job the flag stays false, whatever the phase.
            if (d.Lavoro) {
                if (d.Modalita == 3)
                    perimetro = d.Fase == 0 || d.Fase == 3 || d.Fase == 4;
                else if (d.Modalita == 4)
                    perimetro = !d.FreeSenzaCont && d.Fase >= 0 && d.Fase <= 2;
                else
                    perimetro = d.SubModalita != 12 && d.Fase >= 1 && d.Fase <= 3;
            }
            // The dash keeps the cell in its place; an empty text would have it removed below and
            // move the others up.
            v.push_back({4, kBtnDisabilitato, 0, perimetro ? fmt("%13.0f m", d.Perimetro) : std::string("-"), {},
                         kBianco});
            const bool chiuso = campoChiuso(d);
            const bool senzaArea = std::fabs(d.Area) <= kAreaMinima;
            if (d.Lavoro) {
                // Stays empty when neither the closed field nor the worked area applies, and the
                // cell then goes away.
                std::string area;
                if (chiuso) {
                    area = senzaArea ? "0.0 " + d.Simbolo : TestoArea(d.Area, d.FattMolt, d.Simbolo);
                } else {
                    const bool lavorata = (d.Modalita == 4 && d.FreeSenzaCont && (d.Fase == 1 || d.Fase == 2)) ||
                                          (d.Modalita != 3 && d.Modalita != 4 && d.Fase >= 1 && d.Fase <= 3);
                    if (lavorata)
                        area = d.AreaFatta / metriUnita(d.FattMolt) <= kAreaMinima
                                   ? "0 " + d.Simbolo
                                   : TestoArea(d.AreaFatta, d.FattMolt, d.Simbolo);
                }
                v.push_back({5, kBtnDisabilitato, 0, area, {}, kBianco});
                v.push_back({9, kBtnDisabilitato, 0, materiale(d), {}, kBianco});
                v.push_back({10, kBtnDisabilitato, 0, fmt("%10.3f", d.LargMax), {}, kBianco});
            }
            // Worked area, remaining area and percentage need a known total, so they appear only
            // for a closed field.
            if (chiuso) {
                v.push_back({6, kBtnDisabilitato, 0,
                             senzaArea ? "0.0 " + d.Simbolo : TestoArea(d.AreaFatta, d.FattMolt, d.Simbolo), {},
                             kBianco});
                // The remainder makes no sense against a field without area, so that cell is left
                // out while its neighbours show zero.
                if (!senzaArea)
                    v.push_back({7, kBtnDisabilitato, 0, TestoArea(d.Area - d.AreaFatta, d.FattMolt, d.Simbolo), {},
                                 kBianco});
                // senzaArea also guards the division: past it the area is more than 0.1 m² from
                // zero. 7500 of 10000 m² gives 75%.
                v.push_back({8, kBtnDisabilitato, 0,
                             senzaArea ? std::string("0 %") : fmt("%13.0f", d.AreaFatta / d.Area * 100.0) + "%", {},
                             kBianco});
            }
            const int m = d.Modalita;
            if (d.Lavoro && m != 2 && m != 4 && m != 6 && m != 7 && m != 8)
                v.push_back({11, kBtnDisabilitato, 0, fmt("%.2f", d.OffSetLarg), {}, kBianco});
            celleVelocitaInclinazioni(d, v);
            cellaDemo(d, v);
        }
    }
    // Runs after all cells are pushed, so a tilt source without readings or a material without a
    // dose leaves no gap in the column.
    std::erase_if(v, [](const CellaInfo& c) { return c.Testo1.empty(); });
    // A silent main channel makes every number stale, so red replaces all the colours chosen
    // above. It has to come last for that reason.
    if (!d.Vivo)
        for (CellaInfo& c : v)
            c.Colore = kRosso;
    return v;
}

// Picks the texts by row and size only; ScriviInfo turns them into positions. Rows count upwards
// from the bottom of the map, and a row may be missing without moving the others.
ScritteMappa ScritteInfo(const DatiInfo& d, const ColoriVista& c)
{
    ScritteMappa out;
    const bool pali = d.VKModalita == 6 || d.VKModalita == 8;
    const bool altri = pali || d.CaterpillarAttivo || d.ControlloSemiAttivo || d.MappeResaAttivo ||
                       d.Industria40Automatico;
    // Either group suppresses the map texts, but only the first asks for the speed in the side
    // column. Dosing alone returns Salta true and VelocitaSuBarraLaterale false.
    if (altri || d.ModDosaggio) {
        out.Salta = true;
        out.VelocitaSuBarraLaterale = altri;
        return out;
    }
    const std::uint32_t testo = c.ColNeroBianco;
    if (d.RaccogliFruttaAttivo)
        // The cart's weight in place of the speed, none while the bin moves.
        out.Righe.push_back({0, 2, testo,
                             d.Carrello.Fase / 2 == 1 ? std::string()
                                                      : TRIMALL(fmt("%10.0f", d.Carrello.Kili)) + " Kg"});
    else
        out.Righe.push_back(
            {0, 2, testo, (std::fabs(d.Speed) < 100.0 ? fmt("%15.1f", d.Speed) : fmt("%.0f", d.Speed)) + " Km/h"});
    if (d.Lavoro) {
        std::string file;
        // While rows are worked the total shown is NumeroFile + 1: with FileFatte 3 and NumeroFile
        // 11 the text is "3/12". In phase 0 the same place shows the number of contours.
        if (d.Modalita == 3) {
            if (d.Fase == 0)
                file = std::to_string(d.NumeroContorni);
            else if (d.Fase == 3 || d.Fase == 4)
                file = std::to_string(d.FileFatte) + "/" + std::to_string(d.NumeroFile + 1);
        } else if (d.Modalita != 4 && (d.Fase == 2 || d.Fase == 3)) {
            file = std::to_string(d.FileFatte);
        }
        // This text replaces the pass counter, so it has to come after the counter is chosen.
        if (!d.TestoPandrel.empty())
            file = d.TestoPandrel;
        if (!file.empty())
            out.Righe.push_back({1, 2, testo, file});
    }
    const RicevitoreCorrente& r = d.Ricevitore;
    if (r.CurrentGPSIsRTK()) {
        // Fixed means that the main antenna and each active extra one are both fixed and alive. A
        // single one that is not turns the accuracy, the fix type and the warning to the alert
        // colour.
        bool fisso = d.IsFixed && d.Vivo;
        for (const AntennaInfo* a : {&d.Doppio, &d.Triplo})
            if (a->Attiva)
                fisso = fisso && a->IsFixed && a->Vivo;
        const std::uint32_t colore = fisso ? c.ColNeroBianco : c.ColRossoGiallo;
        std::string acc = fmt("%15.2f", rms(d.RMSLat, d.RMSLon));
        for (const AntennaInfo* a : {&d.Doppio, &d.Triplo})
            if (a->Attiva)
                acc += "/" + fmt("%15.2f", rms(a->RMSLat, a->RMSLon));
        // A slash means several values on one line, so the text drops to half size to fit and
        // moves up one row number to stay close to its usual height.
        const bool piuAcc = acc.find('/') != std::string::npos;
        out.Righe.push_back({piuAcc ? 3 : 2, piuAcc ? 1 : 2, colore, acc});
        const std::string fix = fixTipi(d, true);
        const bool piuFix = fix.find('/') != std::string::npos;
        out.Righe.push_back({piuFix ? 4 : 3, piuFix ? 1 : 2, colore, fix});
        // The warning appears only before a job starts; during one the alert colour alone tells
        // it.
        if (!fisso && !d.Lavoro) {
            std::string avviso = Trad_Fai("StrNoFixedPrecision");
            if (avviso.empty())
                avviso = "Warning! GPS Precision not fixed!";
            out.Righe.push_back({5, 1, colore, avviso});
        }
    }
    return out;
}

std::vector<LetteraStato> LettereStato(const DatiInfo& d, const ColoriVista& c)
{
    // The presentation page and the view-info mode show no letters, so the list is returned empty.
    std::vector<LetteraStato> v;
    if (d.Pagina == kPaginaPresentazione || d.ViewInfoMode)
        return v;
    int R = 0;
    // R runs on across the three calls, so their order sets the layout. Letters are 16 apart, with
    // 8 more before each group: the channels land at 8, 24 and 40, the tractor slots at 64 and 80,
    // the implement slots from 104 to 152.
    auto gruppo = [&](const auto& stati) {
        R += 8;
        for (int s : stati) {
            if (s == 1)
                v.push_back({R, 'X', kRosso});
            else if (s == 2)
                v.push_back({R, 'V', kVerde});
            else
                v.push_back({R, '_', c.ColNeroBianco});
            R += 16;
        }
    };
    gruppo(d.StatoCanali);
    gruppo(d.SlotTrattore);
    gruppo(d.SlotAttrezzo);
    return v;
}

std::vector<std::string> RigheInfo(const DatiInfo& d)
{
    std::vector<std::string> v;
    // Without channels not even the empty placeholder lines are returned, so DisegnaInfo skips the
    // text block.
    if (!d.CanaliEsistono)
        return v;
    if (d.ViewInfoMode)
        v = d.RighePorte;
    // An empty string is pushed when nothing is being sent, so that the note keeps the last line
    // and this one stays just above it.
    v.push_back(d.InvioGPS ? "Sending GPS data..." : "");
    v.push_back(d.Annotazione);
    return v;
}

bool ScriviInfo(DrawSurface& s, const DatiInfo& d)
{
    const ScritteMappa sm = ScritteInfo(d, s.Colori());
    // The order matters: when the texts are skipped the surface is not attached at all. The flag
    // is returned in either case, so the caller gets it even if nothing was drawn.
    if (sm.Salta || !s.Attacca())
        return sm.VelocitaSuBarraLaterale;
    Canvas& vg = s.VG();
    const TRect& pan = s.Pannelli().Pnl_Disegno.Area;
    // While the question bar is visible the texts fade to 51 of 255, one fifth, so that they do
    // not compete with it.
    const int alfa = d.BarraDomandaVisibile ? 51 : 255;
    for (const ScrittaMappa& r : sm.Righe) {
        // The size is set again for each text because it varies by row; if the font fails, only
        // that text is lost.
        if (!vg.font("TAHOMA", 30.0 * r.Dimensione, false, false, 0.0))
            continue;
        vg.textAlignment(AlignH::Right, AlignV::Bottom);
        vg.lineWidth(1);
        vg.lineColor(r.Colore, alfa);
        vg.fillColor(r.Colore, alfa);
        // A row is 60 high and the text is raised by its own height: row 0 at size 2 sits 20 above
        // the bottom, row 1 at size 2 sits 80 above.
        vg.text(pan.Right - 4, pan.Bottom - 60.0 * r.Riga - 30.0 * r.Dimensione + 40, r.Testo);
    }
    return sm.VelocitaSuBarraLaterale;
}

// Repaints the whole panel: background, bottom lines, letters, then cells. The rectangles of the
// touch cells are registered in the same pass, so they match what has just been drawn.
void DisegnaInfo(DrawSurface& s, TButtons& set, const TImmagini* img, const DatiInfo& d)
{
    if (!s.Attacca())
        return;
    Canvas& vg = s.VG();
    const TRect pan = s.Pannelli().Pnl_Info.Area;
    // The clip is set before the background is cleared, which keeps the clearing inside the panel.
    s.Clippa(pan);
    vg.clearClipBox(d.RaccogliFruttaAttivo ? kNero : kGrigio);

    // Text lines at the bottom.
    const std::vector<std::string> righe = RigheInfo(d);
    const int n = static_cast<int>(righe.size());
    if (n > 0 && vg.font("TAHOMA", d.ViewInfoMode ? 15 : 12, false, false, 0.0)) {
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        vg.lineWidth(d.ViewInfoMode ? 0 : 1);
        vg.fillColor(kNero, 255);
        vg.lineColor(kNero, 255);
        // The lines are stacked so that the last one stays at the bottom: with two lines they sit
        // 20 and 5 above the edge. Empty ones are not drawn but still take their 15.
        for (int i = 0; i < n; ++i)
            if (!righe[static_cast<std::size_t>(i)].empty())
                vg.text(pan.Left + 3, pan.Bottom + 15 * i - 15 * n + 10, righe[static_cast<std::size_t>(i)]);
    }

    // Status letters.
    const std::vector<LetteraStato> lettere = LettereStato(d, s.Colori());
    // Two text engines give the same layout. This one needs its font once for all letters, the
    // other sets its style again for each letter because the colour is part of it.
    if (s.ScritteAnsi) {
        if (!lettere.empty() && vg.font("TAHOMA", 25, false, false, 0.0)) {
            vg.textAlignment(AlignH::Left, AlignV::Top);
            for (const LetteraStato& l : lettere) {
                vg.fillColor(l.Colore, 255);
                vg.lineColor(l.Colore, 255);
                vg.text(pan.Left + l.Offset, pan.Bottom - 60, std::string(1, l.Lettera));
            }
        }
    } else {
        for (const LetteraStato& l : lettere) {
            s.ImpostaTestoDelphi("TAHOMA", -20, l.Colore, s.Colori().ColBluGrigio, true, false);
            s.StileTestoDelphi().SfondoPieno = false;  // the panel shows through
            s.ScriviTestoDelphi(pan.Left + l.Offset, pan.Bottom - 60, std::string(1, l.Lettera));
        }
    }

    // The cells.
    int k = 0;
    for (const CellaInfo& c : CelleInfo(d)) {
        ++k;
        const Image32* icona = nullptr;
        int h = 40;
        if (img != nullptr) {
            // A cell without an icon borrows the height of icon 0, so it lines up with the others,
            // but its own icon pointer stays null.
            const std::size_t i = static_cast<std::size_t>(c.Icona >= 0 ? c.Icona : 0);
            if (i < img->Bmp_Info.size()) {
                h = img->Bmp_Info[i].height();
                if (c.Icona >= 0)
                    icona = &img->Bmp_Info[i];
            }
        }
        // Each top is computed from the height of the cell itself, so the rows line up as long as
        // the icons share one height. With h at 40 the third cell starts 4 + 44 * 2 = 92 below the
        // top.
        const int top = pan.Top + 4 + (h + 4) * (k - 1);
        const TRect r{pan.Left + 4, top, pan.Right - 4, top + h};
        // Code 0 marks a cell that is only read, so it gets no touch rectangle.
        if (c.Codice != 0)
            set.ChkBtn(c.Codice, r, c.Stato);
        // The text starts at the left edge and moves right only when an icon was really painted.
        int x = r.Left;
        if (icona != nullptr && !icona->isNull()) {
            vg.blendImage(icona->view(), r.Left, r.Top);
            x = r.Left + icona->width() + 4;
        }
        // Two-line cells split at the middle of the row and always use the small font; the
        // continue keeps them out of the one-line sizing below.
        if (!c.Testo2.empty()) {
            if (s.ScritteAnsi) {
                if (vg.font("TAHOMA", 15, false, false, 0.0)) {
                    vg.textAlignment(AlignH::Left, AlignV::Top);
                    vg.lineWidth(1);
                    vg.fillColor(c.Colore, 255);
                    vg.lineColor(c.Colore, 255);
                    vg.text(x, r.Top + h / 2 - 15, c.Testo1);
                    vg.text(x, r.Top + h / 2, c.Testo2);
                }
            } else {
                s.ImpostaTestoDelphi("TAHOMA", -13, c.Colore, s.Colori().ColBluGrigio, false, false);
                s.StileTestoDelphi().SfondoPieno = false;  // the panel shows through
                s.ScriviTestoDelphi(x, r.Top + h / 2 - 15, c.Testo1);
                s.ScriviTestoDelphi(x, r.Top + h / 2, c.Testo2);
            }
            continue;
        }
        // An icon takes up width, so a cell with an icon shrinks its text from 7 bytes on, one
        // without from 13. "12/20" is 5 bytes and stays large.
        const std::size_t corto = c.Icona >= 0 ? 7 : 13;
        if (s.ScritteAnsi) {
            const int alt = c.Testo1.size() < corto ? 25 : 20;
            if (vg.font("TAHOMA", alt, false, false, 0.0)) {
                vg.textAlignment(AlignH::Left, AlignV::Top);
                vg.lineWidth(1);
                vg.fillColor(c.Colore, 255);
                vg.lineColor(c.Colore, 255);
                // Half of the space left over goes above the text: height 40 and size 20 start it
                // 10 below the top of the cell.
                vg.text(x, r.Top + (h - alt) / 2, c.Testo1);
            }
        } else {
            const int alt = c.Testo1.size() < corto ? 20 : 15;
            s.ImpostaTestoDelphi("TAHOMA", -alt, c.Colore, s.Colori().ColBluGrigio, c.Testo1.size() < 9, false);
            s.StileTestoDelphi().SfondoPieno = false;  // the panel shows through
            s.ScriviTestoDelphi(x, r.Top + (h - alt) / 2, c.Testo1);
        }
    }
}

} // namespace velkor
