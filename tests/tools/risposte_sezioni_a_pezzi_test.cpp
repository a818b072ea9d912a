// labels: sections serial links
// The serial section and rate boxes' replies however the line cuts them:
// each transcript (the replies to a run of status and dosing requests) goes
// through the link's own exchanges (GetStatus, GetDosage: request, read on
// the device port pool, checksum, sentence, the kind's reading, the
// records) whole, in 1-byte and 7-byte pieces written back to back, and in
// two halves with a pause longer than the port's 10 ms of line silence
// between them (a USB adapter's latency timer splits a reply so), and leaves
// the same records in the same order.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/lavoro_corrente.h"
#include "peers/pty_peer.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"
#include "support/temp_dir.h"
#include "tools/device_names.h"
#include "tools/gestione_sezioni.h"

namespace velkor {
namespace {

using testpeers::PtyPair;

// The boxes' checksum, worked out here on its own: "*" and the XOR of
// every character after "$", upper-case hex.
std::string conChecksum(std::string_view s)
{
    unsigned x = 0;
    for (char c : s.substr(1))
        x ^= static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", x);
    return std::string(s) + "*" + hex;
}

// How a reply is cut on the line: 0 whole, n > 0 pieces of n bytes back to
// back, -1 two halves with a pause.
struct Taglio {
    const char* nome;
    int pezzo;
};
constexpr Taglio kTagli[] = {{"whole", 0}, {"1-byte pieces", 1}, {"7-byte pieces", 7}, {"two halves", -1}};

// Plays the box on the master side: every request line gets the next reply
// queued for it, cut as asked. The reply starts as soon as the request is
// known (before its last bytes: the program writes 10 ms a byte), so the
// box is never late for the program's reply window, however loaded the
// machine; of two halves, the second follows 40 ms after the request's end.
class Box {
public:
    Box(const PtyPair& pty, std::map<std::string, std::deque<std::string>> risposte, int pezzo)
        : pty_(pty), risposte_(std::move(risposte)), pezzo_(pezzo), t_([this](std::stop_token st) { ciclo(st); })
    {
    }

private:
    void ciclo(std::stop_token st)
    {
        std::string riga;
        std::string seconda; // the second half, after the request's end
        bool risposto = false;
        while (!st.stop_requested()) {
            for (char c : pty_.receive(2)) {
                riga += c;
                if (!risposto)
                    risposto = rispondi(riga, seconda);
                if (c != '\n')
                    continue;
                if (!seconda.empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    pty_.send(seconda);
                    seconda.clear();
                }
                riga.clear();
                risposto = false;
            }
        }
    }
    // The request is known once one request line alone begins so.
    bool rispondi(const std::string& riga, std::string& seconda)
    {
        std::deque<std::string>* coda = nullptr;
        for (auto& [richiesta, risposte] : risposte_) {
            if (!(richiesta + "\r\n").starts_with(riga))
                continue;
            if (coda)
                return false;
            coda = &risposte;
        }
        if (!coda || coda->empty())
            return false;
        const std::string s = coda->front();
        coda->pop_front();
        if (pezzo_ == 0) {
            pty_.send(s);
        } else if (pezzo_ > 0) {
            for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(pezzo_))
                pty_.send(s.substr(i, static_cast<std::size_t>(pezzo_)));
        } else {
            pty_.send(s.substr(0, s.size() / 2));
            seconda = s.substr(s.size() / 2);
        }
        return true;
    }

    const PtyPair& pty_;
    std::map<std::string, std::deque<std::string>> risposte_;
    int pezzo_;
    std::jthread t_;
};

enum class Scambio { Stato, Dosaggio };

struct Trascrizione {
    const char* nome;
    TipoSezioni tipo;
    int sezioni;
    // The request lines as they reach the box, each with its replies.
    std::map<std::string, std::deque<std::string>> risposte;
    std::vector<Scambio> scambi;
    std::vector<std::string> attesi; // the records after each exchange
};

// The records a reply can change: per section what the box holds (B) and
// whether it is forced closed (F); on a sprayer box also the general and
// proportional valves, the pulses and the pressure.
std::string registri(const TGestioneSezioniGen& l, int n)
{
    std::string b, f;
    for (int i = 1; i <= n; ++i) {
        b += l.Sezione(i)->BoxAperta.load() ? '1' : '0';
        f += l.Sezione(i)->ChiusaForzata.load() ? '1' : '0';
    }
    if (!l.ModDosaggio())
        return "B" + b + " F" + f;
    const RecordDosaggio& d = l.Dosaggio();
    char dos[96];
    std::snprintf(dos, sizeof dos, " G%d P%d%d I%d p%.1f", d.SezioneGen.BoxAperta.load() ? 1 : 0,
                  d.SezionePro1.BoxAperta.load() ? 1 : 0, d.SezionePro2.BoxAperta.load() ? 1 : 0, d.Impulsi.load(),
                  d.PressioneReale.load());
    return "B" + b + " F" + f + dos;
}

std::vector<Trascrizione> trascrizioni()
{
    const std::string geo = conChecksum("$PAVPBMT,V");
    const std::string dosaggio3 = "01AZZERAFLUX";
    return {
        {"GeoSystem 260: the box's switches, an echo before the answer, a wrong checksum",
         TipoSezioni::GeoSystem,
         4,
         {{geo,
           {conChecksum("$PAVPBMT,V,0,0,1,0,1,1") + "\r\n",
            conChecksum("$PAVPBMT,S,092") + "\r\n" + conChecksum("$PAVPBMT,V,0,0,0,1,1,0") + "\r\n",
            "$PAVPBMT,V,0,0,1,1,1,1*00\r\n", conChecksum("$PAVPBMT,V,0,0,1,1,1,1") + "\r\n"}}},
         {Scambio::Stato, Scambio::Stato, Scambio::Stato, Scambio::Stato},
         {"B0000 F0100", "B0000 F1001", "B0000 F1001",
          "B0000 F0000"}},
        {"Hydra: answers without sentences",
         TipoSezioni::Hydra,
         3,
         {{conChecksum("$PMCESCT,I"), {"HYDR1,x,y,1,0,1\r\n", "HYDR1,x,y,0,1,1\r\n", "HYDR0,x,y,1,1,1\r\n"}}},
         {Scambio::Stato, Scambio::Stato, Scambio::Stato},
         {"B101 F000", "B011 F000", "B000 F000"}},
        {"Sprayer 3: dosing and status lines",
         TipoSezioni::Sprayer3,
         2,
         {{dosaggio3, {"Flux=650\r\nPress=2.5\r\nLitri=300\r\n", "Flux=12.4\r\nPress=3.75\r\nLitri=8\r\n"}},
          {"01",
           {"OutGen=Orario\r\nOut1=Orario\r\nOut2=AntiOrario\r\nOutVolumetrico1=AntiOrario\r\n",
            "OutGen=AntiOrario\r\nOut2=Orario\r\nOutVolumetrico1=Orario\r\n"}}},
         {Scambio::Dosaggio, Scambio::Stato, Scambio::Dosaggio, Scambio::Stato},
         {"B00 F00 G0 P00 I650 p2.5", "B10 F00 G1 P01 I650 p2.5", "B10 F00 G1 P01 I12 p3.8",
          "B11 F00 G0 P10 I12 p3.8"}},
    };
}

class RisposteSezioniAPezzi : public ::testing::TestWithParam<int> {};

TEST_P(RisposteSezioniAPezzi, EveryTranscriptLeavesTheSameRecordsHoweverTheLineCutsIt)
{
    const Trascrizione t = trascrizioni()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(t.nome);
    for (const Taglio& taglio : kTagli) {
        SCOPED_TRACE(taglio.nome);
        // A box starved past the program's reply window (a loaded machine)
        // shows as a missed reply: such a run is tried again, up to three
        // times. A reader that cannot put the pieces together fails every
        // time.
        std::vector<std::string> letti;
        for (int prova = 0; prova < 3 && letti != t.attesi; ++prova) {
            Impostazioni imp;
            testing::TempDir dir;
            DeviceIoHooks hooks;
            hooks.traccia = [](std::string_view) {};
            DeviceIoEnv env(imp, dir.path(), hooks);
            PtyPair pty;
            TPorteUsate porte(env, platform::PortResolver(platform::PortResolverConfig{{{"COM7", pty.slavePath()}}, {}}));
            TSchedeLan lan(env, OpzioniLan{});
            TAttrezzo attrezzo;
            {
                auto a = std::make_unique<TDatiAttrezzo>();
                a->DevAttrezzatura[1] = NomiControlloriSezioni()[static_cast<std::size_t>(t.tipo)];
                a->Sections = t.sezioni;
                a->GestioneSezioniDev.Porta = "COM7";
                a->GestioneSezioniDev.BaudRate = 115200;
                a->GestioneSezioniDev.MillisecGenAttesa = 100000;
                a->GestioneSezioniDev.MillisecSezAttesa = 100000;
                std::vector<std::unique_ptr<TDatiAttrezzo>> tutte;
                tutte.push_back(std::move(a));
                attrezzo.Sostituisci(std::move(tutte), 0);
            }
            LavoroCorrente lavoro;
            GnssState gnss;
            DipendenzeGestioneSezioni d;
            d.Attrezzo = &attrezzo;
            d.Porte = &porte;
            d.Lan = &lan;
            d.Lavoro = &lavoro;
            d.Gnss = &gnss;
            TGestioneSezioniGen link(std::move(d));
            // Started once, the link learns its kind and its port; stopped, its
            // exchanges are run one by one from here (as its worker runs them)
            // on the port opened again.
            link.AttivaThread();
            ASSERT_TRUE(link.ThreadAttivo());
            ASSERT_TRUE(link.DisattThread());
            porte.ApriPorta("COM7", 115200);
            ASSERT_GE(porte.IndicePorta("COM7"), 0);
            (void)pty.receive(20); // what the worker wrote before it stopped
            Box box(pty, t.risposte, taglio.pezzo);
            letti.clear();
            for (Scambio s : t.scambi) {
                if (s == Scambio::Stato)
                    link.GetStatus();
                else
                    link.GetDosage();
                letti.push_back(registri(link, t.sezioni));
            }
            porte.ChiudiPorta("COM7");
        }
        EXPECT_EQ(letti, t.attesi);
    }
}

std::string nomeCaso(const ::testing::TestParamInfo<int>& i)
{
    constexpr const char* kNomi[] = {"GeoSystem", "Hydra", "Sprayer3"};
    return kNomi[i.param];
}

INSTANTIATE_TEST_SUITE_P(Trascrizioni, RisposteSezioniAPezzi, ::testing::Values(0, 1, 2), nomeCaso);

// The reading's own rule of a whole reply.
TEST(RispostaSezioniCompleta, AReplyIsWholeWithTheLineEndOfWhatIsRead)
{
    const std::string v = "$PAVPBMT,V";
    const std::string eco = conChecksum("$PAVPBMT,S,092") + "\r\n";
    using enum StatoRispostaSezioni;
    struct Caso {
        std::string risposta;
        std::string richiesta;
        StatoRispostaSezioni stato;
    } casi[] = {
        {"", v, Incompleta},
        {"$PAVPBMT,V,0,0,1", v, Incompleta},
        {conChecksum("$PAVPBMT,V,0,0,1"), v, Incompleta},
        {conChecksum("$PAVPBMT,V,0,0,1") + "\r", v, Intera},
        {eco, v, Incompleta}, // another sentence: the answer is still to come
        {eco + "$PAVPBMT,V,0", v, Incompleta},
        {eco + conChecksum("$PAVPBMT,V,0,0,1") + "\r\n", v, Intera},
        {"garbage $PAV\r\n", v, Incompleta},
        {"HYDR1,x,y,1", "$PMCESCT,I", Incompleta},
        {"HYDR1,x,y,1,0,1\r\n", "$PMCESCT,I", Righe},
        {"OutGen=Orario\r\nOut1=Ora", "01", Incompleta},
        {"OutGen=Orario\r\n", "01", Righe}, // more lines may follow
        {"Flux=650\n", "01AZZERAFLUX", Righe},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(RispostaSezioniCompleta(c.risposta, c.richiesta), c.stato) << c.risposta;
}

// A box whose bytes never make a whole reply (noise with no line end):
// every reply read of the running link goes on to its cap; stopped, the
// link still ends within its own closing bound, the box's all-closed state
// included, as no reply read goes on once the stop is asked.
TEST(ArrestoSezioni, ABoxStreamingNoiseLetsTheLinkStopWithinItsBound)
{
    Impostazioni imp;
    testing::TempDir dir;
    DeviceIoHooks hooks;
    hooks.traccia = [](std::string_view) {};
    DeviceIoEnv env(imp, dir.path(), hooks);
    PtyPair pty;
    TPorteUsate porte(env, platform::PortResolver(platform::PortResolverConfig{{{"COM7", pty.slavePath()}}, {}}));
    TSchedeLan lan(env, OpzioniLan{});
    TAttrezzo attrezzo;
    {
        auto a = std::make_unique<TDatiAttrezzo>();
        a->DevAttrezzatura[1] = NomiControlloriSezioni()[static_cast<std::size_t>(TipoSezioni::Sprayer3)];
        a->Sections = 4;
        a->GestioneSezioniDev.Porta = "COM7";
        a->GestioneSezioniDev.BaudRate = 115200;
        a->GestioneSezioniDev.MillisecGenAttesa = 50;
        a->GestioneSezioniDev.MillisecSezAttesa = 50;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutte;
        tutte.push_back(std::move(a));
        attrezzo.Sostituisci(std::move(tutte), 0);
    }
    LavoroCorrente lavoro;
    GnssState gnss;
    DipendenzeGestioneSezioni d;
    d.Attrezzo = &attrezzo;
    d.Porte = &porte;
    d.Lan = &lan;
    d.Lavoro = &lavoro;
    d.Gnss = &gnss;

    std::mutex m;
    std::string ricevuti;
    std::jthread rumore([&](std::stop_token st) {
        while (!st.stop_requested()) {
            pty.send("x");
            const std::string r = pty.receive(5);
            std::lock_guard lock(m);
            ricevuti += r;
        }
    });
    auto righe = [&] {
        std::lock_guard lock(m);
        return std::count(ricevuti.begin(), ricevuti.end(), '\n');
    };
    TGestioneSezioniGen link(std::move(d));
    link.AttivaThread();
    ASSERT_TRUE(link.ThreadAttivo());
    // Requests are going out, and their replies are read to the cap.
    for (int i = 0; i < 600 && righe() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(righe(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    link.SegnalaArresto();
    EXPECT_TRUE(link.AttendiArresto(std::chrono::steady_clock::now())) << "the box's own closing bound";
    rumore.request_stop();
    rumore.join();
    EXPECT_NE(ricevuti.find("01cmd=AAAAAXX\r\n"), std::string::npos) << ricevuti;
}

} // namespace
} // namespace velkor
