// The planter's settings windows without their widgets:
//  - TFinPiantaPali: the planter settings window (its boards' ports or LAN
//    addresses, commands and speeds, the bubble board, the force, piston,
//    hammer and height values), every change committed to the current tool
//    at once, the controller restarted after a connection change;
//  - TFinPiantaPaliFinestra: one hydraulic function's limits and
//    inversions, and the output test while the window is open;
//  - TFinPiantaPaliFinLimiti: the force limits of one function and board
//    type;
//  - TFinPiantaPaliFinInclTrac: the machine-inclination speed;
//  - TFinPiantaPaliDevice: the indicator boards' port, speed, bubble and
//    plumb-bar angle range.
// The first and the last commit every change through one ModificaCorrente
// (a calibration page opened from them commits its own changes the same
// way, so nothing is lost); the three small ones keep their values until
// Save and then commit once.
//
// Window thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "piledriver/pianta_pali.h"
#include "positioning/fin_inclinometro.h"
#include "positioning/letture_calibrazione.h"
#include "positioning/liste_porte.h"

namespace velkor {

class TAttrezzo;
class Traduzioni;

// The windows' texts with their English defaults.
void Trad_LoadPiantaPali(Traduzioni& t);
// The text of a code, its English default when nobody registered it.
std::string TestoPiantaPali(std::string_view codice);

// What the windows ask of the controller; the program's is the planter's
// manager (ControlloreFinestreDi), tests give their own.
class ControlloreFinestrePali {
public:
    virtual ~ControlloreFinestrePali() = default;
    // Its flags, channel map and live outputs.
    virtual StatoControllorePali Stato() const = 0;
    virtual void DisattThread() = 0;
    virtual void AttivaThread() = 0;
    virtual bool Automatico(GruppoAuto g) const = 0;
    virtual void ImpostaAutomatico(GruppoAuto g, bool on) = 0;
    virtual void ImpostaFaseTest(bool on) = 0;
    virtual void AssegnaTest(const std::string& uscita) = 0;
    virtual void RilasciaTest() = 0;
    virtual LettureAssi LettureBolla(bool trattore, bool gradi) const = 0;
};
std::unique_ptr<ControlloreFinestrePali> ControlloreFinestreDi(TPiantaPali& controllore);

// A value editor's settings (the integer editor unless Decimali > 0).
struct EditorPali {
    double Valore = 0, Min = 0, Max = 0, Small = 1, Medium = 10, Big = 100;
    int Decimali = 0;
    bool Zero = false;
};

// ---- the planter settings window

class TFinPiantaPali {
public:
    enum class Pagina { Base, Bolla, Centramento, Inclinometro, Pistone, Martello, Altezza };
    static constexpr int kPagine = 7;
    enum class Valore {
        Attesa, MinPos, MaxPos, Min2Pos, Max2Pos, MinIncl, MaxIncl, Min2Incl, Max2Incl,
        PisGo, PisRt, VelocitaMrtl, AltDn, AltUp, AltNo,
    };
    enum class Interruttore {
        SchedaProporzionale, SpegniPiomboVelocitaMrtl, SpegniPiomboBollaMrtl, SpegniPiomboPaloMrtl,
        BloccaDiscesaMrtl, AbilitaRisalitaMrtl,
    };
    // What page 1 and the function pages show.
    struct Visibilita {
        bool Porta1 = false, Indirizzo1 = false, Scheda2 = false, Porta2 = false, Indirizzo2 = false;
        bool Cmd1 = false, Cmd2 = false, Attesa = false, Proporzionale = false;
        bool BollaTrattore = false, InclTrac = false;
        bool ForzaPos = false, MinMaxPos = false, MinMax2Pos = false;
        bool ForzaIncl = false, MinMaxIncl = false, MinMax2Incl = false;
    };

    TFinPiantaPali(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, SorgentePorte porte,
                   std::function<void(ColoreRiavvio)> colore = {});

    // Showing: the port, address, command and bubble lists (a port, address
    // or command that cannot stand is replaced and the controller
    // restarted), then the refresh.
    void Mostra();
    // Reads the record and the controller's flags again.
    void Aggiorna();

    const TPiantaPaliDev& Record() const { return dev_; }
    const ConfigurazionePali& Cfg() const { return stato_.Cfg; }
    int TipoScheda() const { return tipoScheda_; }
    int AlterScheda() const { return alterScheda_; }
    std::string Titolo() const;

    bool PaginaVisibile(Pagina p) const;
    Pagina PaginaAttiva() const { return attiva_; }
    // The arrows: the next visible page either way, round; the commands'
    // restart when they were changed.
    void GiraPagina(bool avanti);
    // "2 / 4".
    std::string ContatorePagine() const;
    Visibilita Visibile() const;

    // Board ports (serial) and LAN addresses.
    const std::vector<std::string>& Porte1() const { return porte1_; }
    const std::vector<std::string>& Porte2() const { return porte2_; }
    int IndicePorta1() const { return indPorta1_; }
    int IndicePorta2() const { return indPorta2_; }
    void ScegliPorte(int indice1, int indice2);
    const std::vector<std::string>& Indirizzi1() const { return indirizzi1_; }
    const std::vector<std::string>& Indirizzi2() const { return indirizzi2_; }
    int IndiceIndirizzo1() const { return indIndirizzo1_; }
    int IndiceIndirizzo2() const { return indIndirizzo2_; }
    void ScegliIndirizzi(int indice1, int indice2);

    // Speeds of board 1 or 2; a choice or a cancel (nullopt) restarts.
    std::vector<std::string> ListaBaud() const;
    std::string Baud(int scheda) const;
    void ImpostaBaud(int scheda, const std::optional<std::string>& scelta);

    // The command edits (two characters at most): written at once, the
    // restart waits for a page turn or OK. Edit 2 shows Cmd2 afterwards.
    void CambiaCmd(const std::string& cmd1, const std::string& cmd2);
    void SalvaCmd();
    int CmdModificato() const { return cmdModificato_; }

    // The bubble board's address list: "", board 1's, board 2's.
    const std::vector<std::string>& ListaBolla() const { return bolla_; }
    int IndiceBolla() const;
    void ScegliBolla(int indice);

    void Commuta(Interruttore i);
    bool Acceso(Interruttore i) const;
    EditorPali Editor(Valore v) const;
    void ImpostaValore(Valore v, double valore);
    // The value shown as text ("500", "0.5").
    std::string TestoValore(Valore v) const;
    void ImpostaImpulso(int voce);
    void ImpostaPrecisione(int voce);
    std::vector<std::string> VociImpulso() const;
    std::vector<std::string> VociPrecisione() const;

    // The bubble calibration page of the implement (31) or the machine (32).
    PaginaLivello PaginaBolla(bool trattore) const;
    // The caption of a text control of the window.
    std::string Testo(std::string_view controllo) const;

    void OK() { SalvaCmd(); }
    // Stop and start of the controller, with the colours.
    void AggThread(bool disatt, bool attiva);

private:
    void modifica(const std::function<void(TPiantaPaliDev&)>& f);
    void caricaPorte();
    void caricaIndirizzi();
    void caricaCmd();
    void caricaBolla();
    std::int32_t* campoIntero(TPiantaPaliDev& d, Valore v) const;

    TAttrezzo& attrezzo_;
    ControlloreFinestrePali& ctl_;
    SorgentePorte sorgente_;
    std::function<void(ColoreRiavvio)> colore_;
    TPiantaPaliDev dev_;
    StatoControllorePali stato_;
    int tipoScheda_ = 0, alterScheda_ = 0;
    Pagina attiva_ = Pagina::Base;
    int cmdModificato_ = 0;
    std::vector<std::string> porte1_, porte2_, indirizzi1_, indirizzi2_, bolla_;
    int indPorta1_ = -1, indPorta2_ = -1, indIndirizzo1_ = -1, indIndirizzo2_ = -1;
};

// ---- one function's limits and the output test

class TFinPiantaPaliFinestra {
public:
    // Tipo: 1 centring, 2 plumb, 3 piston, 4 hammer, 5 height.
    TFinPiantaPaliFinestra(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, int Tipo);
    // Leaving the test mode when the window goes, however it goes.
    ~TFinPiantaPaliFinestra();
    TFinPiantaPaliFinestra(const TFinPiantaPaliFinestra&) = delete;
    TFinPiantaPaliFinestra& operator=(const TFinPiantaPaliFinestra&) = delete;

    bool Valido() const { return tipo_ >= 1 && tipo_ <= 5; }
    // The automatics off and the test mode on; Esci puts them back.
    void Entra();
    void Esci();

    std::string Caption(int frame) const; // 1, 2 limits; 3, 4 inversions
    bool FrameVisibile(int frame) const { return !Caption(frame).empty(); }
    double Limite(int n) const { return n == 1 ? limite1_ : limite2_; }
    bool Inverti(int n) const { return n == 1 ? inverti1_ : inverti2_; }
    // Steps of 0.1, 1 or 10 (signed); 0 just brings the value into range.
    void PassoLimite(int n, double passo);
    void CommutaInverti(int n);
    // "%.1f" and the unit.
    std::string TestoLimite(int n) const;

    // Test buttons Img_1..Img_4.
    bool BottoneVisibile(int n) const;
    // The output a button drives, with the inversion being edited.
    std::string NomeTest(int n) const;
    // Held: the output is driven (again at every Ripeti); released: neutral.
    void Premi(int n);
    void Ripeti();
    void Rilascia();
    int Premuto() const { return premuto_; }

    // The live output values: the text and whether both boards have some.
    struct Uscite {
        std::string Testo;
        bool DueSchede = false;
    };
    Uscite TestoUscite() const;

    // Writes this function's fields into the current tool.
    void Salva();

private:
    TAttrezzo& attrezzo_;
    ControlloreFinestrePali& ctl_;
    int tipo_;
    StatoControllorePali stato_;
    std::string indir1_, indir2_;
    double limite1_ = 0, limite2_ = 0;
    bool inverti1_ = false, inverti2_ = false;
    bool dentro_ = false;
    std::array<bool, 4> automatici_{};
    int premuto_ = 0;
};

// ---- the force limits of one function and board type

class TFinPiantaPaliFinLimiti {
public:
    // Tipo: 1 centring, 2 plumb. Timer: the board type pulses by time.
    TFinPiantaPaliFinLimiti(TAttrezzo& attrezzo, int Scheda, int Tipo, bool DueRighe, bool DueColonne);

    bool Valido() const { return (tipo_ == 1 || tipo_ == 2) && scheda_ >= 0 && scheda_ < TPiantaPaliDev::kCanali; }
    std::string Caption(bool timer) const;
    bool Visibile(int riga, int colonna) const; // riga 1..2, colonna 1..4 (Min1, Max1, Min2, Max2)
    std::string Etichetta(int riga, int colonna) const;
    std::int32_t Valore(int riga, int colonna) const;
    // Steps of 1, 10, 100 (signed), within the row's chain.
    void Passo(int riga, int colonna, std::int32_t passo);
    // The window's client size (600 x 480 designed; a row and two columns
    // fewer shrink it).
    std::pair<int, int> Dimensione() const;
    void Salva();

private:
    TAttrezzo& attrezzo_;
    int scheda_, tipo_;
    bool dueRighe_, dueColonne_;
    std::int32_t lim_ = 0;
    std::array<std::array<std::int32_t, 4>, 2> v_{};
};

// ---- the machine-inclination speed

class TFinPiantaPaliFinInclTrac {
public:
    explicit TFinPiantaPaliFinInclTrac(TAttrezzo& attrezzo);
    double SpeedVal() const { return speedVal_; }
    bool SpeedOK() const { return speedOK_; }
    void Passo(double passo);
    void Commuta() { speedOK_ = !speedOK_; }
    std::string TestoSpeed() const;
    void Salva();

private:
    TAttrezzo& attrezzo_;
    double speedVal_ = 0;
    bool speedOK_ = false;
};

// ---- the indicator boards

// What the indicator-board window asks of their manager.
struct DipendenzeFinPiantaPaliDevice {
    TAttrezzo* Attrezzo = nullptr;
    SorgentePorte Porte;
    // An indicator board is in use; the plumb-bar board is in use.
    std::function<bool()> ModBolla;
    std::function<bool()> ModScheda050237;
    // Stop and start of the boards' thread.
    std::function<void()> Ferma, Avvia;
    // The bubble's live readings for its calibration page.
    SorgenteLetture Letture;
};

class TFinPiantaPaliDevice {
public:
    TFinPiantaPaliDevice(DipendenzeFinPiantaPaliDevice d, std::function<void(ColoreRiavvio)> colore = {});

    // Showing: the port list; a stored port that is gone is replaced (not
    // COM1 when there is another) with one restart.
    void Mostra();
    void Aggiorna();
    const TPiantaPaliDeviceDev& Record() const { return dev_; }
    std::string Titolo() const;
    const std::vector<std::string>& Porte() const { return porte_; }
    int IndicePorta() const { return indice_; }
    void ScegliPorta(int indice);
    std::vector<std::string> ListaBaud() const;
    std::string Baud() const;
    void ImpostaBaud(const std::optional<std::string>& scelta);
    void CommutaBolla();
    bool BollaVisibile() const;
    bool AngoliVisibili() const;
    EditorPali Editor(bool massimo) const;
    void ImpostaAngolo(bool massimo, std::int32_t valore);
    PaginaLivello PaginaBolla() const;
    const SorgenteLetture& Letture() const { return d_.Letture; }
    TAttrezzo& Attrezzo() const { return *d_.Attrezzo; }
    void AggThread(bool disatt, bool attiva);

private:
    void modifica(const std::function<void(TPiantaPaliDeviceDev&)>& f);

    DipendenzeFinPiantaPaliDevice d_;
    std::function<void(ColoreRiavvio)> colore_;
    TPiantaPaliDeviceDev dev_;
    std::vector<std::string> porte_;
    int indice_ = -1;
};

} // namespace velkor
