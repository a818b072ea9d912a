// The Industry 4.0 settings window (TFinIndustria40) without its widgets:
// one side's boards (Numero 0 the implement boards, 1 the tractor box) —
// mode, serial ports, speeds, addresses, read commands and waits — the
// entries to the sensor range windows of the kinds the side has, the row
// following's wait and calibration, and the settings of the running
// implement profile. Every change goes at once into the current tool (one
// copy edited and swapped in); a change of the connection restarts the
// Industry 4.0 devices (stop, write, start). Typed commands restart them
// only when the page turns or the window closes.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dev_industria40.h"

namespace velkor {

class TAttrezzo;
class TDatiAttrezzo;
struct ListeSensori;

enum class PaginaIndustria40 {
    Porta1,
    Porta2,
    Settaggi,
    Automatico,
    Fresa,
    Piantatrice,
    RaccogliFrutta,
    Rotopressa,
    Vendemmiatrice,
};
inline constexpr int kPagineIndustria40 = 9;

struct DipendenzeFinIndustria40 {
    TAttrezzo* Attrezzo = nullptr;
    // The serial port rows ("<port>: <label>") of the machine, the GNSS
    // ports left out, no empty row.
    std::function<std::vector<std::string>()> PorteSeriali;
    // The Industry 4.0 devices' stop and start (the window's cue around).
    std::function<void()> Ferma;
    std::function<void()> Avvia;
    // What the board layer and the devices say of the side.
    bool ModoSeriale = true;
    bool ModoEthernet = true;
    bool DoppiaScheda = false;
    // The board slot (1-4) reads its inclinations from the board; the slot
    // of a board identity (0 none).
    std::function<bool(int slot)> InclinazioniDaScheda;
    std::function<int(const std::string& porta)> NumeroPorta;
    std::shared_ptr<const ListeSensori> Sensori;
    bool AutomaticoAttivo = false; // row following channels declared
    bool FresaAttiva = false, PiantatriceAttiva = false, RaccogliFruttaAttiva = false, RotopressaAttiva = false,
         VendemmiatriceAttiva = false;
    std::string NomeDispositivo; // the page title
};

class Traduzioni;

// The window's texts: the program's translation, else English.
std::string TestoIndustria40(std::string_view codice);
void Trad_LoadIndustria40(Traduzioni& t);

// The five fixed board addresses.
std::vector<std::string> IndirizziIndustria40();
// The port name of a row ("COM3: USB serial" -> "COM3").
std::string PortaDaRiga(const std::string& riga);

class TFinIndustria40 {
public:
    TFinIndustria40(int numero, DipendenzeFinIndustria40 d);

    // FormShow: first page, ports, addresses and commands loaded (stored
    // choices no longer offered replaced, conflicts of board 2 cleared,
    // with one restart when anything changed).
    void Apri();

    int Numero() const { return numero_; }
    TIndustria40Dev Scheda() const; // a copy of the side's record as stored now

    // Pages.
    std::vector<PaginaIndustria40> PagineVisibili() const;
    PaginaIndustria40 Pagina() const { return pagina_; }
    std::string TestoPagina() const; // "2 / 4"
    // An arrow: pending commands applied, then the neighbouring shown page
    // (wrapping).
    void GiraPagina(bool avanti);
    // OK: pending commands applied.
    void Chiudi();

    // Board pages (b = 1 or 2).
    struct VistaScheda {
        bool Icone = false; // both modes allowed: COM/ETH choice shown
        bool Ethernet = false;
        bool Com = false, Porta = false, BaudRate = false;
        bool Eth = false, Indirizzo = false;
        bool Cmd = false, CmdIncl = false;
    };
    VistaScheda Vista(int b) const;
    const std::vector<std::string>& RighePorte(int b) const { return b == 1 ? porte1_ : porte2_; }
    int RigaPorta(int b) const;
    const std::vector<std::string>& RigheIndirizzi(int b) const { return b == 1 ? indirizzi1_ : indirizzi2_; }
    int RigaIndirizzo(int b) const;

    void SceltaModo(bool ethernet);
    // Port combo of either board: both rows; false when board 2 was cleared.
    bool PorteCambiate(int riga1, int riga2);
    bool IndirizziCambiati(int riga1, int riga2);
    void BaudRateScelto(int b, std::int32_t baud);
    void AttesaScelta(int b, std::int32_t ms);
    // A typed command: the four edits; false when the second command was
    // cleared (same line, same command). Ignored while loading.
    bool ComandiCambiati(const std::string& cmd1, const std::string& cmd2, const std::string& incl1,
                         const std::string& incl2);
    int CmdModificato() const { return cmdModificato_; }

    // Sensor settings page.
    struct BottoniSensori {
        bool Bolla = false, Voltaggio = false, Pressostato = false, Prossimetro = false, Inclinometro = false,
             Contatore = false;
        // The bubble pages: per axis (X, Y) present on the side whether its
        // port reads inclinations from the board (raw page) or not (degree
        // page).
        std::vector<bool> BollaGrezza;
        // Inclinometer windows: the raw one and / or the degree one.
        bool InclinometroGrezzo = false, InclinometroGradi = false;
        bool PressostatoInBar = false; // the pressure window offers bar
    };
    BottoniSensori Sensori() const;

    // One value of the automatic and profile pages.
    struct ValorePagina {
        std::string Didascalia; // the label as shown
        std::string Nome; // object-name stem
        double Min = 0.0, Max = 0.0;
        int Decimali = 0;
        std::vector<double> Passi;
        bool Zero = false; // a zero button
    };
    std::vector<ValorePagina> Valori(PaginaIndustria40 p) const;
    double Valore(PaginaIndustria40 p, std::size_t i) const;
    // Written live (the devices read it), bounded.
    void ImpostaValore(PaginaIndustria40 p, std::size_t i, double v);
    // The fruit picker's "Pesata": recorded or not.
    bool RegistraPesata() const;
    void ImpostaRegistraPesata(bool v);

    int Riavvii() const { return riavvii_; }

private:
    void modifica(const std::function<void(TIndustria40Dev&)>& f);
    void modificaTool(const std::function<void(TDatiAttrezzo&)>& f);
    void riavvia(const std::function<void(TIndustria40Dev&)>& f);
    void caricaPorte();
    void caricaIndirizzi();
    void caricaCmd();
    void salvaCmd();
    bool mostrata(PaginaIndustria40 p) const;

    int numero_;
    DipendenzeFinIndustria40 d_;
    PaginaIndustria40 pagina_ = PaginaIndustria40::Porta1;
    std::vector<std::string> porte1_, porte2_, indirizzi1_, indirizzi2_;
    int cmdModificato_ = 0;
    int riavvii_ = 0;
};

} // namespace velkor
