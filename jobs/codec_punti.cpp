#include "jobs/codec_punti.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/stringhe.h"
#include "jobs/formato_file.h"
#include "jobs/numeri_file.h"
#include "jobs/uscita_file.h"

namespace velkor {

namespace {

// The point text into a std::string, with the calls of UscitaFile.
class UscitaStringa {
public:
    explicit UscitaStringa(std::string& s) : s_(s) {}
    void paragrafo() { s_ += kSepPunto; }
    void testo(std::string_view t) { formato::accodaTesto(s_, t); }
    void reale(double v, int decimali) { formato::accodaReale(s_, v, decimali); }
    template <class I>
    void intero(I v)
    {
        formato::accodaIntero(s_, v);
    }

private:
    std::string& s_;
};

template <class Uscita>
void scriviPunto(Uscita& out, const TPunti& p)
{
    out.reale(p.Est, 3);
    out.paragrafo();
    out.reale(p.Nord, 3);
    out.paragrafo();
    out.reale(p.Quota, 3);
    out.paragrafo();
    out.reale(p.Dir, 3);
    out.paragrafo();
    out.testo(p.Nota.view());
    out.paragrafo();
    out.testo(p.Data.view());
    out.paragrafo();
    out.testo(p.Ora);
    out.paragrafo();
    out.intero(p.Sat);
    out.paragrafo();
    out.reale(static_cast<double>(p.Dop), 1);
    out.paragrafo();
    out.intero(p.Fila);
    out.paragrafo();
    out.intero(p.Fase);
    out.paragrafo();
    out.testo(p.LargAttStr.view());
    out.paragrafo(); // field 13 is always empty
    out.paragrafo();
    out.reale(p.Velocita, 1);
    out.paragrafo();
    out.intero(p.RunningColor);
    out.paragrafo();
    out.intero(p.FinalColor);
}

} // namespace

void AccodaPunto2Stringa(std::string& out, const TPunti& p)
{
    UscitaStringa u(out);
    scriviPunto(u, p);
}

void AccodaPunto2Stringa(formato::UscitaFile& out, const TPunti& p) { scriviPunto(out, p); }

std::string Punto2Stringa(const TPunti& p)
{
    std::string s;
    s.reserve(128);
    AccodaPunto2Stringa(s, p);
    return s;
}

namespace {

// A text field: the previous point's text when it is the same (notes,
// dates and strip texts repeat from point to point).
void testoRipetuto(InternedText& campo, std::string_view v, InternedText* precedente)
{
    if (precedente == nullptr) {
        campo = v;
        return;
    }
    if (precedente->view() != v)
        *precedente = v;
    campo = *precedente;
}

// The fields of a point text: field n runs from the end of the (n-1)-th
// separator to the start of the n-th, the last one to the end of the text.
// One walk over the text looking for the separator's last byte (the
// fields are short, a search call for each would cost more than the walk).
void dividiCampi(std::string_view text, std::string_view sep, std::array<std::string_view, 16>& f)
{
    if (sep.empty() || sep.size() > 2) {
        std::size_t n = 0;
        std::size_t from = 0;
        while (n < f.size()) {
            const std::size_t at = sep.empty() ? std::string_view::npos : text.find(sep, from);
            if (at == std::string_view::npos) {
                f[n++] = text.substr(from);
                return;
            }
            f[n++] = text.substr(from, at - from);
            from = at + sep.size();
        }
        return;
    }
    const char ultimo = sep.back();
    const bool doppio = sep.size() == 2;
    const char primo = sep.front();
    const char* inizio = text.data();
    const char* campo = inizio;
    const char* const fine = inizio + text.size();
    std::size_t n = 0;
    // A separator ending at c: the field before it is complete. False once
    // every field is filled.
    auto fineCampo = [&](const char* c) {
        if (doppio && (c - 1 < campo || c[-1] != primo))
            return true;
        const char* at = doppio ? c - 1 : c;
        f[n++] = std::string_view(campo, static_cast<std::size_t>(at - campo));
        campo = c + 1;
        return n < f.size();
    };
    // Eight bytes at a time: the bytes equal to the separator's last one
    // (exact: a zero byte of x ^ pattern, without borrows between bytes).
    constexpr std::uint64_t kBassi = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t modello = 0x0101010101010101ull * static_cast<unsigned char>(ultimo);
    const char* c = inizio;
    for (; std::endian::native == std::endian::little && fine - c >= 8; c += 8) {
        std::uint64_t otto;
        std::memcpy(&otto, c, sizeof otto);
        const std::uint64_t x = otto ^ modello;
        std::uint64_t uguali = ~(((x & kBassi) + kBassi) | x | kBassi);
        while (uguali != 0) {
            const int bit = __builtin_ctzll(uguali);
            uguali &= uguali - 1;
            if (!fineCampo(c + bit / 8))
                return;
        }
    }
    for (; c < fine; ++c)
        if (*c == ultimo && !fineCampo(c))
            return;
    f[n] = std::string_view(campo, static_cast<std::size_t>(fine - campo));
}

void leggiPunto(std::string_view text, TPunti& p, std::string_view sep, InternedText* precedenti)
{
    std::array<std::string_view, 16> f{};
    dividiCampi(text, sep, f);
    using formato::leggiIntero;
    using formato::leggiReale;
    using formato::realeFloat;
    p.Est = leggiReale(f[0]);
    p.Nord = leggiReale(f[1]);
    p.Quota = leggiReale(f[2]);
    p.Dir = leggiReale(f[3]);
    testoRipetuto(p.Nota, f[4], precedenti ? &precedenti[0] : nullptr);
    testoRipetuto(p.Data, f[5], precedenti ? &precedenti[1] : nullptr);
    p.Ora.assign(f[6]);
    p.Sat = static_cast<std::uint8_t>(static_cast<std::uint32_t>(leggiIntero(f[7])) & 0xFFu);
    p.Dop = realeFloat(leggiReale(f[8]));
    p.Fila = leggiIntero(f[9]);
    p.Fase = leggiIntero(f[10]);
    testoRipetuto(p.LargAttStr, f[11], precedenti ? &precedenti[2] : nullptr);
    p.Velocita = leggiReale(f[13]);
    p.RunningColor = formato::basso32(formato::leggiIntero64(f[14]));
    p.FinalColor = formato::basso32(formato::leggiIntero64(f[15]));
}

} // namespace

void Stringa2Punto(std::string_view text, TPunti& p) { leggiPunto(text, p, kSepPunto, nullptr); }

void LettorePunti::Leggi(std::string_view text, TPunti& p, std::string_view sep)
{
    leggiPunto(text, p, sep, precedenti_.data());
}

TPunti Stringa2Punto(std::string_view text)
{
    TPunti p;
    Stringa2Punto(text, p);
    return p;
}

namespace {

template <bool SenzaVirgole>
std::string pulisci(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            out += '-';
        } else if (SenzaVirgole && c == ',') {
            out += ';';
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA7) {
            out += '-';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    // The reader trims the blanks at the end of a line, so blanks at the ends
    // of a text (typed, or left by replaced control characters) go now: the
    // text then reads back exactly as it was written.
    const std::size_t a = out.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    out.erase(out.find_last_not_of(' ') + 1);
    out.erase(0, a);
    return out;
}

} // namespace

std::string TestoLibero(std::string_view text) { return pulisci<false>(text); }
std::string TestoLiberoSenzaVirgole(std::string_view text) { return pulisci<true>(text); }

bool TestoLiberoPulito(std::string_view text)
{
    // A blank at an end would not survive the reader's trimming.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
        return false;
    // Eight bytes at a time past those that cannot matter: no control
    // character, no "=", no DEL and no first byte of the sign in the word
    // (each test exact for "any byte of the word").
    constexpr std::uint64_t kUni = 0x0101010101010101ull;
    constexpr std::uint64_t kAlti = 0x8080808080808080ull;
    auto haZero = [](std::uint64_t v) { return ((v - kUni) & ~v & kAlti) != 0; };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, sizeof w);
        if (((w - kUni * 0x20) & ~w & kAlti) != 0 || haZero(w ^ (kUni * '=')) || haZero(w ^ (kUni * 0x7F)) ||
            haZero(w ^ (kUni * 0xC2)))
            break;
    }
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=' || c < 0x20 || c == 0x7F)
            return false;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA7)
            return false;
    }
    return true;
}

} // namespace velkor

namespace velkor::formato {

void accodaTesto(std::string& out, std::string_view text)
{
    if (TestoLiberoPulito(text))
        out += text;
    else
        out += TestoLibero(text);
}

void accodaTestoSenzaVirgole(std::string& out, std::string_view text)
{
    if (text.find(',') == std::string_view::npos && TestoLiberoPulito(text))
        out += text;
    else
        out += TestoLiberoSenzaVirgole(text);
}

} // namespace velkor::formato
