// labels: ntrip links
// The caster's answer and the RTCM 3 frames as the client reads them: only
// whole frames with a good CRC-24Q come out, everything else is dropped and
// counted, and each transcript gives the same answer and the same frames in
// the same order whether it arrives whole or in 1- or 7-byte pieces.
#include "positioning/ntrip_protocollo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "peers/rtcm3.h"
#include "positioning/ntrip_client.h"

namespace velkor {
namespace {

using testpeers::frameRtcm3;
using Frames = std::vector<std::string>;

std::span<const std::uint8_t> byte(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string frame(int n, std::size_t lunghezza = 20)
{
    std::string corpo(lunghezza, static_cast<char>('A' + n % 26));
    corpo[0] = '\xd3'; // a preamble byte inside a message is no frame start
    return frameRtcm3(static_cast<std::uint16_t>(1074 + n), corpo);
}

TEST(DivisoreRtcm3, OnlyWholeFramesWithAGoodCrcComeOut)
{
    std::string guasto = frameRtcm3(1090, std::string(20, 'Q'));
    guasto[8] ^= 0x01;
    // A preamble inside the bad frame claims a length past the good frame
    // after it: that frame waits for the bytes the claim needs, then comes.
    std::string guastoD3 = frame(7);
    guastoD3[8] ^= 0x01;
    const std::string vuoto = [] {
        std::string f("\xd3\x00\x00", 3);
        const std::uint32_t crc = testpeers::crc24q(f);
        f += static_cast<char>(crc >> 16);
        f += static_cast<char>((crc >> 8) & 0xFF);
        f += static_cast<char>(crc & 0xFF);
        return f;
    }();
    const std::string troncato = frame(8).substr(0, 15);
    struct Caso {
        const char* nome;
        std::string ingresso;
        Frames attesi;
        std::uint64_t scartati;
        std::size_t inAttesa;
    };
    const Caso casi[] = {
        {"back to back", frame(1) + frame(2), {frame(1), frame(2)}, 0, 0},
        {"noise between", "xyz" + frame(1) + std::string(5, '\0') + frame(2) + "\r\n", {frame(1), frame(2)}, 10, 0},
        {"a byte changed", frame(1) + guasto + frame(2), {frame(1), frame(2)}, guasto.size(), 0},
        // A stray 0xD3 whose length reaches over the good frame after it.
        {"false preamble", std::string("\xd3\x00\x10", 3) + frame(3), {frame(3)}, 3, 0},
        {"longest message", frame(4, 1021), {frame(4, 1021)}, 0, 0},
        {"empty message", vuoto, {vuoto}, 0, 0},
        {"bad frame, preamble inside", frame(1) + guastoD3 + frame(2) + std::string(600, 'n'),
         {frame(1), frame(2)}, guastoD3.size() + 600, 0},
        {"a trickle of zeros", std::string(20, '\0'), {}, 20, 0},
        {"cut at the end", frame(5) + troncato, {frame(5)}, 0, troncato.size()},
        {"preamble alone at the end", frame(6) + "\xd3", {frame(6)}, 0, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        DivisoreRtcm3 d;
        Frames usciti;
        d.Aggiungi(byte(c.ingresso), [&](std::span<const std::uint8_t> f) {
            ASSERT_LE(f.size(), kNtripMaxFrame);
            usciti.emplace_back(reinterpret_cast<const char*>(f.data()), f.size());
        });
        EXPECT_EQ(usciti, c.attesi);
        EXPECT_EQ(d.Frame(), c.attesi.size());
        EXPECT_EQ(d.ByteScartati(), c.scartati);
        EXPECT_EQ(d.InAttesa(), c.inAttesa);
        // A connection's end drops a frame begun: never joined to new bytes.
        d.Azzera();
        EXPECT_EQ(d.InAttesa(), 0u);
        EXPECT_EQ(d.ByteScartati(), c.scartati + c.inAttesa);
        d.Aggiungi(byte(frame(9)), [&](std::span<const std::uint8_t> f) { usciti.emplace_back(reinterpret_cast<const char*>(f.data()), f.size()); });
        EXPECT_EQ(usciti.back(), frame(9));
    }
    // The table-driven CRC agrees with the bit-by-bit one of the peers.
    for (const std::string& s : {std::string(), std::string("\xd3\x00\x00", 3), frame(1), frame(4, 1021)})
        EXPECT_EQ(Crc24q(byte(s)), testpeers::crc24q(s));
}

// What a reader made of a transcript.
struct Lettura {
    RispostaNtrip risposta;
    Frames frame;
    std::uint64_t scartati = 0;
    std::uint64_t crcErrati = 0;
    std::size_t inAttesa = 0;
    std::vector<std::string> basi;
    bool operator==(const Lettura&) const = default;
};

Lettura leggi(std::string_view transcript, bool tabella, std::size_t pezzo)
{
    Lettura out;
    LettoreRispostaNtrip l(tabella);
    const auto raccogli = [&](std::span<const std::uint8_t> f) {
        out.frame.emplace_back(reinterpret_cast<const char*>(f.data()), f.size());
    };
    for (std::size_t i = 0; i < transcript.size(); i += pezzo)
        l.Aggiungi(transcript.substr(i, pezzo), raccogli);
    l.Chiudi();
    out.risposta = l.Risposta();
    out.scartati = l.Frame().ByteScartati();
    out.crcErrati = l.Frame().CrcErrati();
    out.inAttesa = l.Frame().InAttesa();
    if (out.risposta.Tipo == TipoRisposta::Tabella)
        out.basi = ListaBasiDaTabella(l.Testo());
    return out;
}

// A recorded reply (GPSD's regression logs): the bytes after the "#" lines.
std::string registrato(const char* nome)
{
    std::ifstream in(std::filesystem::path(VELKOR_TESTDATA_DIR) / "gnss-logs" / nome, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    while (s.starts_with("#"))
        s.erase(0, s.find('\n') + 1);
    return s;
}

// The log keeps text lines with LF alone; on the wire they end with CR LF.
std::string conCrLf(std::string_view testo)
{
    std::string out;
    for (const char c : testo) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TEST(LettoreRispostaNtrip, EachTranscriptGivesTheSameAnswerAndFramesWholeOrInPieces)
{
    std::string frame5;
    for (int i = 0; i < 5; ++i)
        frame5 += frame(i, 10 + 40 * static_cast<std::size_t>(i));
    std::string guasto = frame(11);
    guasto[5] ^= 0x40;
    const std::string naujoks = registrato("naujoks-ntrip.log");
    const std::size_t icy = naujoks.find("ICY 200 OK\n\n");
    ASSERT_NE(icy, std::string::npos);
    const std::string naujoksRisposta = naujoks.substr(icy);
    const std::string rtcm2 = naujoksRisposta.substr(12);
    const std::string tabellaReale = registrato("ntrip_sourcetable.log");
    ASSERT_TRUE(tabellaReale.starts_with("SOURCETABLE 200 OK"));
    const std::string corpo = frame(1) + frame(2);
    char lunghezza[16];
    std::snprintf(lunghezza, sizeof lunghezza, "%zx\r\n", corpo.size());

    struct Caso {
        const char* nome;
        std::string transcript;
        bool tabella;
        TipoRisposta tipo;
        std::size_t frame;      // whole frames out
        std::size_t basi;       // mount points of the table
    };
    const Caso casi[] = {
        {"ICY, empty line, frames", "ICY 200 OK\r\n\r\n" + frame5, false, TipoRisposta::Flusso, 5, 0},
        {"ICY, frames at once", "ICY 200 OK\r\n" + frame5, false, TipoRisposta::Flusso, 5, 0},
        {"ICY, a CR of the stream", "ICY 200 OK\r\n\r" + frame5, false, TipoRisposta::Flusso, 5, 0},
        {"ICY, noise and a bad frame", "ICY 200 OK\r\n\r\n" + frame(1) + "junk\r\n" + guasto + frame(2),
         false, TipoRisposta::Flusso, 2, 0},
        {"HTTP/1.1 stream", "HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\nNtrip-Version: Ntrip/2.0\r\n\r\n" + frame5,
         false, TipoRisposta::Flusso, 5, 0},
        // Chunked coding (not sent to an HTTP/1.0 request): the chunk lines
        // are no frame and go; frames within a chunk come through.
        {"chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(lunghezza) + corpo +
                             "\r\n0\r\n\r\n", false, TipoRisposta::Flusso, 2, 0},
        {"401", "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n" + frame(1), false,
         TipoRisposta::NonAutorizzato, 0, 0},
        {"404", "HTTP/1.1 404 Not Found\r\n\r\n", false, TipoRisposta::NonTrovato, 0, 0},
        {"garbage status", "ERROR - Bad Mountpoint\r\n", false, TipoRisposta::Altro, 0, 0},
        {"header never ends", "HTTP/1.1 200 OK\r\nServer: x\r\n", false, TipoRisposta::Altro, 0, 0},
        {"table for a stream", "SOURCETABLE 200 OK\r\n\r\nSTR;B1;x\r\nENDSOURCETABLE\r\n", false, TipoRisposta::Tabella,
         0, 1},
        {"table", "SOURCETABLE 200 OK\r\n\r\nSTR;B1;x\r\nCAS;c\r\nSTR;B2;y\r\nENDSOURCETABLE\r\n" + frame(1), true,
         TipoRisposta::Tabella, 0, 2},
        {"stream for a table", "ICY 200 OK\r\n" + frame5, true, TipoRisposta::Flusso, 0, 0},
        {"recorded table", conCrLf(tabellaReale), true, TipoRisposta::Tabella, 0, 4},
        {"recorded table as logged (LF only)", tabellaReale, true, TipoRisposta::Altro, 0, 0},
        // RTCM 2 is no RTCM 3 frame: the stream is read, nothing comes out.
        {"recorded RTCM 2 stream", "ICY 200 OK\r\n\r\n" + rtcm2, false, TipoRisposta::Flusso, 0, 0},
        {"recorded stream as logged (LF only)", naujoksRisposta, false, TipoRisposta::Altro, 0, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const Lettura intera = leggi(c.transcript, c.tabella, c.transcript.size());
        EXPECT_EQ(intera.risposta.Tipo, c.tipo) << intera.risposta.Stato;
        EXPECT_EQ(intera.frame.size(), c.frame);
        EXPECT_EQ(intera.basi.size(), c.basi);
        for (const std::size_t pezzo : {std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(pezzo);
            EXPECT_TRUE(leggi(c.transcript, c.tabella, pezzo) == intera);
        }
    }
    // The dropped bytes of the noisy stream are the noise and the bad frame.
    const Lettura rumore = leggi(casi[3].transcript, false, 3);
    EXPECT_EQ(rumore.scartati, 6 + guasto.size());
    EXPECT_EQ(rumore.frame, (Frames{frame(1), frame(2)}));
}

TEST(MessaggioErroreNtrip, EveryLineFitsTheBoxAndTheReasonShows)
{
    struct Caso {
        ErroreNtrip errore;
        std::string dettaglio;
        std::vector<std::string> righe;
    };
    const Caso casi[] = {
        {ErroreNtrip::NonAutorizzato, "HTTP/1.0 401 Unauthorized",
         {"NTRIP: login refused by caster", "HTTP/1.0 401", "Unauthorized"}},
        {ErroreNtrip::Connessione, "connect to 127.0.0.1:2101 failed: Connection refused",
         {"NTRIP: caster not reachable", "connect to", "127.0.0.1:2101 failed:", "Connection refused"}},
        {ErroreNtrip::Risposta, std::string(80, 'x'),
         {"NTRIP: unexpected caster answer", std::string(22, 'x'), std::string(22, 'x'), std::string(19, 'x') + "..."}},
        {ErroreNtrip::NessunDato, "", {"NTRIP: no corrections arrive"}},
        {ErroreNtrip::Nessuno, "x", {}},
    };
    for (const Caso& c : casi) {
        const std::string m = MessaggioErroreNtrip(c.errore, c.dettaglio);
        std::vector<std::string> righe;
        for (std::size_t i = 0; i < m.size();) {
            const std::size_t lf = std::min(m.find('\n', i), m.size());
            righe.push_back(m.substr(i, lf - i));
            i = lf + 1;
        }
        EXPECT_EQ(righe, c.righe) << m;
        for (std::size_t i = 0; i < righe.size(); ++i)
            EXPECT_LE(righe[i].size(), i == 0 ? kNtripMaxTitoloMessaggio : kNtripMaxRigaMessaggio) << righe[i];
    }
}

} // namespace
} // namespace velkor
