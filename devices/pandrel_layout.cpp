/*
 * Keeps one layout list as rows of cell text while the keypad edits it, and turns it back into
 * settings on save. The constructor formats sizes and counts into strings, Seleziona picks a cell,
 * Tasto edits its characters and Cambia moves the counters. Text is parsed only in Salva, so a
 * half-typed cell such as "2." can stand in between. At least one row is kept and the chosen row
 * stays inside the table, because Tasto indexes it without a check.
 */
#include "devices/pandrel_layout.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "core/dev_record.h"

namespace velkor {
// Named: the folder is compiled as one unit.
namespace layout_pandrel {

std::string metri(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Reads the leading number, so "2." gives 2; an empty cell gives 0, which Salva raises to the
// minimum.
double leggiMisura(const std::string& t)
{
    double v = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

std::int64_t leggiNumero(const std::string& t)
{
    std::int64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Too many digits for 64 bits give the largest value, so that Salva cuts the count to its
    // upper bound. Returning 0 here would turn a huge count into 1.
    if (r.ec == std::errc::result_out_of_range)
        return std::numeric_limits<std::int64_t>::max();
    return r.ec == std::errc() ? v : 0;
}

} // namespace layout_pandrel

using namespace layout_pandrel;

LayoutPandrel::LayoutPandrel(const TDspPandrelDev& dev, bool blocco, bool soloLettura)
    : blocco_(blocco), soloLettura_(soloLettura), limite_(dev.LimiteGruppi)
{
    const std::vector<RPandrelFile>& lista = blocco ? dev.ListaBlocchi : dev.ListaParcelle;
    for (const RPandrelFile& f : lista) {
        if (limite_ && static_cast<int>(righe_.size()) >= kRigheMassime)
            break;
        righe_.push_back({metri(f.Distanza), std::to_string(f.Numero)});
    }
    // An empty settings list still gets one blank row, so row 0 can be edited at once; saved
    // untouched it becomes 1.0 x 1.
    if (righe_.empty())
        righe_.push_back({});
    contatori_[0] = std::clamp(blocco ? dev.RipetiDx : dev.RipetiUp, std::int32_t{0}, kRipetiMassimo);
    contatori_[1] = std::clamp(blocco ? dev.RipetiSx : dev.RipetiDn, std::int32_t{0}, kRipetiMassimo);
}

void LayoutPandrel::Seleziona(int riga, int colonna)
{
    riga_ = std::clamp(riga, 0, static_cast<int>(righe_.size()) - 1);
    colonna_ = colonna == 2 ? 2 : 1;
}

bool LayoutPandrel::Tasto(char t)
{
    if (soloLettura_)
        return false;
    Riga& r = righe_[static_cast<std::size_t>(riga_)];
    std::string& cella = colonna_ == 2 ? r.Numero : r.Misura;
    if (t == 'C') {
        if (cella.empty())
            return false;
        cella.pop_back();
        return true;
    }
    const bool cifra = t >= '0' && t <= '9';
    if (!cifra && t != '.')
        return false;
    if (colonna_ == 2) {
        // Counts are whole numbers without leading zeros: after "1" a '0' is taken and gives "10",
        // in an empty cell it is refused.
        if (t == '.' || (t == '0' && cella.empty()))
            return false;
    } else {
        if (t == '0' && cella == "0")
            return false;
        if (t == '.' && (cella.empty() || cella.find('.') != std::string::npos))
            return false;
    }
    cella.push_back(t);
    return true;
}

bool LayoutPandrel::Aggiungi()
{
    if (soloLettura_ || (limite_ && static_cast<int>(righe_.size()) >= kRigheMassime))
        return false;
    righe_.push_back({"1.000", "1"});
    return true;
}

bool LayoutPandrel::Elimina()
{
    if (soloLettura_ || righe_.size() <= 1)
        return false;
    righe_.pop_back();
    // When the chosen row was the one removed, the choice moves to the new last row.
    riga_ = std::min(riga_, static_cast<int>(righe_.size()) - 1);
    return true;
}

void LayoutPandrel::Cambia(int quale, int passo)
{
    if (soloLettura_)
        return;
    std::int32_t& c = contatori_[quale == 2 ? 1 : 0];
    c = std::clamp(c + passo, std::int32_t{0}, kRipetiMassimo);
}

bool LayoutPandrel::Salva(TDspPandrelDev& dev) const
{
    if (soloLettura_)
        return false;
    std::vector<RPandrelFile>& lista = blocco_ ? dev.ListaBlocchi : dev.ListaParcelle;
    lista.clear();
    for (const Riga& r : righe_) {
        RPandrelFile f;
        const double misura = leggiMisura(r.Misura);
        f.Distanza = misura > 1.0 ? misura : 1.0;
        const std::int64_t n = leggiNumero(r.Numero);
        // A count beyond what the settings file keeps would lay more plots
        // than the grid can mark.
        f.Numero = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, kMaxDevListCount));
        lista.push_back(f);
    }
    (blocco_ ? dev.RipetiDx : dev.RipetiUp) = contatori_[0];
    (blocco_ ? dev.RipetiSx : dev.RipetiDn) = contatori_[1];
    return true;
}

} // namespace velkor
