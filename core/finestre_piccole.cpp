/*
 * Works out what the small windows show, without drawing: gauge colour and position, splash
 * opacity, the paging of a warning and the lines of a status file. The splash and paging objects
 * keep state between calls and take no lock; paging starts with Mostra. The status object is
 * shared between threads under one mutex: Aggiorna loads the file for a waiting view and raises a
 * flag, PrendiCaricamento hands the lines over and lowers it, and from then on ImpostaRighe
 * accepts edits, which a later Aggiorna writes.
 */
#include "core/finestre_piccole.h"

#include <algorithm>
#include <cmath>

#include "core/rampe_colore.h"
#include "platform/file_system.h"
#include "platform/numbers.h"

namespace velkor {

// ---------------------------------------------------------------------------
// Progress

Colore ColoreCaricamento(int posizione, int massimo, bool veloce)
{
    if (!veloce)
        return kVerdeCaricamento;
    return ValoreToColore2(kVerdeCaricamento, kGialloCaricamento, kRossoCaricamento, posizione, 0, massimo);
}

int PosizioneCaricamento(int posizione, int massimo)
{
    // std::clamp requires an upper bound not below the lower one, so a negative maximum must not
    // reach it.
    if (massimo <= 0)
        return 0;
    return std::clamp(posizione, 0, massimo);
}

// ---------------------------------------------------------------------------
// Splash

DissolvenzaApertura::Passo DissolvenzaApertura::Avanza()
{
    Passo p;
    // Once the fade has ended, further calls keep returning opacity 0 and Finito, with no pause.
    if (finito_) {
        p.Finito = true;
        return p;
    }
    if (direzione_ == 0) {
        livello_ += 15;
        // The 17th step lands on 255 (17 x 15). The pause is reported in this step alone; the next
        // call starts the fall.
        if (livello_ > 254) {
            livello_ = 255;
            direzione_ = 1;
            p.SostaMs = kSostaMs;
        }
    } else {
        livello_ -= 15;
        if (livello_ < 1) {
            livello_ = 0;
            finito_ = true;
            p.Finito = true;
        }
    }
    p.Opacita = livello_;
    return p;
}

// ---------------------------------------------------------------------------
// Autosteer warning

PaginazioneAvvertenze::PaginazioneAvvertenze(const GeometriaAvvertenze& g) : g_(g) {}

void PaginazioneAvvertenze::Mostra()
{
    accetta_ = false;
    leftImmagine_ = g_.LarghezzaImmagine < g_.LarghezzaPannello ? (g_.LarghezzaPannello - g_.LarghezzaImmagine) / 2 : 0;
    const double rapporto =
        g_.AltezzaImmagine > 0 ? std::min(1.0, static_cast<double>(g_.AltezzaPannello) / g_.AltezzaImmagine) : 1.0;
    // With the default sizes the track is 504 - 2 x 78 = 348 and the ratio 504 / 865, so the thumb
    // is 203 high. A picture that fits gives ratio 1 and a thumb that fills the track.
    const int libero = g_.AltezzaBarra - 2 * (g_.TopSu + g_.AltezzaSu);
    const int proporzionale = static_cast<int>(platform::roundHalfEven(libero * rapporto));
    altezzaCursore_ = std::max(g_.LarghezzaBarra, proporzionale);
    topCursore_ = g_.TopSu + g_.AltezzaSu;
    topImmagine_ = 0;
    // Applies the limits, and enables "accept" at once when the thumb has nowhere to go.
    Muovi(0);
}

void PaginazioneAvvertenze::Muovi(int d)
{
    const int sottoSu = g_.TopSu + g_.AltezzaSu;
    // Default sizes give 504 - (78 + 203) = 223. One page down from 78 would reach 281, is held at
    // 223 and so enables "accept".
    const int piuBasso = g_.AltezzaBarra - (sottoSu + altezzaCursore_);
    topCursore_ += d * altezzaCursore_;
    if (topCursore_ < sottoSu)
        topCursore_ = sottoSu;
    if (topCursore_ > piuBasso)
        topCursore_ = piuBasso;

    topImmagine_ -= d * g_.AltezzaPannello;
    if (topImmagine_ < g_.AltezzaPannello - g_.AltezzaImmagine)
        topImmagine_ = g_.AltezzaPannello - g_.AltezzaImmagine;
    // Must follow the lower limit: a picture shorter than the panel makes that limit positive, and
    // this puts it back at the top.
    if (topImmagine_ > 0)
        topImmagine_ = 0;

    // Paging up again leaves "accept" enabled; Mostra clears it.
    if (topCursore_ >= piuBasso)
        accetta_ = true;
}

void PaginazioneAvvertenze::ToccoBarra(int y)
{
    if (y < topCursore_)
        Muovi(-1);
    else if (y >= topCursore_ + altezzaCursore_)
        Muovi(1);
}

// ---------------------------------------------------------------------------
// Simulation status

namespace {

std::string sostituisci(std::string_view riga, std::string_view da, std::string_view a)
{
    std::string out;
    std::size_t i = 0;
    while (i < riga.size()) {
        // An empty word would match everywhere without advancing i, so the line is then copied
        // unchanged. Replaced text is not searched again.
        if (!da.empty() && riga.compare(i, da.size(), da) == 0) {
            out += a;
            i += da.size();
        } else {
            out += riga[i];
            ++i;
        }
    }
    return out;
}

bool contiene(std::string_view riga, std::string_view parola)
{
    return riga.find(parola) != std::string_view::npos;
}

} // namespace

std::string ScambiaParole(std::string_view riga, std::string_view a, std::string_view b)
{
    if (contiene(riga, b))
        return sostituisci(riga, b, a);
    return sostituisci(riga, a, b);
}

std::string CommutaRiga(std::string_view riga)
{
    std::string r(riga);
    // The three tests are independent and see the earlier changes, so one line can be toggled by
    // more than one pair.
    if (contiene(r, "btn"))
        r = ScambiaParole(r, "up", "dn");
    if (contiene(r, "relay"))
        r = ScambiaParole(r, "false", "true");
    if (contiene(r, "automan"))
        r = ScambiaParole(r, "AUTO", "MAN");
    return r;
}

std::vector<std::string> RigheTesto(std::string_view testo)
{
    std::vector<std::string> righe;
    std::string corrente;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        if (c == '\r' || c == '\n') {
            righe.push_back(std::move(corrente));
            // A moved-from string has no guaranteed content, so it is emptied before the next line
            // is collected.
            corrente.clear();
            if (c == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n')
                ++i;
        } else {
            corrente += c;
        }
    }
    if (!corrente.empty())
        righe.push_back(std::move(corrente));
    return righe;
}

void TSimulazioneStatus::Aggiorna(const std::filesystem::path& file, std::uint32_t oraMs)
{
    std::vector<std::string> daScrivere;
    {
        std::lock_guard lock(m_);
        if (timSec_) {
            // Signed 64-bit difference: after midnight 86399500 to 200 gives a large negative
            // value, whose size still passes the test.
            const std::int64_t diff = static_cast<std::int64_t>(oraMs) - static_cast<std::int64_t>(*timSec_);
            if (std::llabs(diff) < 1000)
                return;
        }
        // Set before the file is written, so a second thread arriving meanwhile returns early.
        timSec_ = oraMs;
        if (vista_ < 0) {
            vista_ = -vista_;
            lista_.clear();
            if (const auto bytes = platform::readFileBytes(file))
                lista_ = RigheTesto(*bytes);
            caricamentoInAttesa_ = true;
        }
        // Copied so that the write runs without the lock and does not hold up the window thread.
        daScrivere = lista_;
    }
    std::string testo;
    for (const std::string& r : daScrivere) {
        testo += r;
        testo += "\r\n";
    }
    platform::writeFileAtomic(file, testo);
}

void TSimulazioneStatus::CambiaVista()
{
    std::lock_guard lock(m_);
    // 1 becomes -2 and 2 becomes -1; Aggiorna then drops the sign. A second call before that
    // refresh changes nothing.
    if (vista_ > 0)
        vista_ -= 3;
}

int TSimulazioneStatus::Vista() const
{
    std::lock_guard lock(m_);
    return vista_;
}

std::optional<std::pair<int, std::vector<std::string>>> TSimulazioneStatus::PrendiCaricamento()
{
    std::lock_guard lock(m_);
    if (!caricamentoInAttesa_)
        return std::nullopt;
    caricamentoInAttesa_ = false;
    return std::make_pair(vista_, lista_);
}

void TSimulazioneStatus::ImpostaRighe(std::vector<std::string> righe)
{
    std::lock_guard lock(m_);
    // The window still shows the old lines here; taking them would overwrite those just loaded.
    if (caricamentoInAttesa_)
        return;
    lista_ = std::move(righe);
}

std::vector<std::string> TSimulazioneStatus::Righe() const
{
    std::lock_guard lock(m_);
    return lista_;
}

} // namespace velkor
