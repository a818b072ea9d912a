// labels: sections windows
// The dosing window, the flow-meter calibration dialog, the nozzle window
// and the nozzle description editor without a display: the port and
// address fallbacks with a fake port lister, the pages by kind, the section
// strip, the line numbers, the calibration states, the nozzle checks on
// opening, the machine-area lock, the description grid and the editor's
// save into NOZZLES.INF.
#include "tools/fin_gest_dosaggio.h"
#include "tools/fin_gest_ugelli.h"

#include <gtest/gtest.h>

#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/traduzioni.h"
#include "platform/clock.h"
#include "support/temp_dir.h"
#include "tools/dosaggio_sezioni.h"

namespace velkor {
namespace {

struct BancoDosaggio {
    BancoDosaggio()
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        v.push_back(std::make_unique<TDatiAttrezzo>());
        attrezzo.Sostituisci(std::move(v), 0);
    }
    DipendenzeFinDosaggio dipendenze(std::vector<std::string> righe = {"COM2: - Serial port"})
    {
        DipendenzeFinDosaggio d;
        d.Attrezzo = &attrezzo;
        d.Tipi = [this] { return tipi; };
        d.Ferma = [this] { eventi.push_back("ferma"); };
        d.Avvia = [this] { eventi.push_back("avvia"); };
        d.ListaSeriali = [righe](std::vector<std::string>& r, const std::string& porta) {
            r = righe;
            for (std::size_t i = 0; i < r.size(); ++i)
                if (r[i].substr(0, r[i].find(':')) == porta)
                    return static_cast<int>(i);
            return -1;
        };
        d.ImpostaTaratura = [this](int s) { taratura.push_back(s); };
        d.SezioniTotali = [this] { return sezioni; };
        return d;
    }
    void tipo(TipoSezioni k)
    {
        tipi = {};
        tipi.Imposta(k, true);
    }
    const TGestioneSezioniDev& dev() const { return attrezzo.Corrente()->GestioneSezioniDev; }
    void modifica(const std::function<void(TGestioneSezioniDev&)>& f)
    {
        attrezzo.ModificaCorrente([&f](TDatiAttrezzo& a) { f(a.GestioneSezioniDev); });
    }

    TAttrezzo attrezzo;
    TipiSezioni tipi;
    int sezioni = 4;
    std::vector<std::string> eventi;
    std::vector<int> taratura;
};

TEST(FinGestDosaggio, PortAndAddressFallbacksRestartTheLink)
{
    struct Caso {
        const char* nome;
        std::string porta;
        std::vector<std::string> righe;
        std::string attesa;
        int riga;
        std::vector<std::string> eventi;
    };
    const std::vector<std::string> riavvio = {"ferma", "avvia"};
    const Caso casi[] = {
        {"gone, COM1 and COM3 present", "COM7", {"COM1: - Serial port", "COM3: - Serial port"}, "COM3", 1, riavvio},
        {"gone, only COM1", "COM7", {"COM1: - Serial port"}, "COM1", 0, riavvio},
        {"gone, first is not COM1", "COM7", {"COM4: - Serial port", "COM1: - Serial port"}, "COM4", 0, riavvio},
        {"still there", "COM3", {"COM1: - Serial port", "COM3: - Serial port"}, "COM3", 1, {}},
        {"no port at all", "COM7", {}, "COM7", -1, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoDosaggio b;
        b.tipo(TipoSezioni::Sprayer3);
        b.modifica([&c](TGestioneSezioniDev& d) { d.Porta = c.porta; });
        TFinGestDosaggio w(b.dipendenze(c.righe));
        w.Mostra();
        EXPECT_EQ(b.dev().Porta, c.attesa);
        EXPECT_EQ(b.eventi, c.eventi);
        EXPECT_EQ(w.Porte().PortaScelta(), c.riga);
    }

    // An address that is not one of the five boards': the first, and the
    // link restarted (no traffic: the link is a recording fake).
    Trad_LoadGestDosaggio(ListaTraduzioni());
    BancoDosaggio b;
    b.tipo(TipoSezioni::Sprayer1);
    b.modifica([](TGestioneSezioniDev& d) { d.Indir = "10.1.2.3"; });
    TFinGestDosaggio w(b.dipendenze());
    w.Mostra();
    EXPECT_EQ(b.dev().Indir, "192.168.1.201");
    EXPECT_EQ(b.eventi, riavvio);
    EXPECT_EQ(w.Porte().IndirizzoScelto(), 0);
    EXPECT_TRUE(w.IndirizzoVisibile());
    EXPECT_FALSE(w.PortaVisibile());
    EXPECT_EQ(w.EtichettaPorta(), "IP Address");

    // A cancelled speed chooser keeps the speed and still restarts.
    b.eventi.clear();
    w.Porte().BaudRateScelto(std::nullopt);
    EXPECT_EQ(b.dev().BaudRate, 115200);
    EXPECT_EQ(b.eventi, riavvio);
    w.Porte().BaudRateScelto(std::string("9600"));
    EXPECT_EQ(b.dev().BaudRate, 9600);
}

TEST(FinGestDosaggio, PagesByKindWrapAround)
{
    struct Caso {
        TipoSezioni tipo;
        int seconda; // the page after the dosing page, -1 when none
    };
    const Caso casi[] = {
        {TipoSezioni::Sprayer1, TFinGestDosaggio::PaginaLinee},
        {TipoSezioni::Sprayer2, TFinGestDosaggio::PaginaLinee},
        {TipoSezioni::Sprayer3, TFinGestDosaggio::PaginaAuto},
        {TipoSezioni::Sprayer4, -1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(static_cast<int>(c.tipo));
        BancoDosaggio b;
        b.tipo(c.tipo);
        TFinGestDosaggio w(b.dipendenze());
        w.Mostra();
        GiroPagine& p = w.Pagine();
        EXPECT_EQ(p.Attiva(), TFinGestDosaggio::PaginaDosaggio);
        if (c.seconda < 0) {
            EXPECT_EQ(p.Contatore(), "1 / 1");
            p.Avanti();
            EXPECT_EQ(p.Attiva(), TFinGestDosaggio::PaginaDosaggio);
            continue;
        }
        EXPECT_EQ(p.Contatore(), "1 / 2");
        p.Avanti();
        EXPECT_EQ(p.Attiva(), c.seconda);
        EXPECT_EQ(p.Contatore(), "2 / 2");
        p.Avanti();
        EXPECT_EQ(p.Attiva(), TFinGestDosaggio::PaginaDosaggio);
        p.Indietro();
        EXPECT_EQ(p.Attiva(), c.seconda);
    }
}

TEST(FinGestDosaggio, SectionStripScrollsWithinItsRoom)
{
    // Room for eight columns between the arrows.
    const int spazio = 8 * StrisciaSezioni::kPassoColonne + StrisciaSezioni::kSpazioColonne;
    StrisciaSezioni s(12, spazio);
    EXPECT_EQ(s.SezMaxPosition(), 4);
    EXPECT_TRUE(s.FrecceVisibili());
    auto mostrate = [&s] {
        std::vector<int> v;
        for (int n = 1; n <= 12; ++n)
            if (s.ColonnaVisibile(n))
                v.push_back(n);
        return v;
    };
    EXPECT_EQ(mostrate(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int i = 0; i < 4; ++i)
        s.Destra();
    EXPECT_EQ(mostrate(), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(s.Left(5), StrisciaSezioni::kSpazioColonne);
    s.Destra();
    EXPECT_EQ(s.SezPosition(), 4) << "a fifth touch changes nothing";
    for (int i = 0; i < 6; ++i)
        s.Sinistra();
    EXPECT_EQ(s.SezPosition(), 0);

    StrisciaSezioni poche(6, spazio);
    EXPECT_EQ(poche.SezMaxPosition(), 0);
    EXPECT_FALSE(poche.FrecceVisibili());
    EXPECT_EQ(StrisciaSezioni(0, spazio).SezMaxPosition(), 0);
}

TEST(FinGestDosaggio, LineNumbersFollowTheKind)
{
    BancoDosaggio b;
    b.tipo(TipoSezioni::Sprayer1);
    TFinGestDosaggio w(b.dipendenze());
    w.Mostra();
    EXPECT_EQ(w.Linea(LineaDosaggio::Generale), 1);
    EXPECT_EQ(w.Linea(LineaDosaggio::Sezione, 3), 5) << "section i defaults to i + 2";
    EXPECT_TRUE(w.LineaVisibile(LineaDosaggio::P));
    EXPECT_FALSE(w.LineaVisibile(LineaDosaggio::P1));
    w.ImpostaLinea(LineaDosaggio::Generale, 0, 7);
    w.ImpostaLinea(LineaDosaggio::Sezione, 3, 150);
    w.ImpostaLinea(LineaDosaggio::P, 0, -4);
    w.ImpostaLinea(LineaDosaggio::Sezione, 101, 9); // no such section: nothing
    EXPECT_EQ(b.dev().SezDosageG, 7);
    EXPECT_EQ(b.dev().SezDosageN[2], 99);
    EXPECT_EQ(b.dev().SezDosageP, 0);
    EXPECT_EQ(b.dev().SezSprayerG, 0) << "Sprayer 2's numbers untouched";

    b.tipo(TipoSezioni::Sprayer2);
    EXPECT_EQ(w.Linea(LineaDosaggio::Sezione, 3), 3) << "section i defaults to i";
    EXPECT_FALSE(w.LineaVisibile(LineaDosaggio::P));
    EXPECT_TRUE(w.LineaVisibile(LineaDosaggio::P2));
    w.ImpostaLinea(LineaDosaggio::Generale, 0, 12);
    w.ImpostaLinea(LineaDosaggio::P2, 0, 44);
    EXPECT_EQ(b.dev().SezSprayerG, 12);
    EXPECT_EQ(b.dev().SezSprayerP2, 44);
    EXPECT_EQ(b.dev().SezDosageG, 7);

    w.InvertiAuto(1);
    EXPECT_TRUE(w.Auto(0));
    EXPECT_FALSE(w.Auto(1));
    EXPECT_FALSE(b.dev().SezioniAuto);
}

TEST(FinGestDosaggio, EditedValuesAreHeldInTheirRanges)
{
    struct Caso {
        CampoDosaggio campo;
        double dato;
        std::string testo;
    };
    const Caso casi[] = {
        {CampoDosaggio::ImpLitro, 0, "1"},
        {CampoDosaggio::ImpLitro, 20000, "10000"},
        {CampoDosaggio::ImpLitro, 650.5, "650"}, // halves to even
        {CampoDosaggio::NumeroUgelli, 101, "100"},
        {CampoDosaggio::DistanzaUgelli, 0.456, "0.46"},
        {CampoDosaggio::DistanzaUgelli, 0, "0.01"},
        {CampoDosaggio::VolumeIdeale, 250.4, "250"},
        {CampoDosaggio::LivelloAcqua, 1e9, "10000"},
        {CampoDosaggio::TestUgello, 11, "10"}, // within the ten bodies
        {CampoDosaggio::TestUgello, 0, "1"},
    };
    for (const Caso& c : casi) {
        TGestioneSezioniDev dev;
        ImpostaCampo(c.campo, dev, c.dato);
        EXPECT_EQ(TestoDi(c.campo, dev), c.testo) << static_cast<int>(c.campo) << " " << c.dato;
    }
}

TEST(FinGestDosaggio, CalibrationStatesAndTheWorkedExample)
{
    BancoDosaggio b;
    b.tipo(TipoSezioni::Sprayer3);
    TFinGestDosaggio w(b.dipendenze());
    w.Mostra();
    w.IniziaTaratura();
    TFinCalibrazioneFlussometro c(b.dipendenze());
    EXPECT_EQ(c.Testo(), "650");
    EXPECT_EQ(c.Volume(), "10 Ltr.");

    // The link's steps with 10 l poured: 2000, 2500 and 2000 pulses, then
    // OK with no further pulse.
    TaraturaFlussometro t;
    t.ForzTaratura = 1;
    for (std::int32_t impulsi : {2000, 2500, 2000}) {
        const EsitoTaratura e = PassoTaratura(t, impulsi, b.dev().ImpCalLitri);
        if (e.Testo)
            c.TestoTaratura(*e.Testo);
    }
    EXPECT_EQ(c.Testo(), "2000-6500-650");
    c.Conferma();
    t.ForzTaratura = b.taratura.back();
    const EsitoTaratura fine = PassoTaratura(t, 0, b.dev().ImpCalLitri);
    ASSERT_TRUE(fine.NuovoImpLitro);
    EXPECT_EQ(*fine.NuovoImpLitro, 650);
    EXPECT_TRUE(fine.Terminata);
    EXPECT_EQ(t.ForzTaratura, 0) << "the link ends it itself";

    // A new volume restarts the counting; Cancel abandons.
    c.VolumeScelto(25);
    EXPECT_EQ(b.dev().ImpCalLitri, 25);
    EXPECT_EQ(c.Volume(), "25 Ltr.");
    c.Annulla();
    EXPECT_EQ(b.taratura, (std::vector<int>{1, 2, 4, 3}));
}

// ---- the nozzle window

TListaUgelli tabellaProva()
{
    TListaUgelli t(2);
    t[0].Nome = "Teejet XR";
    for (int i = 0; i < 3; ++i) {
        RUgelloDescr d;
        d.Nome1 = "0" + std::to_string(i + 1);
        d.Nome2 = i == 0 ? "Orange" : i == 1 ? "Green" : "Yellow";
        d.Colore = 0x0080FF + i;
        d.FontBianco = i == 1;
        d.ListaValori = {{2.0, 0.4}, {3.0, 0.5}};
        t[0].ListaDescr.push_back(d);
    }
    t[1].Nome = "Albuz";
    return t;
}

TEST(FinGestUgelli, OpeningChecksTheTypeAndTheTips)
{
    struct Caso {
        const char* nome;
        std::string tipo;
        std::string descr;
        std::string tipoAtteso;
        std::string descrAtteso;
    };
    const Caso casi[] = {
        {"known tip kept", "Teejet XR", "02;Green", "Teejet XR", "02;Green"},
        {"tip no longer in the table", "Teejet XR", "09;Grey", "Teejet XR", "01;Orange"},
        {"unknown type: the first type", "Lechler", "09;Grey", "Teejet XR", "01;Orange"},
        {"a type without descriptions", "Albuz", "01;Orange", "Albuz", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TTabellaUgelli tabella;
        tabella.Pubblica(tabellaProva());
        BancoDosaggio b;
        b.tipo(TipoSezioni::Sprayer4);
        b.modifica([&c](TGestioneSezioniDev& d) {
            d.TipoUgello = c.tipo;
            d.DescrUgello.fill(c.descr);
        });
        TFinGestUgelli w(b.dipendenze(), &tabella);
        w.Mostra();
        EXPECT_EQ(b.dev().TipoUgello, c.tipoAtteso);
        for (const std::string& d : b.dev().DescrUgello)
            EXPECT_EQ(d, c.descrAtteso);
    }

    // An empty table: the type becomes empty, the tips stay.
    TTabellaUgelli vuota;
    BancoDosaggio b;
    b.modifica([](TGestioneSezioniDev& d) {
        d.TipoUgello = "Teejet XR";
        d.DescrUgello[0] = "01;Orange";
    });
    TFinGestUgelli w(b.dipendenze(), &vuota);
    w.Mostra();
    EXPECT_EQ(b.dev().TipoUgello, "");
    EXPECT_EQ(b.dev().DescrUgello[0], "01;Orange");
    EXPECT_FALSE(w.Descrizione(1));
    EXPECT_TRUE(w.VociDescrizione().empty());
}

TEST(FinGestUgelli, TipsShownByNodeType)
{
    TTabellaUgelli tabella;
    tabella.Pubblica(tabellaProva());
    BancoDosaggio b;
    b.modifica([](TGestioneSezioniDev& d) { d.TipoUgello = "Teejet XR"; });
    TFinGestUgelli w(b.dipendenze(), &tabella);
    w.Mostra();
    const std::vector<std::vector<bool>> attese = {
        {true, false, false, false}, {true, true, false, false}, {true, true, true, true}};
    for (int tipo = 0; tipo < 3; ++tipo) {
        w.TipoNodoScelto(tipo);
        std::vector<bool> v;
        for (int k = 1; k <= 4; ++k)
            v.push_back(w.PuntaVisibile(k));
        EXPECT_EQ(v, attese[static_cast<std::size_t>(tipo)]) << w.TipiNodo()[static_cast<std::size_t>(tipo)];
    }
    w.TipoNodoScelto(3); // not in the list: nothing
    EXPECT_EQ(b.dev().TipoNodo, 2);

    // The chooser of a tip, and its answer back to "Nome1;Nome2".
    const auto voci = w.VociDescrizione();
    ASSERT_EQ(voci.size(), 3u);
    EXPECT_EQ(voci[1], "02\nGreen$" + std::to_string(0x0080FF + 1) + "$1");
    EXPECT_EQ(w.DescrizioneInScelta(1), "01\nOrange");
    w.DescrizioneScelta(3, "03\nYellow");
    EXPECT_EQ(b.dev().DescrUgello[2], "03;Yellow");
    ASSERT_TRUE(w.Descrizione(3));
    EXPECT_EQ(w.Descrizione(3)->Nome2, "Yellow");

    // The test page.
    EXPECT_EQ(w.StatoTest(2), "OFF");
    w.InvertiTest(2);
    EXPECT_EQ(w.StatoTest(2), "ON");
    EXPECT_FALSE(w.PaginaTestAttiva());
    w.Pagine().Avanti();
    w.Pagine().Avanti();
    EXPECT_TRUE(w.PaginaTestAttiva());
    EXPECT_EQ(w.Pagine().Contatore(), "3 / 4");
}

TEST(FinGestUgelli, TheMachineAreaOpensWhenThePasswordIsTyped)
{
    platform::FakeClock orologio;
    BackoffGate pwd(orologio);
    BackoffGate codice(orologio);
    BancoDosaggio b;
    TFinGestUgelli w(b.dipendenze(), nullptr, &pwd, &codice);
    w.Mostra();
    EXPECT_FALSE(w.Pagine().Visibile(TFinGestUgelli::PaginaMacchina));

    // Key by key: the page opens when the text equals the preset.
    for (const std::string t : {"1", "12", "123"}) {
        w.EsitoPassword(w.VerificaPassword(t));
        EXPECT_FALSE(w.Sbloccato()) << t;
    }
    w.EsitoPassword(w.VerificaPassword("1234"));
    EXPECT_TRUE(w.Sbloccato());
    EXPECT_EQ(w.Pagine().Attiva(), TFinGestUgelli::PaginaMacchina);
    EXPECT_FALSE(w.Pagine().Visibile(TFinGestUgelli::PaginaBlocco));
    w.EsitoPassword(w.VerificaPassword("12345"));
    EXPECT_TRUE(w.Sbloccato()) << "typing past it does not lock again";
    EXPECT_EQ(w.Pagine().Contatore(), "4 / 4");

    // A new password needs the change code; an empty one keeps the old.
    EXPECT_TRUE(w.ConfermaNuovaPassword("777"));
    EXPECT_EQ(w.VerificaPassword("1234"), EsitoVerifica::Accettata) << "no change code given";
    w.EsitoCodice(w.VerificaCodice("432"));
    EXPECT_FALSE(w.CambioConsentito());
    w.EsitoCodice(w.VerificaCodice("4321"));
    EXPECT_TRUE(w.CambioConsentito());
    EXPECT_TRUE(w.ConfermaNuovaPassword(""));
    EXPECT_FALSE(w.CambioConsentito()) << "the lock page is reset";
    EXPECT_EQ(w.VerificaPassword("1234"), EsitoVerifica::Accettata);
    w.EsitoCodice(w.VerificaCodice("4321"));
    EXPECT_TRUE(w.ConfermaNuovaPassword("777"));
    EXPECT_EQ(w.VerificaPassword("777"), EsitoVerifica::Accettata);
    EXPECT_EQ(w.VerificaPassword("1234"), EsitoVerifica::Respinta);
    EXPECT_EQ(b.dev().PwdSetMacchina.find("777"), std::string::npos) << "stored as a hash";

    // The next showing starts locked.
    TFinGestUgelli di_nuovo(b.dipendenze(), nullptr, &pwd, &codice);
    di_nuovo.Mostra();
    EXPECT_FALSE(di_nuovo.Sbloccato());
    EXPECT_TRUE(di_nuovo.Pagine().Visibile(TFinGestUgelli::PaginaBlocco));
}

// ---- the description editor

TEST(FinSettaggiUgelli, NineDescriptionsTakeTwoWindowWidths)
{
    struct Caso {
        int descrizioni, righe, colonne, larghezze;
    };
    const Caso casi[] = {{1, 1, 1, 1}, {4, 1, 4, 1}, {5, 2, 3, 1}, {8, 2, 4, 1}, {9, 2, 5, 2}, {17, 2, 9, 3}, {0, 0, 0, 1}};
    for (const Caso& c : casi) {
        const GrigliaUgelli g = CalcolaGrigliaUgelli(c.descrizioni);
        EXPECT_EQ(g.Righe, c.righe) << c.descrizioni;
        EXPECT_EQ(g.Colonne, c.colonne) << c.descrizioni;
        EXPECT_EQ(g.Larghezze, c.larghezze) << c.descrizioni;
    }
    const GrigliaUgelli nove = CalcolaGrigliaUgelli(9);
    EXPECT_EQ(nove.Celle[8].Riga, 0);
    EXPECT_EQ(nove.Celle[8].Colonna, 4);
    EXPECT_EQ(nove.Celle[7].Riga, 1);
    EXPECT_EQ(nove.Celle[7].Colonna, 3);

    TTabellaUgelli tabella;
    TListaUgelli t = tabellaProva();
    t[0].ListaDescr.resize(9, t[0].ListaDescr[0]);
    tabella.Pubblica(t);
    testing::TempDir dir;
    TFinSettaggiUgelli e(tabella, 0, dir.path());
    EXPECT_FALSE(e.IndietroVisibile());
    EXPECT_TRUE(e.AvantiVisibile());
    e.Avanti();
    EXPECT_EQ(e.Spostamento(), 1);
    EXPECT_TRUE(e.IndietroVisibile());
    EXPECT_FALSE(e.AvantiVisibile());
    e.Avanti();
    EXPECT_EQ(e.Spostamento(), 1);
}

TEST(FinSettaggiUgelli, SaveWritesTheTableAndACommaGivesZero)
{
    TTabellaUgelli tabella;
    tabella.Pubblica(tabellaProva());
    testing::TempDir dir;
    TFinSettaggiUgelli e(tabella, 0, dir.path());
    ASSERT_TRUE(e.Valido());
    EXPECT_EQ(e.TestoBar(2, 1), "2.0");
    EXPECT_EQ(e.TestoLMin(2, 2), "0.50");
    e.ImpostaBar(2, 1, "2,5");
    e.ImpostaLMin(2, 2, "0.62");
    e.ImpostaBar(1, 2, "abc");
    e.ImpostaBar(9, 1, "1.0"); // no such description: nothing
    ASSERT_TRUE(e.Salva());

    TTabellaUgelli letta;
    ASSERT_TRUE(letta.ToolUgelliLoadList(dir.path()));
    const auto tipi = letta.Tipi();
    ASSERT_EQ(tipi->size(), 2u);
    const RUgelloDescr& d2 = (*tipi)[0].ListaDescr[1];
    EXPECT_EQ(d2.ListaValori[0].Bar, 0.0) << "a comma is not a decimal point";
    EXPECT_DOUBLE_EQ(d2.ListaValori[1].LMin, 0.62);
    EXPECT_EQ((*tipi)[0].ListaDescr[0].ListaValori[1].Bar, 0.0);
    EXPECT_DOUBLE_EQ((*tipi)[0].ListaDescr[2].ListaValori[1].Bar, 3.0) << "untouched fields keep their values";
    EXPECT_EQ(*tabella.Tipi(), *tipi) << "the program's table is the one written";

    // Cancel: nothing changes (the editor is only dropped).
    {
        TFinSettaggiUgelli annullato(tabella, 0, dir.path());
        annullato.ImpostaBar(1, 1, "9.9");
    }
    EXPECT_EQ(*tabella.Tipi(), *tipi);
    EXPECT_FALSE(TFinSettaggiUgelli(tabella, 5, dir.path()).Valido());
}

} // namespace
} // namespace velkor
