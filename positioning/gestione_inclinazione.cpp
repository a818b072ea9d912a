/*
 * Talks to serial tilt sensors and turns their replies into angles. A receive method reads through
 * the port pool until a completeness check is satisfied, then hands the bytes or text to the
 * matching decoder; the VG50 needs its request sent first. Decoders and checks are free functions
 * without shared state, while the class adds the pool and the leftover bytes of binary reads, kept
 * per port under a mutex. Two more free functions convert a reading into degrees relative to its
 * bubble position.
 */
#include "positioning/gestione_inclinazione.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/stringhe.h"
#include "platform/port_resolver.h"
#include "positioning/porte_usate.h"

namespace velkor {

namespace {

constexpr std::uint8_t kInizioVG50 = 0x77;
// The length byte counts what follows the 0x77, itself and the checksum included: 13 here, hence
// 14 bytes for the whole reply. The request frames built below count the same way.
constexpr std::uint8_t kLunghezzaRispostaVG50 = 0x0D;
constexpr std::uint8_t kComandoRispostaVG50 = 0x84;
constexpr std::size_t kRispostaVG50 = 14;
constexpr std::uint8_t kComandoFrequenza = 0x0C;
constexpr std::uint8_t kComandoSalva = 0x0A;
constexpr std::uint8_t kComandoLettura = 0x04;
constexpr int kIndirizziVG50 = 6;

constexpr std::array<std::uint8_t, 2> kTestaBinario{0x55, 0x53};
constexpr std::size_t kFrameBinario = 8;        // header + X, Y, Z
constexpr std::size_t kFrameBinarioSomma = 11;  // + temperature + sum

constexpr int kPausaScrittura = 10;
constexpr int kPausaLettura = 10;

// The leading 0x77 stays out of the checksum: a read request for address 0 has the body 04 00 04,
// which sums to 08, so the frame is 77 04 00 04 08.
std::vector<std::uint8_t> frameVG50(std::initializer_list<std::uint8_t> corpo)
{
    std::vector<std::uint8_t> f{kInizioVG50};
    unsigned somma = 0;
    for (std::uint8_t b : corpo) {
        f.push_back(b);
        somma += b;
    }
    f.push_back(static_cast<std::uint8_t>(somma & 0xFF));
    return f;
}

// Below 0xA0 the high nibble is at most 9, so both nibbles are decimal digits, and 0x45 reads as
// 45 rather than 69.
bool cifreBCD(std::uint8_t b) { return b < 0xA0 && (b & 0x0F) <= 9; }
int valoreBCD(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// One signed-BCD field: sign nibble, hundreds digit; tens and units;
// hundredths.
std::optional<double> campoVG50(const std::uint8_t* c)
{
    // The first byte must have a sign nibble of 0 or 1, and the other nibbles must be decimal
    // digits. This also helps to reject a window that starts in the middle of a frame.
    if (!(c[0] < 0x20 && (c[0] & 0x0F) <= 9 && cifreBCD(c[1]) && cifreBCD(c[2])))
        return std::nullopt;
    // For example, 10 25 30 gives -25.30 and 01 35 00 gives 135.00.
    const double v = ((c[0] & 0x0F) == 1 ? 100.0 : 0.0) + valoreBCD(c[1]) + valoreBCD(c[2]) / 100.0;
    return (c[0] >> 4) == 1 ? -v : v;
}

// Presence is judged by the text and not by its number, because "0" is a usable address.
bool indirizzoDato(std::string_view t) { return !t.empty(); }

// Different spellings of one port must give the same key, or the bytes kept by one read would be
// missed by the next.
std::string chiavePorta(std::string_view porta) { return Upper(platform::normalizePortName(porta)); }

// A full turn is 65536 counts, rounded to whole degrees: 0x4000 gives 90, and 0xE000 gives 315,
// which becomes -45. Exactly 180 stays positive.
double angoloBinario(std::uint8_t lo, std::uint8_t hi)
{
    const unsigned v = static_cast<unsigned>(lo) | (static_cast<unsigned>(hi) << 8);
    double g = std::nearbyint(v / 32768.0 * 180.0);
    if (g > 180.0)
        g -= 360.0;
    return g;
}

bool unCarattere(std::string_view s) { return s.size() == 1; }

// The axis letter of a setting, blanks and case aside.
bool asseE(std::string_view asse, char lettera)
{
    const std::string a = Upper(asse);
    const std::size_t i = a.find_first_not_of(" \t");
    // Just one character other than spaces and tabs may be present: " y " matches 'Y', "YX" does
    // not.
    return i != std::string::npos && a[i] == lettera && a.find_first_not_of(" \t", i + 1) == std::string::npos;
}

// The text after the first `sx`, up to the first `dx` after it; nullopt when
// either is missing.
std::optional<std::string_view> traLettere(std::string_view testo, char sx, char dx)
{
    const std::size_t a = testo.find(sx);
    if (a == std::string_view::npos)
        return std::nullopt;
    // Starting after the opening letter skips the tail of an earlier value: with X and x, "5xX12x"
    // yields "12". It also lets both delimiters be the same letter.
    const std::size_t b = testo.find(dx, a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    return testo.substr(a + 1, b - a - 1);
}

} // namespace

std::vector<std::uint8_t> FrameFrequenzaVG50(std::uint8_t indirizzo, std::uint8_t frequenza)
{
    return frameVG50({0x05, indirizzo, kComandoFrequenza, frequenza});
}

std::vector<std::uint8_t> FrameSalvaVG50(std::uint8_t indirizzo) { return frameVG50({0x04, indirizzo, kComandoSalva}); }

std::vector<std::uint8_t> FrameLetturaVG50(std::uint8_t indirizzo)
{
    return frameVG50({0x04, indirizzo, kComandoLettura});
}

// Slides a 14-byte window over the kept bytes plus the new ones, moving one byte on at a mismatch
// and a whole frame on at a match. When several replies for an axis are present, the last one
// wins. At most 13 bytes remain for the next call.
AngoliInclinometro DecodificaVG50(std::vector<std::uint8_t>& resto, std::span<const std::uint8_t> letti,
                                  std::string_view IndX, std::string_view IndY, std::string_view AsseX,
                                  std::string_view AsseY)
{
    std::vector<std::uint8_t> buf = std::move(resto);
    buf.insert(buf.end(), letti.begin(), letti.end());
    AngoliInclinometro out;
    const bool usaX = indirizzoDato(IndX) && !AsseX.empty();
    const bool usaY = indirizzoDato(IndY) && !AsseY.empty();
    const std::int32_t indX = LVal(IndX);
    const std::int32_t indY = LVal(IndY);
    // An axis setting can swap the two measured angles: X takes the second field when its setting
    // is 'Y', and Y takes the first when its setting is 'X'.
    const bool xDaY = asseE(AsseX, 'Y');
    const bool yDaX = asseE(AsseY, 'X');

    std::size_t p = 0;
    while (p + kRispostaVG50 <= buf.size()) {
        const std::uint8_t* f = buf.data() + p;
        std::optional<double> a1, a2;
        bool valida = f[0] == kInizioVG50 && f[1] == kLunghezzaRispostaVG50 && f[3] == kComandoRispostaVG50;
        if (valida) {
            a1 = campoVG50(f + 4);
            a2 = campoVG50(f + 7);
            // The third field is not used as an angle, but it must still be well formed for the
            // frame to count.
            valida = a1 && a2 && campoVG50(f + 10).has_value();
        }
        if (valida) {
            // The device's own checksum: a corrupted answer is not an angle.
            unsigned somma = 0;
            for (std::size_t k = 1; k + 1 < kRispostaVG50; ++k)
                somma += f[k];
            valida = (somma & 0xFF) == f[kRispostaVG50 - 1];
        }
        if (!valida || !(usaX || usaY)) {
            ++p;
            continue;
        }
        double g1 = *a1;
        const double g2 = *a2;
        // Past 90 degrees on the second angle the first is mirrored to the other half turn,
        // keeping its sign: 10 becomes 170 and -10 becomes -170.
        if (std::fabs(g2) > 90.0)
            g1 = g1 >= 0.0 ? 180.0 - g1 : -180.0 - g1;
        const std::int32_t indirizzo = f[2];
        if (usaX && indirizzo == indX) {
            out.X = xDaY ? g2 : g1;
            out.OkX = true;
        }
        if (usaY && indirizzo == indY) {
            out.Y = yDaX ? g1 : g2;
            out.OkY = true;
        }
        // A checked reply from an address that was not asked for is skipped whole too, so its
        // inner bytes are not searched for a frame start.
        p += kRispostaVG50;
    }
    resto.assign(buf.begin() + static_cast<std::ptrdiff_t>(p), buf.end());
    return out;
}

// Scans for 55 53 and accepts a frame once its form, 8 or 11 bytes, can be told. Later frames
// overwrite earlier ones, so the newest angles are returned. A short frame at the very end stays
// in `resto` until the next header confirms it, and at most 10 bytes are carried over.
AngoliInclinometro DecodificaBinario(std::vector<std::uint8_t>& resto, std::span<const std::uint8_t> letti)
{
    std::vector<std::uint8_t> buf = std::move(resto);
    buf.insert(buf.end(), letti.begin(), letti.end());
    AngoliInclinometro out;
    const std::size_t n = buf.size();
    std::size_t p = 0;
    while (p + kFrameBinario <= n) {
        const std::uint8_t* f = buf.data() + p;
        if (f[0] != kTestaBinario[0] || f[1] != kTestaBinario[1]) {
            ++p;
            continue;
        }
        // The short form has no sum: it counts when the next frame follows
        // right after it (in the long form those two bytes are the
        // temperature, which never reads "55 53"). The long form counts
        // when its sum byte is right.
        std::size_t lunghezza = 0;
        if (p + kFrameBinario + 2 <= n && f[kFrameBinario] == kTestaBinario[0] &&
            f[kFrameBinario + 1] == kTestaBinario[1]) {
            lunghezza = kFrameBinario;
        } else if (p + kFrameBinarioSomma <= n) {
            unsigned somma = 0;
            // Unlike the VG50 sum, this one includes the two header bytes; it covers the first ten
            // bytes and is compared with the eleventh.
            for (std::size_t k = 0; k + 1 < kFrameBinarioSomma; ++k)
                somma += f[k];
            if ((somma & 0xFF) == f[kFrameBinarioSomma - 1])
                lunghezza = kFrameBinarioSomma;
        }
        if (lunghezza == 0) {
            // With fewer than 11 bytes left neither form can be ruled out, so the bytes are kept.
            // With 11 or more both tests have failed and this header is a false one.
            if (n - p < kFrameBinarioSomma)
                break; // not whole yet: decided at the next read
            ++p;       // "55 53" inside other data
            continue;
        }
        out.X = angoloBinario(f[2], f[3]);
        out.Y = angoloBinario(f[4], f[5]);
        out.OkX = out.OkY = true;
        p += lunghezza;
    }
    resto.assign(buf.begin() + static_cast<std::ptrdiff_t>(p), buf.end());
    return out;
}

AngoliInclinometro DecodificaRS485(std::string_view testo, std::string_view SxX, std::string_view DxX,
                                   std::string_view SxY, std::string_view DxY)
{
    AngoliInclinometro out;
    // On failure the value and flag keep their defaults, 0 and false. Just the first delimited
    // text is tried: if it is not a number, a later pair is not looked at.
    auto asse = [testo](std::string_view sx, std::string_view dx, double& v, bool& ok) {
        if (!unCarattere(sx) || !unCarattere(dx))
            return;
        const auto t = traLettere(testo, sx[0], dx[0]);
        if (t && IsFloat(*t)) {
            v = FVal(*t);
            ok = true;
        }
    };
    asse(SxX, DxX, out.X, out.OkX);
    asse(SxY, DxY, out.Y, out.OkY);
    return out;
}

// The letter as given opens the value and its capital closes it: with "x", the text "x1234X" gives
// 1234.
std::int32_t DecodificaAnalogico(std::string_view testo, std::string_view Lettera)
{
    if (!unCarattere(Lettera))
        return 0;
    const std::string maiuscola = Upper(Lettera);
    const auto t = traLettere(testo, Lettera[0], maiuscola[0]);
    return t && Isinteger(*t) ? LVal(*t) : 0;
}

// Decides whether the pool should go on reading. `letti` must already begin with the bytes kept
// for the port, since the trial decoding starts from an empty remainder and its result is used for
// the flags alone.
Completezza RispostaVG50Completa(std::span<const std::uint8_t> letti, std::string_view IndX, std::string_view IndY)
{
    std::vector<std::uint8_t> resto;
    // The fixed axis names keep both axes enabled, so completeness depends on the addresses and
    // not on the axis settings.
    const AngoliInclinometro a = DecodificaVG50(resto, letti, IndX, IndY, "X", "Y");
    if ((!indirizzoDato(IndX) || a.OkX) && (!indirizzoDato(IndY) || a.OkY))
        return Completezza::Intera;
    // Answers of any address, by their start, length, command and checksum;
    // the start of one whose bytes are still to come.
    const std::size_t n = letti.size();
    bool risposte = false;
    for (std::size_t p = 0; p < n; ++p) {
        const std::uint8_t* f = letti.data() + p;
        if (f[0] != kInizioVG50)
            continue;
        if (p + kRispostaVG50 > n) {
            // Near the end just the bytes that have arrived are tested: 77 alone or 77 0D 01 may
            // still become a reply, while 77 04 cannot. This return comes before the final choice,
            // so a started reply outweighs the whole ones already counted.
            if ((p + 1 >= n || f[1] == kLunghezzaRispostaVG50) && (p + 3 >= n || f[3] == kComandoRispostaVG50))
                return Completezza::Incompleta;
            continue;
        }
        unsigned somma = 0;
        for (std::size_t k = 1; k + 1 < kRispostaVG50; ++k)
            somma += f[k];
        if (f[1] == kLunghezzaRispostaVG50 && f[3] == kComandoRispostaVG50 &&
            (somma & 0xFF) == f[kRispostaVG50 - 1]) {
            risposte = true;
            // The loop's own increment supplies the last step, landing on the byte after the
            // reply.
            p += kRispostaVG50 - 1;
        }
    }
    return risposte ? Completezza::Righe : Completezza::Intera;
}

bool RispostaBinarioCompleta(std::span<const std::uint8_t> letti)
{
    std::vector<std::uint8_t> resto;
    // The decoder sets both flags together, so testing X covers Y as well.
    return DecodificaBinario(resto, letti).OkX;
}

namespace {

// The left and the right letter of an axis; none when either is not one
// character (the axis is not read).
std::optional<std::pair<char, char>> lettereAsse(std::string_view sx, std::string_view dx)
{
    if (!unCarattere(sx) || !unCarattere(dx))
        return std::nullopt;
    return std::pair{sx[0], dx[0]};
}

bool asseCompleto(std::string_view testo, const std::optional<std::pair<char, char>>& l)
{
    // An axis without usable letters counts as complete; otherwise the read would wait for a value
    // that can't be recognised.
    return !l || traLettere(testo, l->first, l->second).has_value();
}

// The axis's letters twice, each pair in order.
bool asseDueVolte(std::string_view testo, const std::optional<std::pair<char, char>>& l)
{
    // The opposite default to asseCompleto: an unused axis must not end the read on its own.
    if (!l)
        return false;
    const std::size_t a = testo.find(l->first);
    const std::size_t b = a == std::string_view::npos ? a : testo.find(l->second, a + 1);
    // The second search starts after the first closing letter, so one pair is not counted twice.
    // With X and x, "X1xX2x" qualifies, which ends the read even if the other axis is absent.
    return b != std::string_view::npos && traLettere(testo.substr(b + 1), l->first, l->second).has_value();
}

bool assiCompleti(std::string_view testo, const std::optional<std::pair<char, char>>& x,
                  const std::optional<std::pair<char, char>>& y)
{
    return (asseCompleto(testo, x) && asseCompleto(testo, y)) || asseDueVolte(testo, x) || asseDueVolte(testo, y);
}

} // namespace

bool RispostaRS485Completa(std::string_view testo, std::string_view SxX, std::string_view DxX, std::string_view SxY,
                           std::string_view DxY)
{
    return assiCompleti(testo, lettereAsse(SxX, DxX), lettereAsse(SxY, DxY));
}

bool RispostaAnalogicoCompleta(std::string_view testo, std::string_view LtrX, std::string_view LtrY)
{
    // The capitals act as the closing letters here, matching the delimiters DecodificaAnalogico
    // uses.
    const std::string X = Upper(LtrX);
    const std::string Y = Upper(LtrY);
    return assiCompleti(testo, lettereAsse(LtrX, X), lettereAsse(LtrY, Y));
}

void InclinazioneToGradiLimite(std::int32_t Valore, std::int32_t Bolla, std::int32_t Min, std::int32_t Max, bool Inv,
                               double& Gradi, bool& Ok)
{
    // Both limits are exclusive, so a reading on a limit is refused. Passing this test also proves
    // that Max is above Min, which keeps the division below from having a zero span.
    Ok = Min < Valore && Valore < Max;
    if (!Ok) {
        Gradi = 0.0;
        return;
    }
    // Converting before subtracting avoids 32-bit overflow with widely spaced limits.
    const double span = std::fabs(static_cast<double>(Max) - static_cast<double>(Min));
    // With limits 0 and 1000 and the bubble at 500, a reading of 700 gives 200 / 1000 x 90 = 18
    // degrees, or -18 when reversed.
    Gradi = (static_cast<double>(Valore) - static_cast<double>(Bolla)) / span * 90.0;
    if (Inv)
        Gradi = -Gradi;
}

// The reading is already in degrees, so no scaling is applied: 3.5 with the bubble at 1.0 gives
// 2.5, or -2.5 when reversed.
void InclinazioneToGradiBolla(double Valore, double Bolla, bool OkIn, bool Inv, double& Gradi, bool& Ok)
{
    Ok = OkIn;
    Gradi = OkIn ? (Inv ? -(Valore - Bolla) : Valore - Bolla) : 0.0;
}

// The pool is held by reference and must outlive this object.
TGestioneInclinazione::TGestioneInclinazione(TPorteUsate& pool) : pool_(pool) {}

void TGestioneInclinazione::scrivi(std::string_view Port, const std::vector<std::uint8_t>& frame)
{
    pool_.ScritturaByteSuSeriale(Port, frame, kPausaScrittura);
}

// Runs one binary read in three steps: copy the port's kept bytes, read until `completa` is
// satisfied, then decode and store the new remainder. The mutex is released during the serial
// read, so BufferInclBinary need not wait for a slow device. Callers must take turns on a port,
// because its stored entry is empty while decoding runs.
template <class Completa, class Decodifica>
AngoliInclinometro TGestioneInclinazione::conResto(std::string_view Port, Completa&& completa,
                                                   Decodifica&& decodifica)
{
    const std::string chiave = chiavePorta(Port);
    std::vector<std::uint8_t> prima;
    {
        std::lock_guard lock(m_);
        if (const auto it = resti_.find(chiave); it != resti_.end())
            prima = it->second;
    }
    // Read on until the reply is whole, the kept bytes first.
    std::vector<std::uint8_t> tutti;
    const std::vector<std::uint8_t> letti = pool_.LetturaRispostaDaSeriale(
        Port,
        [&](std::span<const std::uint8_t> b) {
            // Rebuilt from the kept bytes at each call, so the check sees a frame that began in
            // the previous read as one piece.
            tutti.assign(prima.begin(), prima.end());
            tutti.insert(tutti.end(), b.begin(), b.end());
            return completa(std::span<const std::uint8_t>(tutti));
        },
        kPausaLettura);
    std::vector<std::uint8_t> resto;
    {
        std::lock_guard lock(m_);
        resto = std::move(resti_[chiave]);
    }
    // The decoder joins `resto` and `letti` itself; passing `tutti` here would count the kept
    // bytes twice.
    const AngoliInclinometro out = decodifica(resto, std::span<const std::uint8_t>(letti));
    std::lock_guard lock(m_);
    resti_[chiave] = std::move(resto);
    return out;
}

void TGestioneInclinazione::IniziaInclinometroVG50(std::string_view Port)
{
    for (int a = 0; a < kIndirizziVG50; ++a) {
        const std::string ind = std::to_string(a);
        // The address is passed for both axes, so its set and save frames go out twice, 24 writes
        // over the six addresses.
        FreqInclinometroVG50(Port, ind, "", ind, "");
    }
}

void TGestioneInclinazione::FreqInclinometroVG50(std::string_view Port, std::string_view IndX, std::string_view FreqX,
                                                 std::string_view IndY, std::string_view FreqY)
{
    auto imposta = [&](std::string_view ind, std::string_view freq) {
        if (!indirizzoDato(ind))
            return;
        // The frame has one byte for the address, while decoding compares the full number, so an
        // address outside 0..255 would not match a reply.
        const auto a = static_cast<std::uint8_t>(LVal(ind));
        scrivi(Port, FrameFrequenzaVG50(a, static_cast<std::uint8_t>(LVal(freq))));
        // The save frame follows the setting for the same address, before the other axis is
        // handled.
        scrivi(Port, FrameSalvaVG50(a));
    };
    imposta(IndX, FreqX);
    imposta(IndY, FreqY);
}

// Both requests go out, X first, before a reply is read. Call this before RiceviInclinometroVG50,
// which sends nothing itself. If both axes share an address, it is asked twice.
void TGestioneInclinazione::InviaInclinometroVG50(std::string_view Port, std::string_view IndX, std::string_view IndY)
{
    for (std::string_view ind : {IndX, IndY})
        if (indirizzoDato(ind))
            scrivi(Port, FrameLetturaVG50(static_cast<std::uint8_t>(LVal(ind))));
}

AngoliInclinometro TGestioneInclinazione::RiceviInclinometroVG50(std::string_view Port, std::string_view IndX,
                                                                 std::string_view IndY, std::string_view AsseX,
                                                                 std::string_view AsseY)
{
    return conResto(
        Port, [&](std::span<const std::uint8_t> b) { return RispostaVG50Completa(b, IndX, IndY); },
        [&](std::vector<std::uint8_t>& resto, std::span<const std::uint8_t> letti) {
            return DecodificaVG50(resto, letti, IndX, IndY, AsseX, AsseY);
        });
}

void TGestioneInclinazione::IniziaInclinometroRS485(std::string_view Port, std::string_view LtrX,
                                                    std::string_view LtrY)
{
    for (std::string_view l : {LtrX, LtrY})
        if (unCarattere(l)) {
            const auto c = static_cast<std::uint8_t>(l[0]);
            scrivi(Port, {c, c});
        }
}

AngoliInclinometro TGestioneInclinazione::RiceviInclinometroRS485(std::string_view Port, std::string_view SxX,
                                                                  std::string_view DxX, std::string_view SxY,
                                                                  std::string_view DxY)
{
    // Text replies bypass the kept bytes, so a value cut off at the end of one read is not joined
    // to the next.
    const std::string testo = pool_.LetturaRispostaTesto(Port, [&](std::string_view t) {
        return RispostaRS485Completa(t, SxX, DxX, SxY, DxY) ? Completezza::Intera : Completezza::Incompleta;
    });
    return DecodificaRS485(testo, SxX, DxX, SxY, DxY);
}

// One checked frame is enough to stop reading. Bytes of an unfinished frame after it stay with the
// port and lead the next read.
AngoliInclinometro TGestioneInclinazione::RiceviInclinometroBinario(std::string_view Port)
{
    return conResto(
        Port,
        [](std::span<const std::uint8_t> b) {
            return RispostaBinarioCompleta(b) ? Completezza::Intera : Completezza::Incompleta;
        },
        [](std::vector<std::uint8_t>& resto, std::span<const std::uint8_t> letti) {
            return DecodificaBinario(resto, letti);
        });
}

void TGestioneInclinazione::RiceviInclinometroAnalogico(std::string_view Port, std::string_view LtrX,
                                                        std::string_view LtrY, std::int32_t& ValX, std::int32_t& ValY)
{
    const std::string testo = pool_.LetturaRispostaTesto(Port, [&](std::string_view t) {
        return RispostaAnalogicoCompleta(t, LtrX, LtrY) ? Completezza::Intera : Completezza::Incompleta;
    });
    // Both values come from the same text, so X and Y belong to one read.
    ValX = DecodificaAnalogico(testo, LtrX);
    ValY = DecodificaAnalogico(testo, LtrY);
}

// Returns a copy made under the lock, so the caller can use it while another read replaces the
// stored bytes. A port without an entry gives an empty vector.
std::vector<std::uint8_t> TGestioneInclinazione::BufferInclBinary(std::string_view Port) const
{
    std::lock_guard lock(m_);
    const auto it = resti_.find(chiavePorta(Port));
    return it == resti_.end() ? std::vector<std::uint8_t>{} : it->second;
}

} // namespace velkor
