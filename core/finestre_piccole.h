// The logic of the small windows (progress, autosteer warning, device
// simulation status); their Qt windows are in core/qt/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/colori_vista.h"

namespace velkor {

// ---------------------------------------------------------------------------
// Progress window (TFinCaricamento)

inline constexpr Colore kVerdeCaricamento = 0x8000;
inline constexpr Colore kGialloCaricamento = 0xFFFF;
inline constexpr Colore kRossoCaricamento = 255;

// The gauge colour at `posizione` of 0..`massimo`: green, or in fast mode
// the ramp green -> yellow -> red (above the maximum: red).
Colore ColoreCaricamento(int posizione, int massimo, bool veloce);
// The gauge position shown: held within 0..massimo (above it: a full gauge).
int PosizioneCaricamento(int posizione, int massimo);

// ---------------------------------------------------------------------------
// Splash window (TFinApertura)

// The splash fade, one step every 25 ms: the level rises by 15 from 0 to 255
// (17 steps), holds 2000 ms, then falls by 15 to 0 (17 steps) and ends.
class DissolvenzaApertura {
public:
    static constexpr int kPassoMs = 25;
    static constexpr int kSostaMs = 2000;

    struct Passo {
        int Opacita = 0;   // 0..255 after this step
        int SostaMs = 0;   // a pause to make after this step
        bool Finito = false;
    };
    Passo Avanza();
    int Livello() const { return livello_; }

private:
    int livello_ = 0;
    int direzione_ = 0;  // 0 rising, 1 falling
    bool finito_ = false;
};

// ---------------------------------------------------------------------------
// Autosteer warning (TFinAvvertenze)

// Sizes of the warning window's parts, in pixels.
struct GeometriaAvvertenze {
    int AltezzaBarra = 504;       // the scroll bar panel PnlBarra
    int LarghezzaBarra = 80;
    int TopSu = 0;                // the up button BtBarra_Up
    int AltezzaSu = 78;
    int AltezzaPannello = 504;    // the text panel PnlTesto
    int LarghezzaPannello = 712;
    int AltezzaImmagine = 865;    // the warning text picture ImgTesto
    int LarghezzaImmagine = 718;
};

// The paging of the warning: the operator must page to the end of the text
// before "accept" is enabled.
class PaginazioneAvvertenze {
public:
    explicit PaginazioneAvvertenze(const GeometriaAvvertenze& g = {});

    // On showing: thumb size, picture placement, then one move with
    // direction 0.
    void Mostra();
    // d: -1 up, +1 down, 0 none. The thumb moves by its height and the
    // picture by a panel height, each kept within its range; once the thumb
    // reaches its lowest place "accept" is enabled.
    void Muovi(int d);
    // A touch released on the bar at height y: above the thumb pages up,
    // below it pages down.
    void ToccoBarra(int y);

    const GeometriaAvvertenze& Geometria() const { return g_; }
    int AltezzaCursore() const { return altezzaCursore_; }
    int TopCursore() const { return topCursore_; }
    int TopImmagine() const { return topImmagine_; }
    int LeftImmagine() const { return leftImmagine_; }
    bool AccettaAbilitato() const { return accetta_; }

private:
    GeometriaAvvertenze g_;
    int altezzaCursore_ = 0;
    int topCursore_ = 0;
    int topImmagine_ = 0;
    int leftImmagine_ = 0;
    bool accetta_ = false;
};

// ---------------------------------------------------------------------------
// Device simulation status (TFinSimulazioneStatus)

// Every occurrence of `a` becomes `b`; when the line also holds `b`, the
// result is instead the line with every `b` turned into `a` (so a toggle
// applied twice gives the line back). Case is significant.
std::string ScambiaParole(std::string_view riga, std::string_view a, std::string_view b);

// A click on a line of the list view: "btn" lines exchange "up" and "dn",
// "relay" lines "false" and "true", "automan" lines "AUTO" and "MAN", in
// that order. A line with none of the words of its pair stays as it is.
std::string CommutaRiga(std::string_view riga);

// The status editor's shared part: F_SimulazioneStatus may be called from
// the threads of the simulated boards; the window thread takes the lines to
// show and gives back what the operator edited.
class TSimulazioneStatus {
public:
    // F_SimulazioneStatus(file) at the time of day `oraMs`: nothing when less
    // than 1000 ms have passed since the last save (either way, across
    // midnight too); otherwise, when a view change waits, the file is loaded
    // for the window; in any case the lines are written to the file
    // (atomically), which creates it the first time.
    void Aggiorna(const std::filesystem::path& file, std::uint32_t oraMs);
    // F1: the next refresh loads the file again in the other view.
    void CambiaVista();
    // 1 text view, 2 list view (negative: a change waits).
    int Vista() const;

    // The window thread, every 100 ms: a waiting load (view and lines), or
    // nothing; then the lines shown in the window (ignored while a load
    // waits for the window).
    std::optional<std::pair<int, std::vector<std::string>>> PrendiCaricamento();
    void ImpostaRighe(std::vector<std::string> righe);
    std::vector<std::string> Righe() const;

private:
    mutable std::mutex m_;
    std::vector<std::string> lista_;
    int vista_ = -1;
    std::optional<std::uint32_t> timSec_;
    bool caricamentoInAttesa_ = false;
};

// The lines of a file's text (CR LF, LF or CR), without a last empty line.
std::vector<std::string> RigheTesto(std::string_view testo);

} // namespace velkor
