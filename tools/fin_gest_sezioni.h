// The section box window (F_SetGestSezioni) and the disease window
// (F_SettaggiMalattie), as logic the Qt windows (tools/qt) only show.
//
// The section box window sets where the section controller of the current
// implement is reached: its serial port and speed, or its LAN address; each
// change restarts the controller link. For the points marker it leads to the
// disease window, which gives each section a disease name (from
// MALADIES.INF) and a colour; the colours paint the disease faces of the map.
// Both change the current tool's section settings in memory; they are
// stored with the tool list.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/protocollo_sezioni.h"
#include "tools/scelta_porta.h"

namespace velkor {

class TAttrezzo;
class Traduzioni;

// The texts of the two windows (registered with the tool windows' unit).
void Trad_LoadGestSezioni(Traduzioni& t);

// What the windows work with.
struct DipendenzeFinSezioni {
    TAttrezzo* Attrezzo = nullptr;
    // The kind of box the link recognised at its last start.
    std::function<TipiSezioni()> Tipi;
    // The link's stop (DisattThread) and start (AttivaThread).
    std::function<void()> Ferma;
    std::function<void()> Avvia;
    // The window's colour while the link restarts: olive while it stops,
    // green while it starts, nullopt back to its own.
    std::function<void(std::optional<std::uint32_t>)> Colore;
    // The serial port rows ("<port>: <description>", every driver, the
    // GNSS ports left out, no empty row) for the tool's port; the index of
    // its row or -1. Empty: CreaListaSeriali on the machine's ports.
    std::function<int(std::vector<std::string>& righe, const std::string& porta)> ListaSeriali;
};

class TFinGestSezioni {
public:
    static constexpr std::uint32_t kColoreOliva = 0x008080;
    static constexpr std::uint32_t kColoreVerde = 0x008000;

    explicit TFinGestSezioni(DipendenzeFinSezioni d);

    // On show: the port list, then the address list (a port or address no
    // longer offered is replaced and the link restarted), then the rows.
    void Mostra();

    const std::vector<std::string>& Porte() const { return scelta_.Porte(); }
    int PortaScelta() const { return scelta_.PortaScelta(); }
    const std::vector<std::string>& Indirizzi() const { return scelta_.Indirizzi(); }
    int IndirizzoScelto() const { return scelta_.IndirizzoScelto(); }
    // The device windows' chooser behind the rows (tools/scelta_porta.h).
    SceltaPortaIndirizzo& Scelta() { return scelta_; }

    // Which rows show: the port and speed for a serial kind, the address
    // for a LAN kind, the disease keys for the points marker.
    bool RigaPorta() const;
    bool RigaIndirizzo() const;
    bool RigaMalattie() const;

    // The operator's choices; each restarts the link.
    void PortaCambiata(int riga) { scelta_.PortaCambiata(riga); }
    void IndirizzoCambiato(int riga) { scelta_.IndirizzoCambiato(riga); }
    // The speed chooser's answer (nullopt: cancelled, nothing changes).
    void BaudRateScelto(const std::optional<std::string>& scelta) { scelta_.BaudRateScelto(scelta); }
    // The speeds offered, and the current one.
    static std::vector<std::string> BaudRates() { return SceltaPortaIndirizzo::BaudRates(); }
    std::string BaudRate() const { return scelta_.BaudRate(); }

private:
    TipiSezioni tipi() const;

    DipendenzeFinSezioni d_;
    SceltaPortaIndirizzo scelta_;
};

// ---- the disease window

// Where each section's controls go: rows of at most four, filled column by
// column; cells 168 pixels wide with 40 pixels between them; a cell's stack
// `altezzaCella` pixels high. Beyond 16 sections the grid is paged by four
// columns. At most 100 sections (the settings hold 100 entries).
struct CellaMalattia {
    int Sezione = 0; // 1-based
    int Riga = 0;
    int Colonna = 0;
    int Left = 0;    // of the section's label
    int Top = 0;
};
struct GrigliaMalattie {
    int Righe = 0;
    int Colonne = 0;
    bool Sta = true; // fits without paging (the back and forward keys hidden)
    std::vector<CellaMalattia> Celle;
    // The panel: right edge of the last label + 20 while it fits, else the
    // client width times the pages; bottom of the lowest stack + 20.
    int LarghezzaPannello(int larghezzaClient) const;
    int AltezzaPannello(int altezzaCella) const;
};
GrigliaMalattie CalcolaGrigliaMalattie(int sezioni, int altezzaCella);

class TFinSettaggiMalattie {
public:
    static constexpr int kLarghezzaCella = 168;
    static constexpr int kSpaziatura = 40;
    static constexpr int kMargine = 20;

    // `dirDrv`: the tool folder with MALADIES.INF.
    TFinSettaggiMalattie(TAttrezzo& attrezzo, std::filesystem::path dirDrv, int sezioni);

    // The disease choices: an empty entry, then the lines of MALADIES.INF.
    const std::vector<std::string>& Nomi() const { return nomi_; }
    int Sezioni() const { return static_cast<int>(voci_.size()); }
    // Section n's entry as shown and edited (1-based).
    std::string Nome(int n) const;
    std::int32_t Colore(int n) const;
    void ImpostaNome(int n, std::string nome);
    void ImpostaColore(int n, std::int32_t colore);
    // Save: every section's name and colour into the current tool.
    void Salva();

private:
    TAttrezzo& attrezzo_;
    std::vector<std::string> nomi_;
    std::vector<std::pair<std::string, std::int32_t>> voci_;
};

} // namespace velkor
