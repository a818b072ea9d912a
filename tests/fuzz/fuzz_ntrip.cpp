// Any bytes as an NTRIP caster's answer: the status line, the header, a
// chunked or plain body, a source table, the corrections stream. The first
// byte picks the request (bit 0: the source table was asked for) and the
// size of the pieces the answer arrives in (bits 1-5, 1 to 32 bytes). The
// answer read whole and read in pieces must agree; every frame handed on is
// a whole RTCM 3 frame with a good CRC, no buffer grows past its cap, every
// stream byte is a frame's, dropped or waiting, and the operator's message
// and the mount point names stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "positioning/ntrip_client.h"
#include "positioning/ntrip_protocollo.h"

namespace {

using velkor::DivisoreRtcm3;
using velkor::LettoreRispostaNtrip;

void verifica(bool c)
{
    if (!c)
        std::abort();
}

struct Lettura {
    velkor::RispostaNtrip risposta;
    std::vector<std::uint8_t> frame; // all frames, back to back
    std::size_t quanti = 0;
    std::uint64_t scartati = 0;
    std::size_t attesa = 0;
    std::size_t testo = 0;
    std::vector<std::string> basi;
};

Lettura leggi(std::string_view dati, bool tabella, std::size_t pezzo)
{
    Lettura out;
    LettoreRispostaNtrip l(tabella);
    const DivisoreRtcm3::Consegna raccogli = [&](std::span<const std::uint8_t> f) {
        verifica(f.size() >= 6 && f.size() <= velkor::kNtripMaxFrame && f[0] == 0xD3);
        verifica(f.size() == 6 + ((static_cast<std::size_t>(f[1] & 0x03) << 8) | f[2]));
        verifica(velkor::Crc24q(f) == 0); // the CRC over a frame and its CRC
        out.frame.insert(out.frame.end(), f.begin(), f.end());
        ++out.quanti;
    };
    for (std::size_t i = 0; i < dati.size(); i += pezzo) {
        l.Aggiungi(dati.substr(i, pezzo), raccogli);
        verifica(l.Frame().InAttesa() < velkor::kNtripMaxFrame);
        verifica(l.Testo().size() <= velkor::kNtripMaxTabella + 1);
    }
    l.Chiudi();
    verifica(l.Deciso());
    out.risposta = l.Risposta();
    out.scartati = l.Frame().ByteScartati();
    out.attesa = l.Frame().InAttesa();
    out.testo = l.Testo().size();
    verifica(out.quanti == l.Frame().Frame());
    if (out.risposta.Tipo == velkor::TipoRisposta::Flusso && !tabella) {
        // Every stream byte is accounted for (the empty line after "ICY
        // 200 OK" belongs to the answer, not to the stream).
        const std::size_t flusso = dati.size() - out.risposta.InizioDati;
        const std::uint64_t contati = out.frame.size() + out.scartati + out.attesa;
        verifica(contati <= flusso && contati + 2 >= flusso);
    }
    if (out.risposta.Tipo == velkor::TipoRisposta::Tabella)
        out.basi = velkor::ListaBasiDaTabella(l.Testo());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool tabella = (data[0] & 1) != 0;
    const std::size_t pezzo = 1 + ((data[0] >> 1) & 0x1F);
    const std::string_view dati(reinterpret_cast<const char*>(data + 1), size - 1);

    const Lettura intera = leggi(dati, tabella, dati.size() + 1);
    const Lettura aPezzi = leggi(dati, tabella, pezzo);
    verifica(intera.risposta == aPezzi.risposta);
    verifica(intera.frame == aPezzi.frame && intera.quanti == aPezzi.quanti);
    verifica(intera.scartati == aPezzi.scartati && intera.attesa == aPezzi.attesa);
    verifica(intera.basi == aPezzi.basi);

    verifica(intera.risposta.Stato.size() <= velkor::kNtripMaxStato);
    for (const char c : intera.risposta.Stato)
        verifica(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
    for (const std::string& b : intera.basi)
        verifica(velkor::NomeMountPointValido(b));

    // The operator's message with the caster's status line as the reason.
    const std::string m = velkor::MessaggioErroreNtrip(velkor::ErroreNtrip::Risposta, intera.risposta.Stato);
    std::size_t righe = 0;
    for (std::size_t i = 0; i <= m.size(); ++righe) {
        const std::size_t lf = std::min(m.find('\n', i), m.size());
        verifica(lf - i <= (righe == 0 ? velkor::kNtripMaxTitoloMessaggio : velkor::kNtripMaxRigaMessaggio));
        i = lf + 1;
    }
    verifica(righe <= 4);

    // The status line and the header alone, as the first read may bring.
    const velkor::RispostaNtrip r = velkor::AnalizzaRisposta(dati, false);
    verifica(r.InizioDati <= dati.size());
    (void)velkor::TabellaCompleta(dati);
    return 0;
}
