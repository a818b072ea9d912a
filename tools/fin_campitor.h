// The tool settings window (F_SetCampitor), as logic the Qt window
// (tools/qt) only shows: the list of tool configurations (choose, add,
// delete, switch), the eight pages and their turning, the receiver model,
// ports and output rate of the three receivers, the tractor and implement
// names with their device slots, the antenna geometry and the alignment
// frame.
//
// Every choice is committed at once into the current configuration (an
// edited copy swapped into the list, TAttrezzo::ModificaCorrente); a choice
// that changes what the hardware uses restarts it before the handler
// returns: the GNSS channels (AggAntennaGPS) or the device threads
// (AggThreads, all stopped before any starts). OK copies the configuration
// into the open job and writes DRAVINE.INF.
//
// Window thread only; the restarts it asks for may run on a worker the
// window waits for (never the computation thread).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/device_names.h"

namespace velkor {

class TAttrezzo;
class TDatiAttrezzo;
class Traduzioni;

// The window's texts (unit "VKCampitor").
void Trad_LoadFinCampitor(Traduzioni& t);

// What the pages read of the receivers and the machine at a refresh.
struct StatoCampitor {
    bool PrecisaDir = false;          // a dual-antenna model (CurrentGPSUsePreciseDir)
    bool DoppioAttivo = false;        // DoppioGPS.Attivo
    bool DoppioPreciso = false;       // DoppioGPS.Preciso
    bool TriploAttivo = false;        // TriploGPS.Attivo
    bool EscavatoreAbilitato = false; // TEscavatoreMcn.Abilitato
    bool PiantaAbilitata = false;     // the excavator's plant function
    bool PosizioneAttrezzo = false;   // the receiver is taken to be on the implement
};

// The live receiver values the calculate images use.
struct LettureCampitor {
    double InclinNov = 0.0; // pitch of the first family's dual-antenna output
    bool AttivoNov = false;
    double InclinU = 0.0;   // of the second family's
    bool AttivoU = false;
    double Baseline = 0.0;  // plane distance main to second antenna of the fix
    double DislIniz = 0.0;  // height difference of the dual-antenna baseline
    double InclIniz = 0.0;  // inclination of the main-to-third baseline (gon)
};

struct DipendenzeFinCampitor {
    TAttrezzo* Attrezzo = nullptr;
    // DRAVINE.INF, GPSTYPE.INF, MACHINE.INF and TOOLS.INF.
    std::filesystem::path DirDrv;
    // Edition letter, working mode and the pile-row passes switch.
    std::function<ContestoEdizione()> Edizione;
    // Settings and start-up switches.
    bool FileGPSType = false;
    bool SimulScheda = false;
    bool NoForcePorts = false;
    bool AbilitaGPSPos = false;
    bool SimSecondAnt = false;
    bool SimTerzAnt = false;
    std::function<StatoCampitor()> Stato;
    std::function<LettureCampitor()> Letture;
    // A second / third receiver is in use (DoppioGPSAttivo, TriploGPSAttivo).
    std::function<bool()> DoppioGPSAttivo;
    std::function<bool()> TriploGPSAttivo;
    // The machine's serial ports, "<port>: - <label>" (CreaListaSeriali
    // without the empty entry).
    std::function<std::vector<std::string>()> ListaSeriali;
    // The tractor names (MACHINE.INF) and implement types (TOOLS.INF) of the
    // pick lists, without their leading empty entry.
    std::function<std::vector<std::string>()> Macchine;
    std::function<std::vector<std::string>()> Attrezzature;
    // Closes and reopens GNSS channel 1..3, or all three for 0.
    std::function<void(int canale)> AggAntennaGPS;
    // Stops the device threads (ferma) and starts them (avvia), in the
    // fixed order.
    std::function<void(bool ferma, bool avvia)> RiavviaDispositivi;
    // The excavator derives its machine kind from the configuration.
    std::function<void()> AbilitazioneEscavatore;
    // [GENERAL] LastTool (0-based).
    std::function<void(int)> ScriviLastTool;
    // OK: copies the configuration into the open job and saves the job;
    // nothing without a job.
    std::function<void(const TDatiAttrezzo&)> CopiaNelLavoro;
    // The section controller doses; it runs with nozzle control.
    std::function<bool()> ModDosaggio;
    std::function<bool()> ModUgelli;
};

// The pages, in page order.
enum class PaginaCampitor {
    Trattore,
    Attrezzo,
    GPSPorta,
    GPSMasterSlave,
    GPSSettaggioMaster1,
    GPSSettaggioMaster2,
    EscavatoreSettaggio,
    GPSMaster1Master3,
};
inline constexpr int kPagineCampitor = 8;

// The delete question: text, height and alignment of the question window.
struct DomandaElimina {
    std::string Testo; // lines joined with CR LF
    int Righe = 1;
    int Altezza = 132; // Righe x 48 + 84
    bool Centrato = true;
};

// A settings window the slot's device opens.
enum class FinestraDispositivo {
    Industria40Trattore,
    GuidaAuto,
    PiantaPali,
    Dispositivi1, // each running manager of the group opens its own
    Dispositivi2,
    DispositiviPP,
    Industria40Attrezzo,
    Inclinometro,
    GestDosaggio,
    GestUgelli,
    GestSezioni,
};

// The value rows of every page (value editor ranges as the pages give them).
enum class CampoCampitor {
    GPSDistAsseSterzo,
    GPSDistPtLavoro,
    GPSAlignAdjAzim,
    GPSAlignAdjSlope,
    GPSAltezzaAnt,
    GPSDistLaterale,
    GPSDistAvanti,
    GPS2AltezzaAnt,
    GPS2DistLaterale,
    GPS2DistAvanti,
    GPS2DislOffset,
    AltezzaPunta,
    LunghezzaPunta,
    DistPunta1,
    DistPunta2,
    DistPianta1,
    DistPianta2,
    GPS3AlignAdjAzim,
    GPS3AlignAdjSlope,
};
struct EditorCampo {
    double Min = 0, Max = 0;
    double Passi[3] = {0, 0, 0};
    int Decimali = 2;
    bool Zero = true;
    bool Segno = false;
    bool Gradi = false; // stored in gon, edited in degrees
};
EditorCampo EditorDi(CampoCampitor c);

// The alignment frame's buttons: where they stand (left edges) for a frame
// and image width; an empty code hides its button.
struct DisposizioneCornice {
    bool OkVisibile = false;
    bool CancelVisibile = false;
    int OkLeft = 0;
    int CancelLeft = 0;
};
DisposizioneCornice DisponiCornice(int larghezzaCornice, int larghezzaImmagine, const std::string& codiceOk,
                                   const std::string& codiceCancel);

// Gon (stored) and degrees (shown and typed).
inline double GradiDaGon(double gon) { return gon * 0.9; }
inline double GonDaGradi(double gradi) { return gradi / 0.9; }
// The quarter-turn step of a heading alignment (gon): 0, 100, 200, -100, 0.
double QuartoDiGiro(double valore);
// The main antenna's offsets from a measured baseline of length `d` at the
// heading alignment `azimGon`: lateral sin(a)·d/2, forward cos(a)·d/2.
struct OffsetAntenna {
    double Laterale = 0;
    double Avanti = 0;
};
OffsetAntenna OffsetDaBaseline(double azimGon, double d);

// "6.00 m. (4)"; one section: "6.00 m.".
std::string TestoSezioni(double LargMax, std::int32_t Sections);

// The port and the label of a port entry "<port>: - <label>".
std::string PortaDaVoce(const std::string& voce);
std::string EtichettaDaVoce(const std::string& voce);
// 2 for "BLUETOOTH (BLE)", 1 for "BLUETOOTH (BTH)", else 0.
std::int32_t TipoBluetooth(const std::string& etichetta);

// The receiver-1 rule over a port list: the row to use when the stored
// port's row `N` (-1 when absent) is missing or not GNSS-labelled: the first
// GNSS-labelled row (unless noForce), else for a missing port the second
// row when the first is COM1, else the first. `N` itself when it stands.
int RegolaPortaRicevitore1(const std::vector<std::string>& lista, int N, bool noForce);
// The row of a port in a list (port part, case aside), or -1.
int IndicePorta(const std::vector<std::string>& lista, const std::string& porta);

// The slot colours (0x00BBGGRR).
inline constexpr std::int32_t kColoreInfoBk = 0xE1FFFF;

class TFinCampitor {
public:
    static constexpr int kAltezzaImmagine = 80;
    static const std::array<std::int32_t, 5> kFrequenze;

    explicit TFinCampitor(DipendenzeFinCampitor d);

    // On show: page 1, the choice lists (a stored value no longer offered
    // is replaced and restarts what it affects).
    void Mostra();
    void CaricaTutto();

    // ---- pages
    bool PaginaVisibile(PaginaCampitor p) const;
    PaginaCampitor PaginaAttiva() const { return attiva_; }
    // -1 previous, +1 next visible page, wrapping round.
    void GiraPagina(int verso);
    std::string TestoNumeroPagina() const; // "k / n"
    std::string TitoloPagina(PaginaCampitor p) const;

    // ---- configurations
    std::string TestoContatore() const; // "i / n"
    bool ContatoreAbilitato() const;
    int IndiceCorrente() const;
    std::vector<std::string> VociConfigurazioni() const;
    // The chooser's answer: switches when it differs from the current one.
    void ConfigurazioneScelta(int indice);
    // After the operator said yes: a copy of the current one becomes current.
    void Aggiungi();
    // nullopt while a single configuration exists.
    std::optional<DomandaElimina> DomandaEliminazione() const;
    // After the operator said yes.
    void Elimina();
    // The switch: save, stop, current := indice, LastTool, channels, start.
    void RicaricaSettaggi(int indice);
    // OK: the configuration into the job when the window changed it (the
    // job keeps its tool when nothing was touched), DRAVINE.INF written.
    bool Conferma();

    // ---- receivers (page 3)
    const std::vector<std::string>& Modelli() const { return modelli_; }
    int ModelloScelto() const { return modello_; }
    void ModelloCambiato(int riga);
    const std::vector<std::string>& Porte(int ricevitore) const { return porte_.at(ricevitore - 1); }
    int PortaScelta(int ricevitore) const { return portaScelta_.at(ricevitore - 1); }
    void PortaCambiata(int ricevitore, int riga);
    int FrequenzaScelta() const { return frequenza_; }
    void FrequenzaCambiata(int riga);
    void PosizioneGPSClick();
    bool Porta2Visibile() const;
    bool Porta3Visibile() const;

    // ---- tractor and implement (pages 1 and 2)
    const std::vector<std::string>& NomiMacchine() const { return lstToolName_; }
    const std::vector<std::string>& TipiAttrezzo() const { return lstToolType_; }
    const std::vector<std::string>& ListaSlot(bool trattore, int slot) const;
    // The chooser's answer (nullopt: cancelled; the threads restart anyway).
    void MacchinaScelta(const std::optional<std::string>& nome);
    void AttrezzaturaScelta(const std::optional<std::string>& nome);
    // Box 1 or 2 of a page; the slot it shows, or -1.
    int SlotDelBox(bool trattore, int box) const;
    void DispositivoScelto(bool trattore, int box, const std::optional<std::string>& nome);
    // The chooser entries "name$colour".
    std::vector<std::string> VociSlot(bool trattore, int box) const;
    void Scorri(bool trattore, int verso);
    int PosDeviceTool() const { return posDeviceTool_; }
    static std::int32_t ColoreMacchina(const std::string& nome, const ContestoEdizione& ctx);
    std::int32_t ColoreAttrezzatura(const std::string& nome) const;
    std::int32_t ColoreSlot(bool trattore, const std::string& nome) const
    {
        return trattore ? ColoreMacchina(nome, edizione()) : ColoreAttrezzatura(nome);
    }
    // The settings windows the slot's device opens, in order.
    std::vector<FinestraDispositivo> FinestreDelBox(bool trattore, int box) const;
    bool RigaDistanzaLavoroVisibile() const;
    bool RigaSezioniVisibile() const;
    // The device threads were changed from outside (AggiornamentoDispositivi).
    void AggiornamentoDispositivi();

    // ---- geometry (pages 4 to 8)
    double Valore(CampoCampitor c) const; // as shown (degrees for angles)
    void ImpostaValore(CampoCampitor c, double mostrato);
    void QuartoDiGiroAzim(bool terzaAntenna);
    void InvertiCorrezione(bool terzaAntenna);
    // Calculate images, from the live values (Letture).
    void CalcolaDaLetture(CampoCampitor c);
    void CalcolaSlope(double inclinNov, bool attivoNov, double inclinU, bool attivoU);
    void CalcolaOffsetLaterale(double distanzaBaseline);
    void CalcolaDislivello(double dislIniz);
    void CalcolaAnt3Azim();
    void CalcolaAnt3Slope(double inclIniz);

    // ---- alignment frame
    // The codes the frame shows; the buttons post them.
    void MostraCornice(const std::string& testo, const std::string& ok, const std::string& cancel);
    bool CorniceVisibile() const { return corniceVisibile_; }
    const std::string& TestoCornice() const { return corniceTesto_; }
    const std::string& CodiceOk() const { return codiceOk_; }
    const std::string& CodiceCancel() const { return codiceCancel_; }
    // The code to post, or empty: the frame hides, the code is cleared.
    std::string CorniceOk();
    std::string CorniceCancel();

    std::shared_ptr<const TDatiAttrezzo> Corrente() const;
    const StatoCampitor& UltimoStato() const { return stato_; }
    // Re-reads the receivers' state and keeps the active page visible.
    void Aggiorna();

private:
    void modifica(const std::function<void(TDatiAttrezzo&)>& f);
    void aggAntenna(int canale);
    void aggThreads(bool ferma, bool avvia);
    void aggMachOrTool();
    ContestoEdizione edizione() const;
    void caricaAntenneGPS();
    void caricaPorteGPS();
    void caricaFrequenzeGPS();
    void caricaMacchine();
    void caricaAttrezzature();
    void caricaDispositivi();
    void salvaPorte(const std::array<std::string, 3>& porte);

    DipendenzeFinCampitor d_;
    StatoCampitor stato_;
    PaginaCampitor attiva_ = PaginaCampitor::Trattore;
    std::vector<std::string> modelli_;
    int modello_ = -1;
    std::array<std::vector<std::string>, 3> porte_;
    std::array<int, 3> portaScelta_{-1, -1, -1};
    int frequenza_ = -1;
    std::vector<std::string> lstToolName_;
    std::vector<std::string> lstToolType_;
    std::array<std::vector<std::string>, 2> lstDeviceTractor_;
    std::array<std::vector<std::string>, 4> lstDeviceTool_;
    int posDeviceTool_ = 0;
    // The current configuration as the window found it.
    std::shared_ptr<const TDatiAttrezzo> allApertura_;
    int indiceApertura_ = -1;
    bool corniceVisibile_ = false;
    std::string corniceTesto_;
    std::string codiceOk_;
    std::string codiceCancel_;
};

} // namespace velkor
