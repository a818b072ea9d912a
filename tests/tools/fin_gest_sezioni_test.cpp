// labels: sections
// The section box window and the disease window without a display: the
// port and address fallbacks with a fake port lister, the restart colour
// cue, the rows shown per kind, the speed chooser, the disease grid geometry
// and the save of names and colours.
#include "tools/fin_gest_sezioni.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/attrezzo.h"
#include "support/temp_dir.h"

namespace velkor {
namespace {

struct Banco {
    Banco()
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        v.push_back(std::make_unique<TDatiAttrezzo>());
        attrezzo.Sostituisci(std::move(v), 0);
    }
    DipendenzeFinSezioni dipendenze(std::vector<std::string> righe)
    {
        DipendenzeFinSezioni d;
        d.Attrezzo = &attrezzo;
        d.Tipi = [this] { return tipi; };
        d.Ferma = [this] { eventi.push_back("ferma"); };
        d.Avvia = [this] { eventi.push_back("avvia"); };
        d.Colore = [this](std::optional<std::uint32_t> c) {
            eventi.push_back(!c ? "colore proprio" : *c == TFinGestSezioni::kColoreOliva ? "oliva" : "verde");
        };
        d.ListaSeriali = [righe](std::vector<std::string>& r, const std::string& porta) {
            r = righe;
            for (std::size_t i = 0; i < r.size(); ++i)
                if (r[i].substr(0, r[i].find(':')) == porta)
                    return static_cast<int>(i);
            return -1;
        };
        return d;
    }
    const TGestioneSezioniDev& dev() const { return attrezzo.Corrente()->GestioneSezioniDev; }

    TAttrezzo attrezzo;
    TipiSezioni tipi;
    std::vector<std::string> eventi;
};

TEST(FinGestSezioni, PortFallbackWhenTheToolsPortIsGone)
{
    struct Caso {
        const char* nome;
        std::string porta;
        std::vector<std::string> righe;
        std::string attesa;
        int riga;
        bool riavvio;
    };
    const std::vector<Caso> casi = {
        {"port still there", "COM3", {"COM1: - Serial port", "COM3: - Prolific port"}, "COM3", 1, false},
        {"COM1 first is passed over", "COM9", {"COM1: - Serial port", "COM3: - Prolific port"}, "COM3", 1, true},
        {"com1 in any case", "COM9", {"com1 : - Serial port", "COM4: - GPS (ACM)"}, "COM4", 1, true},
        {"COM1 alone is taken", "COM9", {"COM1: - Serial port"}, "COM1", 0, true},
        {"another port first is taken", "COM9", {"COM5: - Silicon labs", "COM1: - Serial port"}, "COM5", 0, true},
        {"no ports: nothing changes", "COM9", {}, "COM9", -1, false},
    };
    for (const Caso& c : casi) {
        Banco b;
        b.attrezzo.ModificaCorrente([&](TDatiAttrezzo& t) {
            t.GestioneSezioniDev.Porta = c.porta;
            t.GestioneSezioniDev.Indir = "192.168.1.203";
        });
        TFinGestSezioni f(b.dipendenze(c.righe));
        f.Mostra();
        EXPECT_EQ(b.dev().Porta, c.attesa) << c.nome;
        EXPECT_EQ(f.PortaScelta(), c.riga) << c.nome;
        EXPECT_EQ(f.IndirizzoScelto(), 2) << c.nome;
        const std::vector<std::string> riavvio = {"oliva", "ferma", "colore proprio", "verde", "avvia",
                                                  "colore proprio"};
        EXPECT_EQ(b.eventi, c.riavvio ? riavvio : std::vector<std::string>{}) << c.nome;
    }
}

TEST(FinGestSezioni, AddressSpeedAndRowsPerKind)
{
    Banco b;
    b.attrezzo.ModificaCorrente([](TDatiAttrezzo& t) {
        t.GestioneSezioniDev.Porta = "COM3";
        t.GestioneSezioniDev.Indir = "10.0.0.9"; // not offered any more
    });
    TFinGestSezioni f(b.dipendenze({"COM3: - Serial port", "COM4: - GPS (ACM)"}));
    f.Mostra();
    EXPECT_EQ(b.dev().Indir, "192.168.1.201");
    EXPECT_EQ(f.IndirizzoScelto(), 0);
    EXPECT_EQ(f.Indirizzi().size(), 5u);
    EXPECT_EQ(b.eventi, (std::vector<std::string>{"oliva", "ferma", "verde", "avvia", "colore proprio"}));

    b.eventi.clear();
    f.PortaCambiata(1);
    EXPECT_EQ(b.dev().Porta, "COM4");
    f.IndirizzoCambiato(4);
    EXPECT_EQ(b.dev().Indir, "192.168.1.205");
    f.PortaCambiata(7); // not a row: nothing
    EXPECT_EQ(b.dev().Porta, "COM4");
    EXPECT_EQ(std::count(b.eventi.begin(), b.eventi.end(), "avvia"), 2);

    EXPECT_EQ(TFinGestSezioni::BaudRates(),
              (std::vector<std::string>{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    f.BaudRateScelto(std::nullopt); // cancelled
    EXPECT_EQ(f.BaudRate(), "115200");
    f.BaudRateScelto("19200");
    EXPECT_EQ(b.dev().BaudRate, 19200);

    b.tipi.Imposta(TipoSezioni::GeoSystem, true);
    EXPECT_TRUE(f.RigaPorta());
    EXPECT_FALSE(f.RigaIndirizzo());
    EXPECT_FALSE(f.RigaMalattie());
    b.tipi = {};
    b.tipi.Imposta(TipoSezioni::PointsMarker, true);
    EXPECT_FALSE(f.RigaPorta());
    EXPECT_TRUE(f.RigaIndirizzo());
    EXPECT_TRUE(f.RigaMalattie());
}

TEST(FinSettaggiMalattie, GridGeometry)
{
    struct Caso {
        int sezioni;
        int righe, colonne;
        bool sta;
    };
    const std::vector<Caso> casi = {{1, 1, 1, true},   {4, 2, 2, true},    {5, 3, 2, true},  {9, 3, 3, true},
                                    {10, 4, 3, true},  {16, 4, 4, true},   {17, 4, 5, false}, {100, 4, 25, false},
                                    {150, 4, 25, false}, {0, 1, 0, true}};
    for (const Caso& c : casi) {
        const GrigliaMalattie g = CalcolaGrigliaMalattie(c.sezioni, 60);
        EXPECT_EQ(g.Righe, c.righe) << c.sezioni;
        EXPECT_EQ(g.Colonne, c.colonne) << c.sezioni;
        EXPECT_EQ(g.Sta, c.sta) << c.sezioni;
        EXPECT_EQ(static_cast<int>(g.Celle.size()), std::min(c.sezioni, 100)) << c.sezioni;
    }
    // Five sections: section 4 is in row 0 of column 1.
    const GrigliaMalattie cinque = CalcolaGrigliaMalattie(5, 60);
    EXPECT_EQ(cinque.Celle[3].Riga, 0);
    EXPECT_EQ(cinque.Celle[3].Colonna, 1);
    EXPECT_EQ(cinque.Celle[3].Left, 208 + 20);
    EXPECT_EQ(cinque.Celle[3].Top, 20);
    EXPECT_EQ(cinque.Celle[4].Top, 100 + 20);
    EXPECT_EQ(cinque.LarghezzaPannello(240), 228 + 168 + 20);
    EXPECT_EQ(cinque.AltezzaPannello(60), 2 * 100 + 20 + 60 + 20);
    // Seventeen: section 17 on the second page; the strip is two pages.
    const GrigliaMalattie diciassette = CalcolaGrigliaMalattie(17, 60);
    EXPECT_EQ(diciassette.Celle[16].Colonna / 4, 1);
    EXPECT_EQ(diciassette.LarghezzaPannello(900), 1800);
}

TEST(FinSettaggiMalattie, NamesFromTheListAndTheSave)
{
    testing::TempDir dir;
    TAttrezzo attrezzo;
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->GestioneSezioniDev.Malattie[1].Nome = "Stored";
        v.push_back(std::move(t));
        attrezzo.Sostituisci(std::move(v), 0);
    }
    // Without MALADIES.INF only the empty entry; the stored name stays.
    {
        TFinSettaggiMalattie f(attrezzo, dir.path(), 3);
        EXPECT_EQ(f.Nomi(), (std::vector<std::string>{""}));
        EXPECT_EQ(f.Nome(2), "Stored");
        EXPECT_EQ(f.Colore(3), 65280);
    }
    {
        std::ofstream out(dir / "maladies.inf", std::ios::binary);
        out << "Peronospora\r\nOidio\r\n";
    }
    TFinSettaggiMalattie f(attrezzo, dir.path(), 3);
    EXPECT_EQ(f.Nomi(), (std::vector<std::string>{"", "Peronospora", "Oidio"}));
    f.ImpostaNome(1, "Oidio");
    f.ImpostaColore(1, 255);
    f.ImpostaNome(4, "beyond"); // not a section of the grid
    // Nothing changes before the save.
    EXPECT_EQ(attrezzo.Corrente()->GestioneSezioniDev.Malattie[0].Nome, "");
    f.Salva();
    const auto& m = attrezzo.Corrente()->GestioneSezioniDev.Malattie;
    EXPECT_EQ(m[0].Nome, "Oidio");
    EXPECT_EQ(m[0].Colore, 255);
    EXPECT_EQ(m[1].Nome, "Stored");
    EXPECT_EQ(m[3].Nome, "");
}

} // namespace
} // namespace velkor
