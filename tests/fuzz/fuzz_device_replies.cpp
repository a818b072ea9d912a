// Any bytes as the reply of a device on a serial line or a LAN board; the
// first byte chooses the reader:
//   0 a section or rate controller's status and dosing reply (serial
//     sentences, "Key=" lines, the LAN boards' XML pages): the kind and the
//     number of sections from the next two bytes;
//   1 the autosteer sensors: the text sensor's "Analog<ch>=" reply (channel
//     from the next byte) and the register sensor's Modbus RTU reply;
//   2 the VG50 inclinometer's frames, 3 the binary "55 53" frames: the
//     bytes fed in reads whose lengths come from the next byte;
//   4 the RS485 and the integer text inclinometers' replies, the letters
//     from the next five bytes.
// Nothing may crash; a reading must come from bytes that hold one: a
// register reply taken has its CRC right, a text reading has its key, the
// bytes kept between reads stay below one frame, and a status
// reply never speaks of more sections than asked. The rules that say when a
// reply split over several reads is whole see every prefix of the bytes:
// a sensor reply once whole stays whole as bytes come (the reader stops at
// the first whole prefix), and a text reply is whole only with its key.
// The inclinometers' rules: the binary and text ones likewise stay whole
// once whole, and a binary reply taken as whole gives its reading; a VG50
// reply is whole when both addresses answered, and never taken as whole
// with one of them still owed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "guidance/guida_automatica_protocollo.h"
#include "platform/numbers.h"
#include "positioning/gestione_inclinazione.h"
#include "tools/protocollo_sezioni.h"

namespace {

using velkor::AngoliInclinometro;

void controllaAngoli(const AngoliInclinometro& a)
{
    if ((a.OkX && !std::isfinite(a.X)) || (a.OkY && !std::isfinite(a.Y)))
        std::abort();
}

// The bytes in reads of 1 ... 16 bytes (by `passo`), through `decodifica`;
// what is kept between reads never reaches `frame` bytes.
template <class F>
void aLetture(std::span<const std::uint8_t> b, std::uint8_t passo, std::size_t frame, F&& decodifica)
{
    std::vector<std::uint8_t> resto;
    const std::size_t n = 1 + passo % 16;
    for (std::size_t i = 0; i < b.size(); i += n) {
        controllaAngoli(decodifica(resto, b.subspan(i, std::min(n, b.size() - i))));
        if (resto.size() >= frame)
            std::abort();
    }
}

// Every prefix of `b` (up to 256 bytes) through the rule `intera`: once
// whole, whole as bytes come; `seIntera` sees each whole prefix.
template <class F, class G>
void prefissi(std::span<const std::uint8_t> b, F&& intera, G&& seIntera)
{
    bool prima = false;
    for (std::size_t k = 0; k <= std::min<std::size_t>(b.size(), 256); ++k) {
        const bool ora = intera(b.first(k));
        if (prima && !ora)
            std::abort();
        if (ora)
            seIntera(b.first(k));
        prima = ora;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t scelta = data[0];
    const std::uint8_t a = data[1];
    const std::span<const std::uint8_t> resto(data + 2, size - 2);
    const std::string_view testo(reinterpret_cast<const char*>(resto.data()), resto.size());

    switch (scelta % 5) {
    case 0: {
        if (resto.empty())
            return 0;
        const auto t = static_cast<velkor::TipoSezioni>(a % velkor::kTipiSezioni);
        const int n = resto[0] % 70;
        const std::string_view risposta = testo.substr(1);
        velkor::TGestioneSezioniDev dev;
        const std::string richiesta = velkor::RichiestaStato(t);
        const std::string frase = velkor::SelezionaFrase(risposta, richiesta);
        (void)velkor::ChecksumFraseValido(risposta, richiesta);
        const velkor::StatoLetto s = velkor::LeggiStato(t, frase, n, dev);
        if (s.Sezioni.size() > static_cast<std::size_t>(n))
            std::abort();
        const velkor::DosaggioLetto d = velkor::LeggiDosaggio(t, risposta);
        if ((d.Pressione && !std::isfinite(*d.Pressione)) || (d.Livello && !std::isfinite(*d.Livello)))
            std::abort();
        for (std::size_t k = 0; k <= std::min<std::size_t>(risposta.size(), 256); ++k)
            (void)velkor::RispostaSezioniCompleta(risposta.substr(0, k), richiesta);
        (void)velkor::ElementoXml(risposta, "led1");
        (void)velkor::RigaChiave(risposta, "OutGen");
        break;
    }
    case 1: {
        const std::int32_t canale = a % 16;
        const std::string chiave = "Analog" + std::to_string(canale);
        // A reading needs its key, then "=" (blanks may stand between).
        if (velkor::LetturaSensoreA(testo, canale)) {
            bool chiaveConUguale = false;
            for (std::size_t p = testo.find(chiave); p != std::string_view::npos && !chiaveConUguale;
                 p = testo.find(chiave, p + 1)) {
                const std::size_t u = testo.find_first_not_of(" \t", p + chiave.size());
                chiaveConUguale = u != std::string_view::npos && testo[u] == '=';
            }
            if (!chiaveConUguale)
                std::abort();
        }
        bool testoIntero = false;
        bool rtuIntera = false;
        for (std::size_t k = 0; k <= std::min<std::size_t>(resto.size(), 256); ++k) {
            const bool t = velkor::RispostaSensoreACompleta(testo.substr(0, k), canale);
            const bool r = velkor::RispostaRtuCompleta(resto.first(k));
            if ((testoIntero && !t) || (rtuIntera && !r))
                std::abort();
            if (t && testo.substr(0, k).find(chiave) == std::string_view::npos)
                std::abort();
            testoIntero = t;
            rtuIntera = r;
        }
        const velkor::RispostaSensoreB b = velkor::LetturaSensoreB(resto);
        if (b.Esito == velkor::EsitoRispostaB::Valida) {
            const std::vector<std::uint8_t> conCrc = velkor::ConCRC(resto.first(resto.size() - 2));
            if (!std::equal(conCrc.begin(), conCrc.end(), resto.begin(), resto.end()))
                std::abort();
        } else if (b.Valore != 0) {
            std::abort();
        }
        break;
    }
    case 2:
        aLetture(resto, a, 14, [](std::vector<std::uint8_t>& r, std::span<const std::uint8_t> l) {
            return velkor::DecodificaVG50(r, l, "0", "1", "X", "Y");
        });
        for (std::size_t k = 0; k <= std::min<std::size_t>(resto.size(), 256); ++k) {
            std::vector<std::uint8_t> r;
            const AngoliInclinometro x = velkor::DecodificaVG50(r, resto.first(k), "0", "1", "X", "Y");
            const velkor::Completezza c = velkor::RispostaVG50Completa(resto.first(k), "0", "1");
            if ((x.OkX && x.OkY && c != velkor::Completezza::Intera) ||
                (x.OkX != x.OkY && c == velkor::Completezza::Intera))
                std::abort();
        }
        break;
    case 3:
        aLetture(resto, a, 11, [](std::vector<std::uint8_t>& r, std::span<const std::uint8_t> l) {
            return velkor::DecodificaBinario(r, l);
        });
        prefissi(
            resto, [](std::span<const std::uint8_t> p) { return velkor::RispostaBinarioCompleta(p); },
            [](std::span<const std::uint8_t> p) {
                std::vector<std::uint8_t> r;
                if (!velkor::DecodificaBinario(r, p).OkX)
                    std::abort();
            });
        break;
    case 4: {
        if (resto.size() < 5)
            return 0;
        auto lettera = [&](std::size_t i) { return testo.substr(i, 1); };
        const std::string_view corpo = testo.substr(5);
        controllaAngoli(velkor::DecodificaRS485(corpo, lettera(0), lettera(1), lettera(2), lettera(3)));
        (void)velkor::DecodificaAnalogico(corpo, lettera(4));
        const std::span<const std::uint8_t> byteCorpo = resto.subspan(5);
        auto comeTesto = [](std::span<const std::uint8_t> p) {
            return std::string_view(reinterpret_cast<const char*>(p.data()), p.size());
        };
        prefissi(
            byteCorpo,
            [&](std::span<const std::uint8_t> p) {
                return velkor::RispostaRS485Completa(comeTesto(p), lettera(0), lettera(1), lettera(2), lettera(3));
            },
            [](std::span<const std::uint8_t>) {});
        prefissi(
            byteCorpo,
            [&](std::span<const std::uint8_t> p) {
                return velkor::RispostaAnalogicoCompleta(comeTesto(p), lettera(4), lettera(0));
            },
            [](std::span<const std::uint8_t>) {});
        break;
    }
    }
    return 0;
}
