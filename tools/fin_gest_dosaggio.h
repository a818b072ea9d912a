// The dosing settings window of a sprayer box (F_SetGestDosaggio) and the
// flow-meter calibration dialog, as logic the Qt windows (tools/qt) only
// show. The nozzle controller window (fin_gest_ugelli.h) shares the port
// list, the page turning and the calibration.
//
// Every value edited here is a field of the current tool's section
// controller record, committed at once; the tool file is written by whoever
// opened the window. A change of port, address or speed restarts the
// controller link.
//
// Window thread only. The controller link changes ImpLitro and the
// calibration state from its own thread; both are read again at each
// refresh.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/pagine_dispositivo.h"
#include "tools/protocollo_sezioni.h"
#include "tools/scelta_porta.h"

namespace velkor {

class TAttrezzo;
class TDatiAttrezzo;
class TGestioneSezioniDev;
class Traduzioni;

// The texts of the dosing, calibration and nozzle windows.
void Trad_LoadGestDosaggio(Traduzioni& t);

// What the dosing and nozzle windows work with.
struct DipendenzeFinDosaggio {
    TAttrezzo* Attrezzo = nullptr;
    // The kind of box the link recognised at its last start.
    std::function<TipiSezioni()> Tipi;
    // The link's stop (DisattThread) and start (AttivaThread).
    std::function<void()> Ferma;
    std::function<void()> Avvia;
    // The window's colour while the link restarts: olive while it stops,
    // green while it starts, nullopt back to its own.
    std::function<void(std::optional<std::uint32_t>)> Colore;
    // The serial port rows ("<port>: <description>", every driver, the GNSS
    // ports left out, no empty row) for the tool's port; the index of its
    // row or -1. Empty: CreaListaSeriali on the machine's ports.
    std::function<int(std::vector<std::string>& righe, const std::string& porta)> ListaSeriali;
    // The link's calibration state (ForzTaratura), shared with its worker.
    std::function<void(int stato)> ImpostaTaratura;
    // Sections of the current implement as the link counts them.
    std::function<int()> SezioniTotali;
};

// A value editor's range and steps (the touch editor's arguments).
struct EditorDosaggio {
    double Min = 0, Max = 0;
    double Passi[3] = {0, 0, 0}; // small, medium, big; 0 hides the pair
    int Decimali = 0;
    bool Intero = true;
    bool Zero = false;
};

// The values the two windows edit with the value editor.
enum class CampoDosaggio {
    ImpLitro,
    NumeroUgelli,
    DistanzaUgelli,
    VolumeIdeale,
    ImpCalLitri,
    LivelloAcqua,
    TestUgello, // 1 to NumeroUgelli
};
EditorDosaggio EditorDi(CampoDosaggio c, const TGestioneSezioniDev& dev);
double ValoreDi(CampoDosaggio c, const TGestioneSezioniDev& dev);
// The value held within the editor's range (rounded, halves to even, for an
// integer field) stored in the record.
void ImpostaCampo(CampoDosaggio c, TGestioneSezioniDev& dev, double v);
// As the window shows it ("%.2f" spacing, "%.0f" volumes, integers).
std::string TestoDi(CampoDosaggio c, const TGestioneSezioniDev& dev);

// The port and address lists of a box and their fallbacks, shared by the
// dosing and nozzle windows: the device windows' chooser
// (tools/scelta_porta.h) on the box's fields; a cancelled speed chooser
// keeps the speed and still restarts the link.
class PorteDosaggio : public SceltaPortaIndirizzo {
public:
    explicit PorteDosaggio(const DipendenzeFinDosaggio& d);
    // Stop and/or start the link with the colour cue (AggThread).
    void AggThread(bool ferma, bool avvia) { Riavvia(ferma, avvia); }
};

// The section-line strip: columns of kLarghezzaColonna with kSpazioColonne
// between them, from kSpazioColonne right of the left arrow, a column shown
// only when it lies wholly between the arrows.
class StrisciaSezioni {
public:
    static constexpr int kLarghezzaColonna = 48;
    static constexpr int kSpazioColonne = 8;
    static constexpr int kPassoColonne = kLarghezzaColonna + kSpazioColonne;

    // `spazio`: pixels from the left arrow's right edge to the right arrow's
    // left edge.
    StrisciaSezioni(int sezioni, int spazio);
    int Sezioni() const { return sezioni_; }
    int SezPosition() const { return posizione_; }
    int SezMaxPosition() const { return massimo_; }
    bool FrecceVisibili() const { return massimo_ > 0; }
    void Sinistra();
    void Destra();
    // Section n (1-based): its left edge from the left arrow's right edge,
    // and whether it shows.
    int Left(int n) const;
    bool ColonnaVisibile(int n) const;

private:
    int sezioni_ = 0;
    int spazio_ = 0;
    int posizione_ = 0;
    int massimo_ = 0;
};

// The labels of the section-line page.
enum class LineaDosaggio { Generale, P, P1, P2, Sezione };

class TFinGestDosaggio {
public:
    enum Pagina { PaginaDosaggio = 0, PaginaLinee = 1, PaginaAuto = 2 };
    static constexpr int kPagine = 3;

    explicit TFinGestDosaggio(DipendenzeFinDosaggio d, int spazioStriscia = 8 * StrisciaSezioni::kPassoColonne +
                                                                              StrisciaSezioni::kSpazioColonne);
    TFinGestDosaggio(const TFinGestDosaggio&) = delete;
    TFinGestDosaggio& operator=(const TFinGestDosaggio&) = delete;

    // On show: first page, "Ombrivo - Sprayer - Sections", the port and
    // address lists (with their fallbacks), the section strip.
    void Mostra();
    const std::string& Titolo() const { return titolo_; }

    GiroPagine& Pagine() { return pagine_; }
    const GiroPagine& Pagine() const { return pagine_; }
    PorteDosaggio& Porte() { return porte_; }
    const PorteDosaggio& Porte() const { return porte_; }
    StrisciaSezioni& Striscia() { return striscia_; }
    const StrisciaSezioni& Striscia() const { return striscia_; }

    // "IP Address" for a LAN box, else "Port"; which list shows.
    std::string EtichettaPorta() const;
    bool PortaVisibile() const;
    bool IndirizzoVisibile() const;
    bool Sprayer1() const;
    bool Sprayer2() const;

    // The section-line page: the value behind a label (Sezione: section
    // n's), whether the label shows, and the editor's answer (0 to 99).
    std::int32_t Linea(LineaDosaggio l, int n = 0) const;
    bool LineaVisibile(LineaDosaggio l) const;
    void ImpostaLinea(LineaDosaggio l, int n, std::int32_t v);

    // The three automatic switches (0 general, 1 sections, 2 proportional).
    bool Auto(int k) const;
    void InvertiAuto(int k);

    void Imposta(CampoDosaggio c, double v);

    // The calibration: state 1 (the window then opens the dialog). The link
    // puts the state back to 0 itself when it ends one and tells the window,
    // which only refreshes: setting 0 again from the window could end a
    // calibration started in between.
    void IniziaTaratura();

    // The current configuration (read again at every refresh).
    std::shared_ptr<const TDatiAttrezzo> Corrente() const;

private:
    TipiSezioni tipi() const;

    DipendenzeFinDosaggio d_;
    GiroPagine pagine_{kPagine};
    PorteDosaggio porte_{d_};
    StrisciaSezioni striscia_{0, 0};
    int spazio_ = 0;
    std::string titolo_;
};

// The flow-meter calibration dialog: the operator pours ImpCalLitri litres
// while the link counts.
class TFinCalibrazioneFlussometro {
public:
    explicit TFinCalibrazioneFlussometro(DipendenzeFinDosaggio d);

    // "Calibration Flowmeter".
    std::string Titolo() const;
    // The upper text: ImpLitro at first, then what the link writes.
    const std::string& Testo() const { return testo_; }
    void TestoTaratura(std::string t) { testo_ = std::move(t); }
    // "<ImpCalLitri> Ltr.", and the number alone.
    std::string Volume() const;
    std::int32_t Litri() const;
    EditorDosaggio EditorVolume() const;
    // A new volume restarts the counting (state 4).
    void VolumeScelto(double v);
    void Conferma(); // state 2: the link stores what it counted
    void Annulla();  // state 3: the link abandons

private:
    DipendenzeFinDosaggio d_;
    std::string testo_;
};

} // namespace velkor
