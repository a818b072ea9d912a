// The general settings page (virtual page 1): a scrollable column of rows,
// one per setting, each with its caption, value, minus and plus buttons
// and, on some rows, a third button that confirms, resets or opens a
// window. Every step writes its key to VELKOR.INI at once and sets the
// value the rest of the program reads.
//
// This is the page's model: rows, geometry, touches and the change table.
// It draws nothing (display/settaggi_disegno.h draws it) and reaches the
// owners outside the settings (sounds, command codes, windows, the NTRIP
// client, the repositioning, ...) only through AzioniSettaggi.
//
// Threads: the page is built and rebuilt by the computation thread and
// touched from the window thread (touch down) and the computation thread
// (held touch); its owner serialises those and hands the drawing thread
// whole copies (app/settaggi_wiring.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rettangoli.h"

namespace velkor {

class Impostazioni;
class Traduzioni;

struct CLineaSett {
    std::string Codice;
    std::string Descr;
    std::string ValoreStr;
    std::string TipoDato;       // "I" integer, "R" real, "L" list
    std::string TipoLinea = "S";
    std::string IncrStr, MinValStr, MaxValStr;
    std::vector<std::string> ListaVal;
    int UseConfirm = 0;         // 0 none, 1 apply or reset, 2 opens a window
    TRect RectDescr, RectMeno, RectPiu, RectVal, RectConfirm;
    int IndiceItem = -1;
    std::string UnitSymbol;
};

// What decides which rows show and what some of them show, read from the
// program when the page is built.
struct ContestoSettaggi {
    int VKModalita = 1;
    bool LavoroAperto = false;
    bool LavoroConContorno = false;   // the open job has a field contour
    bool DisabledTrackM3 = false;
    int PiantaPaliPassate = 0;        // VKPiantaPaliPassate
    bool Rtk = false;                 // the receiver model text holds "RTK"
    bool Doppia = false;              // ... "DOUBLE" (two antennas)
    // The trial-plot seeder runs with the recording interval at its
    // default: the RECORDTIMER row is its own then.
    bool TrialPlotIntervallo = false;
    int UseLimitPercArea = 0;
    bool ColorePassateDaDispositivo = false;  // AbilitaColorePassate
    bool Industria40 = false;         // an Industry 4.0 implement or tractor box runs
    bool Gps2Attivo = false;
    bool Gps3Attivo = false;
    bool RiposAbilitato = false;
    bool WebcamAbilitata = false;
    bool NtripAbilitato = false;
    bool TelemetriaAbilitata = false;
    std::vector<std::string> FormatiArea;  // area units offered
    int FormatoArea = 0;                   // position of the current one
    int Lingua = 1;
};

// The owners the page reaches. Any member may be empty (nothing happens).
struct AzioniSettaggi {
    std::function<void(int)> Suona;
    // Pushes a command code (141 language, 142 rebuild) to the computation
    // thread.
    std::function<void(int)> Codice;
    // The derived precisions after a change of their text.
    std::function<void()> PrecPtDistMin;
    std::function<void()> PrecDistAggancio;
    std::function<void()> PrecAngStacco;
    std::function<void(int posizione)> FormatoArea;
    std::function<void(bool)> Riposizionamento;
    std::function<void(bool)> Webcam;
    std::function<void(bool)> Ntrip;
    std::function<void(bool)> Telemetria;
    // Queues the window of a row ("RIPOSIZIONAMENTO", "MOUNTPOINT",
    // "INFOSUSERVER") for the window thread.
    std::function<void(std::string_view codice)> ApriFinestra;
};

class CSettaggi {
public:
    static constexpr int kHLinea = 80;

    std::vector<CLineaSett> Lista;
    TRect AreaTot, AreaInfo, AreaScrollBar;
    int FirstVisible = 0;
    int VisibleItems = 0;
    int HLinea = kHLinea;
    int OrigY = 0;
    int Space = 5;
    int MouseX = 0;
    int MouseY = 0;
    int Multiplier = 0;   // 0 a fresh touch, 1 or 10 the repeats of a held one
    std::string NewLan;
    bool ApriFinestra = false;
    bool Rtk = false;     // GPSSENSIBILITY writes MinDistPtRtk

    void AddLineGeneric(std::string codice, std::string descr, int useConfirm, const std::vector<std::string>& lista,
                        std::string unit, std::string maxStr, std::string minStr, std::string incrStr,
                        std::string tipoLinea, std::string tipoDato, std::string valore);
    void AddLineInteger(std::string codice, std::string descr, int useConfirm, int max, int min, int incr, int valore,
                        std::string unit);
    void AddLineReal(std::string codice, std::string descr, int useConfirm, double max, double min, double incr,
                     std::string valore, std::string unit);
    void AddLineBoolean(std::string codice, std::string descr, int useConfirm, bool valore);
    void AddLineList(std::string codice, std::string descr, int useConfirm, const std::vector<std::string>& lista,
                     std::string valore);

    // The page's areas in the drawing panel `pannello`, and every row's
    // boxes (page coordinates before scrolling).
    void CreaRettangoli(const TRect& pannello);

    // A touch at (x, y) with the current Multiplier.
    void Intercept(int x, int y, Impostazioni& st, const AzioniSettaggi& az);
    void ModificaValore(CLineaSett& riga, bool aumenta, const AzioniSettaggi& az);
    void ModificaVariabile(CLineaSett& riga, Impostazioni& st, const AzioniSettaggi& az);
    void SpecialFunction(CLineaSett& riga, Impostazioni& st, const AzioniSettaggi& az);

    const CLineaSett* Riga(std::string_view codice) const;
    CLineaSett* Riga(std::string_view codice);
};

// The rows of the page in their order, those whose condition fails left out.
void CreaRigheSettaggi(CSettaggi& page, const Impostazioni& st, const ContestoSettaggi& c);

// The language names offered (those not beginning with "-").
std::vector<std::string> LingueScelte();
// Languages that cannot be written in an ANSI code page: VELKOR.INI is
// kept as UTF-16 once one of them is chosen.
bool LinguaSoloUnicode(int lingua);
// The language number of a name, -1 when none.
int IndiceLingua(std::string_view nome);

// A text cut in two lines to fit `larghezza`, words moved from the end of
// the first line to the second; with no separator left, cut in the middle.
std::pair<std::string, std::string> TagliaParola(std::string_view testo, double larghezza,
                                                 const std::function<double(std::string_view)>& misura);

// The page's texts with their English defaults (the unit "VKImpostazioni"),
// with the answers and the repositioning window's texts it also owns.
void Trad_LoadVKImpostazioni(Traduzioni& t);

} // namespace velkor
