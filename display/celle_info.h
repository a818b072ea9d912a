// The numbers of the moment: the large texts over the bottom-right corner of
// the map (ScriviInfo: speed, pass counter, accuracy, fix type, a precision
// warning) and the information column (DisegnaInfo: a stack of cells with an
// icon and one or two lines, the status letters of the GNSS channels and the
// device slots, and a few text lines at the bottom).
//
// The program gathers what they show into DatiInfo once per frame; the cell
// lists are plain functions of it. Four cells are touch buttons (3101 the
// GNSS page, 3102 the distance counter reset, 3104 the demo speed, 6121 the
// fruit picker's points per kilo), registered in ViewPorta.BtnsInfo.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bottoni.h"
#include "core/colori_vista.h"
#include "display/draw_surface.h"
#include "display/immagini.h"
#include "positioning/ricevitore.h"

namespace velkor {

// A tilt source (tractor or implement): per axis the reading in degrees and
// its state (1 valid, -1 invalid, 0 no reading).
struct InclinazioneInfo {
    bool Sorgente = false;
    double X = 0.0;
    double Y = 0.0;
    int StatoX = 0;
    int StatoY = 0;
};

// A second or third antenna.
struct AntennaInfo {
    bool Attiva = false;
    double RMSLat = 0.0;
    double RMSLon = 0.0;
    int NavValid = 0;
    bool IsFixed = false;
    bool Vivo = false;  // its channel's last valid message is less than 2 s old
    bool Preciso = false;
    double Dislivello = 0.0;
};

struct DatiInfo {
    int Pagina = 0;
    int VKModalita = 1;
    // Receiver.
    RicevitoreCorrente Ricevitore;
    bool Vivo = true;  // the main channel spoke less than 2 s ago
    double Speed = 0.0;
    int SatUsati = 0;
    int SatVisibili = 0;
    double RMSLat = 0.0;
    double RMSLon = 0.0;
    int NavValid = 0;
    bool IsFixed = false;
    double ContaKM = 0.0;
    std::string TipoDbl = "None";  // TipoDbl2Str
    AntennaInfo Doppio;
    AntennaInfo Triplo;
    // Job.
    bool Lavoro = false;
    int Modalita = 0;
    int SubModalita = 0;
    int Fase = 0;
    int FileFatte = 0;
    int NumeroFile = 0;
    int NumeroContorni = 0;
    bool FreeSenzaCont = false;
    double DistFatta = 0.0;
    double Perimetro = 0.0;
    double Area = 0.0;      // m²
    double AreaFatta = 0.0; // m²
    double LargMax = 0.0;
    std::string TipoMat;
    int PaliFatti = 0;
    double OffSetDist = 0.0;
    double OffSetLarg = 0.0;
    // Area unit: symbol and size in hectares.
    std::string Simbolo = "ha";
    double FattMolt = 1.0;
    // Devices and switches (false, empty or nullopt while their owners are
    // not there).
    bool CaterpillarAttivo = false;
    bool ControlloSemiAttivo = false;
    bool MappeResaAttivo = false;
    bool Industria40Automatico = false;
    bool ModDosaggio = false;
    // The plot seeder's line (served cells, pass and plot) while it runs.
    std::string TestoPandrel;
    bool RaccogliFruttaAttivo = false;
    // The fruit picker's cart while it runs: bin phase (0 empty, 1 loaded,
    // 2 lowering, 3 lifting), tare, gross and net load, net kilograms, and
    // the current implement's points per kilogram.
    struct CarrelloInfo {
        int Fase = 0;
        std::int32_t Tara = 0, Lordo = 0, Netto = 0;
        double Kili = 0.0;
        double PuntiSuKili = 0.0;
    };
    CarrelloInfo Carrello;
    std::optional<double> LitriFlussometro; // the Industry 4.0 flow meter's litres
    bool DemoAttiva = false;
    int VelocitaDemo = 1;
    bool BarraDomandaVisibile = false;
    InclinazioneInfo Trattore;
    InclinazioneInfo Attrezzo;
    bool PosizioneAttrezzo = false; // the receiver sits on the implement
    bool PosizioneTrattore = false;
    bool VelocitaSuBarraLaterale = false;
    // Status letters: the GNSS channels, the tractor's two and the
    // implement's four device slots (0 none, 1 there but not running, 2
    // running).
    std::array<int, 3> StatoCanali{};
    std::array<int, 2> SlotTrattore{};
    std::array<int, 4> SlotAttrezzo{};
    bool CanaliEsistono = true;
    bool ViewInfoMode = false;
    std::vector<std::string> RighePorte; // view-info mode: one line per open shared port
    bool InvioGPS = false;               // commands wait on a GNSS channel
    std::string Annotazione;
};

// One cell of the column.
struct CellaInfo {
    int Icona = -1;
    std::uint8_t Stato = kBtnDisabilitato;
    std::int32_t Codice = 0;
    std::string Testo1;
    std::string Testo2;
    std::uint32_t Colore = 0xFFFFFF;

    bool operator==(const CellaInfo&) const = default;
};

// An area in square metres in the unit: "%13.<D>f" trimmed, a blank, the
// symbol (D from the unit's size).
std::string TestoArea(double m2, double FattMolt, const std::string& Simbolo);

// The cells of the column in order, without the empty ones, with the
// silence rule applied.
std::vector<CellaInfo> CelleInfo(const DatiInfo& d);

// One text over the map.
struct ScrittaMappa {
    int Riga = 0;
    int Dimensione = 1;
    std::uint32_t Colore = 0;
    std::string Testo;

    bool operator==(const ScrittaMappa&) const = default;
};
struct ScritteMappa {
    bool Salta = false;
    bool VelocitaSuBarraLaterale = false;
    std::vector<ScrittaMappa> Righe;
};
ScritteMappa ScritteInfo(const DatiInfo& d, const ColoriVista& c);

// The status letters: (offset from the panel's left, letter, colour).
struct LetteraStato {
    int Offset = 0;
    char Lettera = '_';
    std::uint32_t Colore = 0;

    bool operator==(const LetteraStato&) const = default;
};
std::vector<LetteraStato> LettereStato(const DatiInfo& d, const ColoriVista& c);
// The text lines at the bottom of the column (empty ones keep their place).
std::vector<std::string> RigheInfo(const DatiInfo& d);

// Draws the texts over the map; returns VelocitaSuBarraLaterale.
bool ScriviInfo(DrawSurface& s, const DatiInfo& d);
// Draws the column and registers its touch cells in `set` (BtnsInfo).
void DisegnaInfo(DrawSurface& s, TButtons& set, const TImmagini* img, const DatiInfo& d);

} // namespace velkor
