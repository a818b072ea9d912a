// The nozzle controller window (F_SetGestUgelli) and the nozzle description
// editor (F_SettaggiUgelli), as logic the Qt windows (tools/qt) only show.
//
// The nozzle window has five pages: port and volumes; the nozzle type and
// the tip at each position of a body (from the nozzle table); the test of
// one body, which the controller link opens while that page is shown; the
// lock page; and the machine page (pulses per litre, bodies, spacing, tips
// per body), shown only once the machine-area password is given, for this
// showing of the window. The password and the change code are checked
// against their stored hashes through the program's gates; the text typed is
// never kept beyond the check nor written anywhere.
//
// The description editor edits the pressure and flow points of every
// description of one type and writes NOZZLES.INF on Save.
//
// Window thread only, except VerificaPassword/VerificaCodice, which only
// read and may run on a worker (a hash check takes a noticeable time).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dev_gestione_sezioni.h"
#include "core/machine_password.h"
#include "tools/fin_gest_dosaggio.h"
#include "tools/ugelli.h"

namespace velkor {

class TFinGestUgelli {
public:
    enum Pagina { PaginaPorta = 0, PaginaConfigurazione, PaginaTest, PaginaBlocco, PaginaMacchina };
    static constexpr int kPagine = 5;
    static constexpr int kPunte = TGestioneSezioniDev::kNumUgelliDescr;

    // `ugelli`: the nozzle table (null: the program's). `gatePwd`/`gateCodice`
    // null: the program's gates.
    TFinGestUgelli(DipendenzeFinDosaggio d, const TTabellaUgelli* ugelli = nullptr, BackoffGate* gatePwd = nullptr,
                   BackoffGate* gateCodice = nullptr);
    TFinGestUgelli(const TFinGestUgelli&) = delete;
    TFinGestUgelli& operator=(const TFinGestUgelli&) = delete;

    // On show: first page, the machine page hidden, the port list (with its
    // fallback), the type and description checks, the lock page reset.
    void Mostra();

    GiroPagine& Pagine() { return pagine_; }
    const GiroPagine& Pagine() const { return pagine_; }
    PorteDosaggio& Porte() { return porte_; }
    // The caption of a page ("Ombrivo - Sprayer - Nozzle", ...).
    std::string Titolo(int pagina) const;

    std::shared_ptr<const TDatiAttrezzo> Corrente() const;
    void Imposta(CampoDosaggio c, double v);

    // Tips per body: 1, 2 or 4 after TipoNodo.
    int PuntePerNodo() const;
    // The list of TipoNodo.
    static std::vector<std::string> TipiNodo() { return {"SINGLE", "TWIN", "QUAD"}; }
    void TipoNodoScelto(int posizione);

    // The nozzle type: the names of the table, the choice (then the
    // description check); the type's position in the table or -1.
    std::vector<std::string> NomiTipi() const;
    void TipoScelto(const std::string& tipo);
    int PosizioneTipo() const;

    // Description label k (1..4): what it shows when the type and the
    // description are in the table (nullopt: the label is left as it is),
    // and whether it shows at all.
    std::optional<RUgelloDescr> Descrizione(int k) const;
    bool PuntaVisibile(int k) const { return k >= 1 && k <= PuntePerNodo(); }
    // The chooser of label k: one row per description of the type,
    // "Nome1\nNome2$colour$white", and the row it starts from; empty when
    // the type is not in the table.
    std::vector<std::string> VociDescrizione() const;
    std::string DescrizioneInScelta(int k) const;
    // The chooser's answer (line break back to ";").
    void DescrizioneScelta(int k, const std::string& scelta);

    // The test page: state k (1..4) "ON"/"OFF", toggled by a touch.
    std::string StatoTest(int k) const;
    void InvertiTest(int k);
    // The link opens the test body while this is true.
    bool PaginaTestAttiva() const { return pagine_.Attiva() == PaginaTest; }

    // The lock. The checks (any thread) compare the typed text with the
    // stored hash; the answers (window thread) change the pages.
    EsitoVerifica VerificaPassword(const std::string& digitato) const;
    EsitoVerifica VerificaCodice(const std::string& digitato) const;
    void EsitoPassword(EsitoVerifica e);
    void EsitoCodice(EsitoVerifica e);
    // The confirm key: a non-empty new password is stored (hashed); the
    // lock page is reset either way. False when it could not be stored.
    bool ConfermaNuovaPassword(const std::string& nuova);
    void ResetBlocco();
    bool Sbloccato() const { return sbloccato_; }
    bool CambioConsentito() const { return cambioConsentito_; }

    // As the dosing window's.
    void IniziaTaratura();

private:
    const TTabellaUgelli& ugelli() const;
    void controllaDescrizioni();

    DipendenzeFinDosaggio d_;
    const TTabellaUgelli* ugelli_;
    BackoffGate* gatePwd_;
    BackoffGate* gateCodice_;
    GiroPagine pagine_{kPagine};
    PorteDosaggio porte_{d_};
    bool sbloccato_ = false;
    bool cambioConsentito_ = false;
};

// ---- the description editor

// Where each description's panel goes: at most 2 rows, filled column by
// column; four columns to a window width, further ones on the next widths.
struct CellaUgello {
    int Descrizione = 0; // 1-based
    int Riga = 0;
    int Colonna = 0;
};
struct GrigliaUgelli {
    int Righe = 0;
    int Colonne = 0;
    int Larghezze = 1; // window widths the strip spans (the keys show beyond 1)
    std::vector<CellaUgello> Celle;
};
GrigliaUgelli CalcolaGrigliaUgelli(int descrizioni);

class TFinSettaggiUgelli {
public:
    static constexpr int kColonnePerLarghezza = 4;

    // The type at position `tipo` (0-based) of the table; the table is
    // written into `dirDrv`/NOZZLES.INF on Save.
    TFinSettaggiUgelli(TTabellaUgelli& tabella, int tipo, std::filesystem::path dirDrv);

    bool Valido() const { return tipo_ >= 0; }
    const RUgelloTipo& Tipo() const { return copia_; }
    const GrigliaUgelli& Griglia() const { return griglia_; }

    // The fields (d description, p point, both 1-based): "%.1f" bar, "%.2f"
    // l/min; and the operator's text.
    std::string TestoBar(int d, int p) const;
    std::string TestoLMin(int d, int p) const;
    void ImpostaBar(int d, int p, const std::string& testo);
    void ImpostaLMin(int d, int p, const std::string& testo);

    // Save: every field read as a number (0 when it is not one, a comma as
    // decimal separator included) into the table, the table written. False,
    // with the reason, when the file could not be written: the table in
    // memory keeps the edit, the file keeps its old content.
    bool Salva(std::string* errore = nullptr);

    // The strip shift of the back and forward keys (in window widths).
    int Spostamento() const { return spostamento_; }
    bool IndietroVisibile() const { return spostamento_ > 0; }
    bool AvantiVisibile() const { return spostamento_ + 1 < griglia_.Larghezze; }
    void Indietro();
    void Avanti();

private:
    const std::array<std::string, 2>* punto(int d, int p) const;

    TTabellaUgelli& tabella_;
    int tipo_ = -1;
    std::filesystem::path dirDrv_;
    RUgelloTipo copia_;
    GrigliaUgelli griglia_;
    // The texts of the fields, [description][point] = {bar, l/min}.
    std::vector<std::vector<std::array<std::string, 2>>> testi_;
    int spostamento_ = 0;
};

} // namespace velkor
