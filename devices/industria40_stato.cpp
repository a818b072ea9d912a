/*
 * Picks single values out of a board's status text and converts them to numbers under strict
 * rules. ValoreDaScheda finds a field by its tags or at a line start and returns it as text, which
 * InteroStato or RealeStato can then check character by character before parsing. RispostaSeriale
 * gathers a serial answer under the same size cap that ValoreDaScheda applies. A field that is not
 * found gives an empty or previous text, and a malformed number gives nullopt.
 */
#include "devices/industria40_stato.h"

#include <cmath>

#include "platform/numbers.h"

namespace velkor {
namespace {

// Returns a narrower view of the same characters, so the caller's text must outlive it. CR and LF
// are not stripped and later make a number invalid.
std::string_view senzaSpazi(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string togliMisura(std::string_view v, std::string_view misura)
{
    if (!misura.empty() && v.size() >= misura.size() && v.substr(v.size() - misura.size()) == misura)
        v.remove_suffix(misura.size());
    return std::string(v);
}

// The start of the first line beginning with `chiave` ("campo="), npos when
// none does.
std::size_t inizioRiga(std::string_view testo, std::string_view chiave)
{
    std::size_t da = 0;
    while (true) {
        const std::size_t p = testo.find(chiave, da);
        if (p == std::string_view::npos)
            return p;
        if (p == 0 || testo[p - 1] == '\r' || testo[p - 1] == '\n')
            return p;
        // Moves past a hit in the middle of a line. In "XIn1=3", LF, "In1=1", the key "In1=" is
        // first found at 1 after an "X" and skipped, then accepted at 7 after the LF.
        da = p + 1;
    }
}

} // namespace

std::string ValoreDaScheda(std::string_view scheda, bool ethernet, std::string_view campo,
                           std::string_view precedente, std::string_view misura)
{
    if (scheda.empty())
        return {};
    // Shortens the view without copying. An Ethernet element whose closing tag lies beyond the cap
    // counts as missing.
    if (scheda.size() > kMaxTestoStato)
        scheda = scheda.substr(0, kMaxTestoStato);
    if (ethernet) {
        if (campo.empty())
            return {};
        // The brackets make the name match whole: "<btn1>" is not found inside "<btn10>".
        const std::string apre = "<" + std::string(campo) + ">";
        const std::string chiude = "</" + std::string(campo) + ">";
        const std::size_t a = scheda.find(apre);
        if (a == std::string_view::npos)
            return {};
        const std::size_t inizio = a + apre.size();
        // Searching from the end of the opening tag keeps the length below from going negative. In
        // "<btn1>dn</btn1>" the value starts at 6, the closing tag at 8, and "dn" is returned.
        const std::size_t c = scheda.find(chiude, inizio);
        if (c == std::string_view::npos)
            return {};
        return togliMisura(scheda.substr(inizio, c - inizio), misura);
    }
    if (campo.empty())
        return std::string(precedente);
    const std::string chiave = std::string(campo) + "=";
    const std::size_t p = inizioRiga(scheda, chiave);
    if (p == std::string_view::npos)
        return std::string(precedente);
    std::string_view valore = scheda.substr(p + chiave.size());
    // On a last line without CR or LF the search gives npos, and substr then keeps everything to
    // the end.
    valore = valore.substr(0, valore.find_first_of("\r\n"));
    if (valore.empty())
        return std::string(precedente);
    return togliMisura(valore, misura);
}

std::optional<std::int32_t> InteroStato(std::string_view valore)
{
    valore = senzaSpazi(valore);
    std::string_view cifre = valore;
    if (!cifre.empty() && (cifre.front() == '+' || cifre.front() == '-'))
        cifre.remove_prefix(1);
    // Ten digits are enough for any 32-bit value; longer texts are refused even when the extra
    // digits are leading zeros. A sign alone is refused too.
    if (cifre.empty() || cifre.size() > 10)
        return std::nullopt;
    for (char c : cifre)
        if (c < '0' || c > '9')
            return std::nullopt;
    // The text is parsed with its sign, which cifre no longer holds.
    return platform::parseInt32(valore);
}

std::optional<double> RealeStato(std::string_view valore)
{
    valore = senzaSpazi(valore);
    std::string_view corpo = valore;
    if (!corpo.empty() && (corpo.front() == '+' || corpo.front() == '-'))
        corpo.remove_prefix(1);
    if (corpo.empty() || corpo.size() > 40)
        return std::nullopt;
    int punti = 0;
    // Letters are refused before parsing, so forms such as "1e5", "inf" or "nan" do not reach the
    // parser.
    for (char c : corpo) {
        if (c == '.')
            ++punti;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    if (punti > 1)
        return std::nullopt;
    const auto v = platform::parseReal(valore);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

void RispostaSeriale::Aggiungi(std::span<const std::uint8_t> letti)
{
    for (std::uint8_t b : letti) {
        // Checked for each byte, so a block that crosses the cap is kept up to it. Skipped NUL
        // bytes do not use up room.
        if (testo_.size() >= kMaxTestoStato)
            return;
        if (b != 0)
            testo_.push_back(static_cast<char>(b));
    }
}

void RispostaSeriale::Aggiungi(std::string_view letti)
{
    // Views the same characters as bytes, so both overloads share one cap and one NUL rule.
    Aggiungi(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(letti.data()), letti.size()));
}

} // namespace velkor
