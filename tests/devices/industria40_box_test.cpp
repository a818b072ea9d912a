// labels: industry40 rowfollow
// The implement box catalogue and its profile, and automatic row following:
// the models' tables, what a fitted model declares on its boards (fields,
// modes, picture, the second board, the settings file's map), a serial and
// a LAN model read end to end, the row-following box on an HTTP peer on
// 127.0.0.1 behind [LanBoards] redirects (engage, jog, release, link loss),
// and the channel calibration window's working copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/attrezzo.h"
#include "core/impostazioni.h"
#include "devices/box_attrezzo40.h"
#include "devices/calibrazione_canali.h"
#include "devices/industria40.h"
#include "devices/industria40_auto.h"
#include "peers/attesa.h"
#include "peers/http_peer.h"
#include "peers/scheda_industria40_peer.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using namespace testpeers;

// ---------------------------------------------------------------------------
// The tables

TEST(CatalogoBox, TablesAsWritten)
{
    const auto& c = CatalogoBox();
    ASSERT_EQ(c.size(), 82u);
    // Sets drop duplicates, so a size of 82 for flags and names proves that no two models share
    // one. Kinds do repeat, and 32 distinct ones remain.
    std::set<std::string> tipi, flag, nomi;
    for (std::size_t i = 0; i < c.size(); ++i) {
        tipi.insert(c[i].Tipo);
        flag.insert(c[i].Flag);
        nomi.insert(c[i].Nome);
        // The enumeration follows the kinds; each flag is its own.
        EXPECT_EQ(std::string(c[i].Flag).rfind("Mod", 0), 0u) << c[i].Flag;
    }
    EXPECT_EQ(tipi.size(), 32u);
    EXPECT_EQ(flag.size(), 82u);
    EXPECT_EQ(nomi.size(), 82u);
    // A sample in the order the profile tests them.
    const std::tuple<std::size_t, Modello, const char*, const char*> campioni[] = {
        {0, Modello::ModKrone050195, "Andanatore", "ANDANATORE - KRONE 050-195"},
        {1, Modello::ModErmo, "Aratro", "ARATRO - ERMO"},
        {8, Modello::ModAngeloni050176, "Aratro", "ARATRO - ANGELONI 050-176"},
        {43, Modello::ModPortaAttrezzi050174, "PortaAttrezzi", "PORTA ATTREZZI - ID-MORVEL 050-174"},
        {50, Modello::ModParmindo, "Sarchiatrice", "SARCHIATRICE - PARMINDO"},
        {66, Modello::ModSky5, "Seminatrice", "SEMINATRICE - SKY 5"},
        {76, Modello::ModSeppi050185, "Trincia", "TRINCIA - SEPPI 050-185"},
        {77, Modello::ModMaschio050190, "Trincia", "TRINCIA - MASCHIO 050-190"},
        {81, Modello::ModKrone050218, "VoltaFieno", "VOLTAFIENO - KRONE 050-218"},
    };
    // The position in the table is checked as well as the content, because the order decides which
    // fields are declared first when two models share a port.
    for (const auto& [i, m, tipo, nome] : campioni) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(c[i].Id, m);
        EXPECT_STREQ(c[i].Tipo, tipo);
        EXPECT_STREQ(c[i].Nome, nome);
    }

    // Every model in exactly one row of the model table.
    const auto& righe = RigheCatalogo();
    EXPECT_EQ(righe.size(), 69u);
    // One counter per model, indexed by its enumeration value. A model missing from the rows
    // leaves 0 and a doubled one gives 2; either would bring the number of ones below 82.
    std::vector<int> volte(82, 0);
    for (const RigaCatalogo& r : righe)
        for (Modello m : r.Modelli)
            ++volte[static_cast<std::size_t>(m)];
    EXPECT_EQ(std::count(volte.begin(), volte.end(), 1), 82);
    // Returns a copy of the row that lists the model. The model must be in some row, which the
    // count above has just checked, since the search result is used directly.
    auto riga = [&righe](Modello m) {
        return *std::find_if(righe.begin(), righe.end(), [m](const RigaCatalogo& r) {
            return std::find(r.Modelli.begin(), r.Modelli.end(), m) != r.Modelli.end();
        });
    };
    const RigaCatalogo apv = riga(Modello::ModAPV);
    EXPECT_EQ(apv.Modalita, Modo::Seriale);
    EXPECT_TRUE(apv.InclinazioniDaScheda && apv.ContatoriGrezzi);
    // Fatal on purpose, as elements 3 and 6 are read next.
    ASSERT_EQ(apv.Sensori.size(), 8u);
    EXPECT_EQ(apv.Sensori[3].Tipo, TipoSensore::InclinazioneDX);
    EXPECT_STREQ(apv.Sensori[6].Seriale, "PNP2");
    const RigaCatalogo sky1 = riga(Modello::ModSky1);
    EXPECT_EQ(sky1.Modalita, Modo::SerialeOEthernet);
    EXPECT_EQ(sky1.Sensori[0].Tipo, TipoSensore::Ultrasuoni);
    // A sensor carries two field names, one per kind of board: the same input is pot8 on a LAN
    // board and An5 on a serial one.
    EXPECT_STREQ(sky1.Sensori[4].Ethernet, "pot8");
    EXPECT_STREQ(sky1.Sensori[4].Seriale, "An5");
    const RigaCatalogo olmi = riga(Modello::ModOlmi1);
    EXPECT_TRUE(olmi.AzzeraContAutomatico);
    EXPECT_STREQ(olmi.StatusLettura, "a");
    const RigaCatalogo fila = riga(Modello::ModParmindo);
    EXPECT_TRUE(fila.FilaAutomatica);
    // This row has no sensors at all. Its model is there for row following, which is declared
    // through the automatic's own channels and buttons.
    EXPECT_TRUE(fila.Sensori.empty());
    EXPECT_EQ(fila.Modalita, Modo::Ethernet);
    EXPECT_EQ(riga(Modello::ModMaschio050190).Sensori.size(), 5u);
    // Three models share this row and therefore its five sensors; a change to the row changes all
    // three.
    EXPECT_EQ(riga(Modello::ModMaschio050190).Modelli.size(), 3u);

    // The pictures: 42 models, in the order they are chosen.
    const auto& im = ImmaginiCatalogo();
    // Order matters in this table: when several fitted models have a picture, the later entry
    // wins.
    ASSERT_EQ(im.size(), 42u);
    EXPECT_EQ(im.front().first, Modello::ModVMA1);
    // The "@" is a marker, not a picture name. It is replaced by the implement's own name, trimmed
    // and in upper case.
    EXPECT_STREQ(im.front().second, "@");
    EXPECT_EQ(im.back().first, Modello::ModSeppi050185);
    EXPECT_STREQ(im.back().second, "SEPPI 050-185");
}

// ---------------------------------------------------------------------------
// What a fitted model declares

class ProfiloBox : public ::testing::Test {
protected:
    // The folder name holds the process id and the test name, so tests running at the same time do
    // not share a settings file.
    void SetUp() override
    {
        cartella_ = std::filesystem::temp_directory_path() /
                    ("velkor_box40_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(cartella_);
        auto t = std::make_unique<TDatiAttrezzo>();
        // The outer blanks and mixed case are deliberate: the picture expected from this name is
        // ATOMIZZATORE VMA.
        t->Attrezzatura = "  Atomizzatore vma  ";
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo_.Sostituisci(std::move(tutti), 0);
    }
    void TearDown() override
    {
        // The box goes first, before the folder its settings file lives in is removed.
        box_.reset();
        // With an error code the removal does not throw, so a leftover folder cannot fail a test
        // that has passed.
        std::error_code ec;
        std::filesystem::remove_all(cartella_, ec);
    }

    // Puts the implement box in Ethernet mode. Leaving out the second address clears the one
    // stored by an earlier call.
    void lan(const std::string& a1, const std::string& a2 = "")
    {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
            TIndustria40Dev& d = t.Industria40Dev[0];
            d.ModComunicaz = 1;
            d.Indirizzo1 = a1;
            d.Indirizzo2 = a2;
        });
    }
    // Puts the box in serial mode and leaves the addresses alone, so a call after lan() gives a
    // record that has both a port and an address.
    void seriale(const std::string& porta, const std::string& cmd)
    {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
            TIndustria40Dev& d = t.Industria40Dev[0];
            d.ModComunicaz = 0;
            d.Porta1 = porta;
            d.Cmd1 = cmd;
            d.BaudRate1 = 19200;
        });
    }
    // The profile with these device names fitted (the first names the
    // settings file's section).
    void crea(std::vector<std::string> montati, TIndustria40::Dipendenze d = {})
    {
        // The old box holds plain pointers to ind_ and auto_, which are replaced below, so it has
        // to be destroyed before them.
        box_.reset();
        d.Attrezzo = &attrezzo_;
        d.FileImpostazioni = cartella_ / "VELKOR.INI";
        // The names are captured by value because the callback outlives this call. The list must
        // hold at least one name, since front() is read for device 0; other devices report nothing
        // fitted.
        d.DispositivoUtilizzato = [montati](int tag) { return tag == 0 ? montati.front() : std::string(); };
        ind_ = std::make_unique<TIndustria40>(std::move(d));
        // The layer and the automatic are both initialised before the box is built on them;
        // AttivaThread() later fills them with the fitted models' declarations.
        ind_->Inizializza();
        auto_ = std::make_unique<TIndustria40Auto>(TIndustria40Auto::Dipendenze{});
        auto_->Inizializza();
        TIndBoxAttrezzo40::Dipendenze b;
        b.Ind = ind_.get();
        b.Auto = auto_.get();
        // A name must match a fitted one exactly, with no trimming and no change of case.
        b.Montato = [montati](std::string_view nome) {
            return std::find(montati.begin(), montati.end(), nome) != montati.end();
        };
        b.NomeAttrezzo = [this] { return attrezzo_.Corrente()->Attrezzatura; };
        box_ = std::make_unique<TIndBoxAttrezzo40>(std::move(b));
    }
    // "kind field" of the board's sensors, in the order they were declared.
    std::vector<std::string> campi(const std::string& porta) const
    {
        std::vector<const SensoreIndustria40*> v;
        // Holding the list here keeps it alive while v points at its sensors; the names are copied
        // out before it is released.
        const auto l = ind_->Sensori();
        for (const SensoreIndustria40* s : l->Reali())
            if (s->Porta == porta)
                v.push_back(s);
        // Sorting by position restores the order within the board, and the stable sort keeps equal
        // positions in the order they were found.
        std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->Posizione < b->Posizione; });
        std::vector<std::string> out;
        for (const SensoreIndustria40* s : v)
            out.push_back(std::string(NomeTipoSensore(s->Tipo)) + " " + s->Stringa);
        return out;
    }

    std::filesystem::path cartella_;
    TAttrezzo attrezzo_;
    std::unique_ptr<TIndustria40> ind_;
    std::unique_ptr<TIndustria40Auto> auto_;
    // Declared after ind_ and auto_, so it is destroyed before the two objects it points to.
    std::unique_ptr<TIndBoxAttrezzo40> box_;
};

using V = std::vector<std::string>;

TEST_F(ProfiloBox, ModelsDeclareTheirFieldsModeAndPicture)
{
    struct Caso {
        const char* nome;
        std::vector<std::string> montati;
        bool ethernet;
        V attesi;
        bool seriale, ethernetAmmessa;
        std::string immagine;
    };
    // This list and the serial one below name the same eight sensors in the same order of kinds;
    // the field names alone depend on the type of board.
    const V vma2Lan = {"Flussometro litr", "Voltaggio pot2", "Voltaggio pot3", "Voltaggio pot4", "Voltaggio pot5",
                       "Pressostato pot6", "Livello pot7", "Temperatura tem1"};
    const V vma2Ser = {"Flussometro Flussom", "Voltaggio An2_Tens1", "Voltaggio An3_Tens2", "Voltaggio An4_Tens3",
                       "Voltaggio An5_Tens4", "Pressostato An6_Press", "Livello Livello", "Temperatura Temp"};
    // In the third row the mower is fitted first, yet the sprayer's fields come first, because the
    // catalogue order counts and not the order of fitting. The mower allows Ethernet alone, which
    // removes serial mode for the shared port, and its picture stands later in the picture table.
    const Caso casi[] = {
        {"a LAN board reads the LAN names", {"ATOMIZZATORI - VMA 2"}, true, vma2Lan, true, true, "ATOMIZZATORE VMA"},
        {"a serial board (lower-case port) reads the serial names", {"ATOMIZZATORI - VMA 2"}, false, vma2Ser, true,
         true, "ATOMIZZATORE VMA"},
        {"two models on one port in table order; an Ethernet one forces Ethernet; the last picture wins",
         {"FALCIATRICE - KRONE 050-175", "ATOMIZZATORI - VMA 1"},
         true,
         {"Flussometro litr", "Sezione pot2", "Sezione pot3", "Sezione pot4", "Sezione pot5", "Sezione pot6",
          "Sezione pot7", "Sezione pot8", "Pressostato Analog4", "Temperatura Temp5", "Temperatura Temp6",
          "InclinazioneDX VG50X"},
         false,
         true,
         "KRONE 050-175"},
        {"a serial model keeps the layer's serial mode", {"TRINCIA - SEPPI 050-185"}, false,
         {"Pressostato Analog1", "Pressostato Analog2", "Temperatura Temp1", "Temperatura Temp2",
          "Inclinometro VG50"},
         true, false, "SEPPI 050-185"},
        {"a model without picture", {"TRINCIA - MASCHIO 050-190"}, false,
         {"Pressostato Analog1", "Pressostato Analog2", "Temperatura Temp1", "Temperatura Temp2",
          "Inclinometro VG50"},
         true, false, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.ethernet)
            lan("192.168.1.201");
        else
            seriale("com7", "01");
        crea(c.montati);
        box_->AttivaThread();
        EXPECT_TRUE(box_->ThreadAttivo());
        // The port is read back from the layer rather than taken from the row, since the sensors
        // are filed under the layer's own port text.
        const std::string porta = ind_->Porta(1);
        ASSERT_FALSE(porta.empty());
        EXPECT_EQ(TIndustria40::PortaEthernet(porta), c.ethernet);
        EXPECT_EQ(campi(porta), c.attesi);
        EXPECT_EQ(ind_->ModoSeriale(1), c.seriale);
        EXPECT_EQ(ind_->ModoEthernet(1), c.ethernetAmmessa);
        EXPECT_EQ(ind_->Pictures(), c.immagine);
        // Each fitted model must have its flag set, also when two are fitted together.
        for (const std::string& m : c.montati) {
            const auto& cat = CatalogoBox();
            const auto it = std::find_if(cat.begin(), cat.end(), [&m](const ModelloCatalogo& x) { return x.Nome == m; });
            EXPECT_TRUE(box_->Flag(it->Id)) << m;
        }
        box_->DisattThread();
        EXPECT_FALSE(box_->ThreadAttivo());
    }
}

// Every model of the catalogue, fitted alone, is recognised by its own flag
// only and sets its mode and picture.
TEST_F(ProfiloBox, EveryModelIsRecognisedByItsOwnName)
{
    // Both connections are filled in, so a model restricted to either mode finds a usable port or
    // address.
    lan("192.168.1.201");
    seriale("COM9", "01"); // the address stays: the model's mode chooses
    std::map<Modello, std::string> immagini;
    // Builds the expected pictures from the table itself, with the "@" marker already replaced by
    // the fixture's implement name. Models absent from the map are expected to have no picture.
    for (const auto& [m, im] : ImmaginiCatalogo())
        immagini[m] = std::string_view(im) == "@" ? "ATOMIZZATORE VMA" : im;
    for (const ModelloCatalogo& m : CatalogoBox()) {
        SCOPED_TRACE(m.Nome);
        crea({m.Nome});
        box_->AttivaThread();
        ASSERT_TRUE(box_->ThreadAttivo());
        const FlagModelli f = box_->Flag();
        // Exactly one flag, and the right one: this catches a model whose name would also switch
        // on another's row.
        EXPECT_EQ(std::count(f.begin(), f.end(), true), 1);
        EXPECT_TRUE(f[static_cast<std::size_t>(m.Id)]);
        const RigaCatalogo& r = *std::find_if(RigheCatalogo().begin(), RigheCatalogo().end(),
                                              [&m](const RigaCatalogo& x) {
                                                  return std::find(x.Modelli.begin(), x.Modelli.end(), m.Id) !=
                                                         x.Modelli.end();
                                              });
        // Serial mode is refused for the Ethernet models alone, and Ethernet for the serial ones
        // alone; a model that accepts either must report both.
        EXPECT_EQ(ind_->ModoSeriale(1), r.Modalita != Modo::Ethernet);
        EXPECT_EQ(ind_->ModoEthernet(1), r.Modalita != Modo::Seriale);
        EXPECT_EQ(ind_->UsoDoppiaScheda(1), m.Id == Modello::ModPoettinger1);
        EXPECT_EQ(ind_->Pictures(), immagini.count(m.Id) ? immagini[m.Id] : "");
        // The number of declared fields must equal the row's. For the row-following model both are
        // zero.
        EXPECT_EQ(campi(ind_->Porta(1)).size(), r.Sensori.size());
        EXPECT_EQ(auto_->AutomaticoAttivo(), r.FilaAutomatica);
        box_->DisattThread();
    }
}

TEST_F(ProfiloBox, TwoBoardsTheFileMapForTheFirstOnlyAndTheBoardSettings)
{
    // Two addresses are needed, as this model declares a second board.
    lan("192.168.1.201", "192.168.1.202");
    // The device's section maps the first board; the second board has a
    // mask there, so it takes the built-in list.
    std::ofstream(cartella_ / "VELKOR.INI") << "[FALCIATRICE - POETTINGER 1]\r\nsx1=Prossimetro\r\n"
                                               "tt=Temperatura;Oil\r\n2=11111111\r\n";
    // The stream above is a temporary, closed at the end of its statement, so the settings file is
    // complete before the layer is created. Its section carries the fitted device's name, which
    // crea() reports for device 0.
    crea({"FALCIATRICE - POETTINGER 1"});
    box_->AttivaThread();
    EXPECT_TRUE(ind_->UsoDoppiaScheda(1));
    EXPECT_FALSE(ind_->ModoSeriale(1));
    const std::string p1 = ind_->Porta(1), p2 = ind_->Porta(2);
    EXPECT_EQ(p1, "192.168.1.201");
    EXPECT_EQ(p2, "192.168.1.202");
    // The file's two entries replace the model's own list for this board. The key gives the field
    // and the text before the semicolon the kind, so tt=Temperatura;Oil is declared as a
    // temperature named tt.
    EXPECT_EQ(campi(p1), (V{"Prossimetro sx1", "Temperatura tt"}));
    // Eight fields, as in the model's own table: the file's entries for the first board must not
    // leak into the second.
    EXPECT_EQ(campi(p2), (V{"Prossimetro prox1", "Prossimetro prox2", "Prossimetro prox3", "Prossimetro prox4",
                            "InclinazioneDX pot5", "InclinazioneDY pot6", "Temperatura temp7", "Temperatura temp8"}));
    EXPECT_FALSE(ind_->GetInclinazioniDaScheda(p1)) << "the file says nothing of the angles";
    EXPECT_TRUE(ind_->GetInclinazioniDaScheda(p2));
    EXPECT_EQ(ind_->Pictures(), "POETTINGER");
    box_->DisattThread();

    // Counters reset by the board and its status page; raw counters.
    std::filesystem::remove(cartella_ / "VELKOR.INI");
    // One address this time, which also clears the second board's address left from the first
    // half.
    lan("192.168.1.201");
    // Two models on the same port: the defoliator brings the counter reset and the status page
    // "a", the seed drill the picture, and the port ends up with both sets of settings.
    crea({"DEFOGLIATRICE - OLMI 1", "SEMINATRICE - SKY 3"});
    box_->AttivaThread();
    const std::string p = ind_->Porta(1);
    EXPECT_TRUE(ind_->GetAzzeraContAutomatico(p));
    EXPECT_EQ(ind_->GetStatusLettura(p), "a");
    EXPECT_TRUE(ind_->GetInclinazioniDaScheda(p));
    const auto l = ind_->Sensori();
    // Four counters, numbered from 1 after the placeholder.
    ASSERT_EQ(l->Contatore.size(), 5u);
    EXPECT_EQ(l->Contatore[1].Stringa, "cnt1");
    EXPECT_TRUE(l->Contatore[1].MisGrezza) << "raw counters apply to the port after both rows";
    EXPECT_TRUE(l->Contatore[4].MisGrezza);
    EXPECT_EQ(ind_->Pictures(), "SKY");
}

TEST_F(ProfiloBox, RowCropCultivatorDeclaresRowFollowingAndNothingFittedStartsNothing)
{
    lan("192.168.1.201");
    crea({"SARCHIATRICE - PARMINDO"});
    box_->AttivaThread();
    EXPECT_TRUE(box_->ThreadAttivo());
    // The thread runs for row following alone, so an active thread does not imply an active sensor
    // layer.
    EXPECT_FALSE(ind_->DeviceAttivo()) << "no sensor: no status read for sensors";
    EXPECT_TRUE(auto_->AutomaticoAttivo());
    const auto canali = auto_->Canali();
    // Two channels after the placeholder at 0; likewise three buttons make a list of four below.
    ASSERT_EQ(canali.size(), 3u);
    EXPECT_EQ(canali[1].Stringa, "PWM1");
    EXPECT_EQ(canali[2].Stringa, "PWM2");
    EXPECT_EQ(canali[1].Porta, "192.168.1.201");
    const auto j = auto_->Joystick();
    ASSERT_EQ(j.size(), 4u);
    // PressCode is the text the board reports for a pressed button: "dn" for the jogs, which are
    // push buttons, and "Automatic" for the third, which is a switch.
    EXPECT_EQ(std::tie(j[1].Stringa, j[1].PressCode, j[1].Interruttore), std::make_tuple(std::string("btn1"), std::string("dn"), false));
    EXPECT_EQ(std::tie(j[3].Stringa, j[3].PressCode, j[3].Interruttore),
              std::make_tuple(std::string("btn3"), std::string("Automatic"), true));
    const auto p = auto_->StatoPannello();
    // The panel refers to channels and buttons by their number in the lists above: channel 1 and
    // button 1 are left, 2 and 2 are right, and button 3 is the automatic.
    EXPECT_EQ(std::tie(p.CnlSx, p.CnlDx, p.BtnSx, p.BtnDx, p.BtnAuto), std::make_tuple(1, 2, 1, 2, 3));
    // Starting twice changes nothing.
    box_->AttivaThread();
    // A second start that declared again would make this 5.
    EXPECT_EQ(auto_->Canali().size(), 3u);
    box_->DisattThread();
    // Stopping twice is allowed too; the second call finds nothing to stop.
    box_->DisattThread();
    EXPECT_FALSE(box_->ThreadAttivo());
    EXPECT_TRUE(box_->Flag(Modello::ModParmindo)) << "the flags stay until the next start";

    // A name outside the catalogue sets no flag, so no port is claimed and the layer keeps its
    // serial default.
    crea({"ROTOPRESSA - KRONE 1"});
    box_->AttivaThread();
    EXPECT_FALSE(box_->ThreadAttivo());
    EXPECT_TRUE(ind_->Porta(1).empty());
    EXPECT_TRUE(ind_->ModoSeriale(1));
    EXPECT_FALSE(ind_->ModoEthernet(1));
    EXPECT_FALSE(auto_->AutomaticoAttivo());
}

// A serial and a LAN model read end to end.
TEST_F(ProfiloBox, SerialAndLanModelsPublishWhatTheirBoardsSay)
{
    PtyPair pty;
    LineaSchedeIndustria40 linea(pty);
    // Board 01 answers with these fields, which are the model's serial names; one the model does
    // not declare would not be read.
    linea.Stato("01", {"Analog3=512", "Temp1=23.5", "Temp2=31", "VG50X=2.5"});
    HttpPeer http(HttpPeer::Pages{{"/status.xml", "<response><pot1>1</pot1><pot2>300</pot2><pot5>50000</pot5>"
                                                   "<pot8>100</pot8></response>"}});
    Impostazioni imp;
    DeviceIoEnv env(imp, std::filesystem::temp_directory_path());
    // COM4 resolves to the slave end of the pseudo terminal, so the record can keep a Windows port
    // name.
    TPorteUsate pool(env, platform::PortResolver({{{"COM4", pty.slavePath()}}, {}}));
    OpzioniLan o;
    o.connectTimeout = 300ms;
    o.totalTimeout = 600ms;
    // The record keeps the box's usual address, and the connection is redirected to the local
    // peer. The short timeouts above keep a failed connection from holding up the test.
    o.indirizzi["192.168.1.201"] = http.address();
    TSchedeLan schede(env, o);
    TGestioneInclinazione gest(pool);
    // A function rather than one object, because crea() moves the dependencies away and they are
    // needed twice. They point to locals of this test.
    auto dipendenze = [&] {
        TIndustria40::Dipendenze d;
        d.Porte = &pool;
        d.Lan = &schede;
        d.GestIncl = &gest;
        d.AttesaSeriale = 400ms;
        d.PausaTentativo = 50ms;
        return d;
    };
    // A small wait between reads, so the values below arrive quickly.
    attrezzo_.ModificaCorrente([](TDatiAttrezzo& t) { t.Industria40Dev[0].Attesa1 = 20; });

    seriale("COM4", "01");
    crea({"FALCIATRICE - KRONE 050-217"}, dipendenze());
    box_->AttivaThread();
    // Readings come from the box's own thread, so the test polls instead of checking once. The
    // size is tested before element 2 is read, and the last temperature is awaited together with
    // the pressure.
    ASSERT_TRUE(attendi([this] {
        const auto l = ind_->Sensori();
        return l->Temperatura.size() == 3 && l->Temperatura[2].OK && l->Pressostato[1].Valore == "512";
    }));
    {
        // A fresh list is fetched for the checks. Values are kept as the text the board sent,
        // hence the comparison with strings.
        const auto l = ind_->Sensori();
        EXPECT_EQ(l->Temperatura[1].Valore, "23.5");
        EXPECT_TRUE(l->Pressostato[1].OK);
        EXPECT_EQ(l->InclinazioneDX.Valore, "2.5");
    }
    // Stopped before the serial model is replaced by the LAN one on the same layer.
    box_->DisattThread();
    EXPECT_FALSE(box_->ThreadAttivo());

    lan("192.168.1.201");
    crea({"SEMINATRICE - SKY 2"}, dipendenze());
    box_->AttivaThread();
    ASSERT_TRUE(attendi([this] {
        const auto l = ind_->Sensori();
        // The fourth voltage is pot8, the last field on the page, so its arrival shows that the
        // page has been read.
        return l->Voltaggio.size() == 5 && l->Voltaggio[4].Valore == "100";
    }));
    {
        const auto l = ind_->Sensori();
        // Fields are matched by name: pot1 is the proximity sensor, pot2 the inclinometer and pot5
        // the first voltage. The page leaves out pot6 and pot7, which does not stop the others
        // from being published.
        EXPECT_EQ(l->Prossimetro[1].Valore, "1");
        EXPECT_EQ(l->Inclinometro[1].Valore, "300");
        EXPECT_TRUE(l->Voltaggio[1].OK);
        EXPECT_EQ(l->Voltaggio[1].Valore, "50000");
    }
    // The reading thread has to stop here: box_ lives until TearDown(), while the port pool and
    // the LAN boards it uses end with this function.
    box_->DisattThread();
    const auto r = http.requests();
    // A model that just reads must not send commands, so the peer may have seen the status page
    // and nothing else.
    EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](const std::string& x) { return x == "/status.xml"; }));
}

// ---------------------------------------------------------------------------
// Automatic row following on the box

class FilaAutomatica : public ::testing::Test {
protected:
    // opzioni() is called while lan_ is being built and asks http_ for its address, so http_ has
    // to be declared, and thus constructed, before lan_.
    FilaAutomatica()
        : env_(imp_, std::filesystem::temp_directory_path()), lan_(env_, opzioni())
    {
        // Command requests have no page of their own on the peer; this makes it answer them as
        // well.
        http_.answerUnknown(true);
        pagina(false, false, true);
        // Half a second between commands. The distance band runs from 10 to 50 cm, and it is
        // mapped either to 20-200 in proportional mode or to a time of 5-100 in timed mode. The
        // two fixed companions, 50 and 600, go out beside the mapped value.
        dev_.SecAttesa = 0.5;
        dev_.LimiteMinPos = 10;
        dev_.LimiteMaxPos = 50;
        dev_.LimitePropMinPos = 20;
        dev_.LimitePropMaxPos = 200;
        dev_.LimiteTimerValPos = 50;
        dev_.LimiteTimerMinPos = 5;
        dev_.LimiteTimerMaxPos = 100;
        dev_.LimitePropValPos = 600;
        dev_.PropPos = true;
        TIndustria40Auto::Dipendenze d;
        // Reads and writes go through the real LAN layer to the peer, so the tests see the actual
        // requests.
        d.Leggi = [this](std::string_view p, std::string_view s) { return lan_.LetturaDaLan(p, s); };
        d.Scrivi = [this](std::string_view p, std::string_view c) { return lan_.ScritturaSuLan(p, c); };
        // Returns a copy of dev_ at each call, which lets a test change the settings between
        // cycles.
        d.Settaggi = [this] { return dev_; };
        d.FaseLavorazione = [this] { return fase_.load(); };
        d.Distanza = [this] { return distanza_.load(); };
        // The clock is the test's own, so waits pass by adding to ora_ and no test has to sleep.
        d.OraDelGiorno = [this] { return ora_.load(); };
        d.Click = [this] { ++click_; };
        auto_ = std::make_unique<TIndustria40Auto>(std::move(d));
        auto_->Inizializza();
    }

    OpzioniLan opzioni()
    {
        OpzioniLan o;
        o.connectTimeout = 300ms;
        o.totalTimeout = 600ms;
        // Redirects the box's address to the local peer; without it the requests would go out to
        // the network.
        o.indirizzi[kBox] = http_.address();
        return o;
    }
    // The cultivator's declarations; the automatic button a switch or a
    // push button.
    void dichiara(bool interruttore = true)
    {
        // The numbers given here refer to the order of the declarations that follow, counted from
        // 1, so swapping two declarations would swap left and right.
        auto_->ImpostaCanali(1, 2);
        auto_->ImpostaBottoni(1, 2, 3);
        auto_->NewCanale(kBox, "PWM1");
        auto_->NewCanale(kBox, "PWM2");
        auto_->NewJoystick(kBox, "btn1", false, "dn");
        auto_->NewJoystick(kBox, "btn2", false, "dn");
        auto_->NewJoystick(kBox, "btn3", interruttore, interruttore ? "Automatic" : "dn");
    }
    // Writes the board's status page. For the automatic button to read as on, codiceAuto must
    // equal the press code given in dichiara(): "Automatic" for the switch, "dn" for the push
    // button.
    void pagina(bool sx, bool dx, bool automatico, const char* codiceAuto = "Automatic")
    {
        http_.setPage("/status.xml", std::string("<response><btn1>") + (sx ? "dn" : "up") + "</btn1><btn2>" +
                                         (dx ? "dn" : "up") + "</btn2><btn3>" + (automatico ? codiceAuto : "Manual") +
                                         "</btn3></response>");
    }
    // One cycle, a command wait after the last.
    void ciclo()
    {
        // Adds 600 ms, just over the 500 ms wait, so a command is allowed in this cycle.
        ora_ += 600;
        auto_->GestioneAutomatico(kBox);
    }
    std::vector<std::string> comandi() const
    {
        // Collects the commands the peer received, in order. The prefix "/leds.cgi?all=" is 14
        // characters long, which leaves the fields and the time stamp.
        std::vector<std::string> out;
        for (const std::string& r : http_.requests())
            if (r.rfind("/leds.cgi?all=", 0) == 0)
                out.push_back(r.substr(14));
        return out;
    }
    // Into the working phase and engaged with the panel button.
    void innesta()
    {
        // Three states are in play: 0 unavailable, -1 available but released, 1 engaged. The cycle
        // must run first, because it moves 0 to -1 and the panel button does nothing at 0. That
        // cycle sends no command. A failed assertion here leaves this helper, not the test that
        // called it.
        fase_ = true;
        ciclo();
        ASSERT_EQ(auto_->Automatico(), -1);
        auto_->Commuta();
        ASSERT_EQ(auto_->Automatico(), 1);
    }

    static constexpr const char* kBox = "192.168.1.210";
    // The order of these members matters: the peer, the settings and the environment have to exist
    // before lan_, and auto_ comes last so that it is destroyed while all that its callbacks use
    // is still there.
    HttpPeer http_;
    Impostazioni imp_;
    DeviceIoEnv env_;
    TSchedeLan lan_;
    TIndustria40AutoDev dev_;
    std::atomic<bool> fase_{false};
    std::atomic<double> distanza_{0.0};
    // Milliseconds of the day: 36000000 is ten in the morning, far enough from midnight that the
    // added cycles do not wrap.
    std::atomic<std::uint32_t> ora_{36000000};
    std::atomic<int> click_{0};
    std::unique_ptr<TIndustria40Auto> auto_;
};

TEST_F(FilaAutomatica, CommandsOfTheEdgeCases)
{
    struct Caso {
        const char* nome;
        bool proporzionale;
        double distanza;
        bool inverti;
        bool jogSx; // the left jog from the panel, outside the working phase
        std::int32_t cmax;
        const char* atteso;     // the command fields; "" nothing sent
        std::size_t canale;     // the driven channel
        std::int32_t mostrato;  // its value on the panel
    };
    // First row traced: 0.30 m is 30 cm, halfway through 10-50, so the value is halfway through
    // 20-200, which is 110, with the fixed 050 beside it. In the timed row halfway through 5-100
    // is 52.5, sent as 053 after the fixed 600. Fields A and B belong to the left channel, C and D
    // to the right.
    const Caso casi[] = {
        {"+0.30 m, proportional", true, 0.30, false, false, 200, "110A050B000C000D", 1, 110},
        {"+0.05 m is in the dead band", true, 0.05, false, false, 200, "", 1, 0},
        {"timed: the fixed level first, then the time", false, 0.30, false, false, 200, "600A053B000C000D", 1, 53},
        {"inverted: a positive distance drives the right channel", true, 0.30, true, false, 200, "000A000B110C050D",
         2, 110},
        {"-0.30 m drives the right channel", true, -0.30, false, false, 200, "000A000B110C050D", 2, 110},
        {"left jog outside the working phase: top of the band", true, 0.0, false, true, 200, "200A050B000C000D", 1,
         200},
        {"a value above three digits is sent as 999", true, 0.50, false, false, 1250, "999A050B000C000D", 1, 999},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Takes the automatic back to its initial state, so a row does not inherit the engagement
        // or the channels of the one before.
        auto_->Inizializza();
        dichiara();
        dev_.PropPos = c.proporzionale;
        dev_.InvertiPos = c.inverti;
        dev_.LimitePropMaxPos = c.cmax;
        distanza_ = c.distanza;
        // The peer keeps its requests across rows, so the new commands are counted from here.
        const std::size_t prima = comandi().size();
        if (c.jogSx) {
            fase_ = false;
            // The jog is asked for with the automatic unavailable; the cycle has to drive the
            // channel all the same and leave the state at 0.
            auto_->Test(false);
            ciclo();
            EXPECT_EQ(auto_->Automatico(), 0);
        } else {
            innesta();
            ciclo();
        }
        const auto cmd = comandi();
        // A distance inside the dead band must send nothing, not even the neutral command, and
        // there is then no command to compare.
        if (*c.atteso == '\0') {
            EXPECT_EQ(cmd.size(), prima);
            continue;
        }
        ASSERT_EQ(cmd.size(), prima + 1);
        // The command ends with the time of its cycle. ciclo() advances the clock before the cycle
        // runs, so ora_ still holds the value that was sent.
        EXPECT_EQ(cmd.back(), std::string(c.atteso) + "&" + std::to_string(ora_.load()));
        // What the panel shows is what went out.
        const auto canali = auto_->Canali();
        // The panel shows the varying part: in the timed row that is 53, the time, and not the
        // fixed level 600.
        EXPECT_EQ(canali[c.canale].Canale, c.mostrato);
        // 3 - canale gives the other channel, 2 for 1 and 1 for 2; it must stay at zero so that
        // both sides are not driven at once.
        EXPECT_EQ(canali[3 - c.canale].Canale, 0);
    }
}

TEST_F(FilaAutomatica, OneCommandPerWaitAndTheJogLastsOneWait)
{
    dichiara();
    distanza_ = 0.30;
    innesta();
    ciclo();
    ASSERT_EQ(comandi().size(), 1u);
    // 100 ms is less than the 500 ms wait.
    ora_ += 100; // within the wait: the page is read, nothing sent
    auto_->GestioneAutomatico(kBox);
    EXPECT_EQ(comandi().size(), 1u);

    // A right jog overrides the distance until the wait has passed.
    auto_->Test(true);
    EXPECT_EQ(auto_->BtnTest(), 2);
    ciclo();
    EXPECT_TRUE(auto_->BtnPremuto(2));
    // The jog drives the right channel at the top of the band, 200, although the distance of 0.30
    // m would drive the left. The first 16 characters are the four fields, without the time.
    EXPECT_EQ(comandi().back().substr(0, 16), "000A000B200C050D");
    ciclo();
    // The second cycle is 600 ms after the first, past the wait, so the jog has ended and the
    // command comes from the distance again.
    EXPECT_EQ(auto_->BtnTest(), 0);
    EXPECT_FALSE(auto_->BtnPremuto(2));
    EXPECT_EQ(comandi().back().substr(0, 16), "110A050B000C000D");

    // Leaving the working phase makes it unavailable; the panel button
    // cannot engage it then.
    fase_ = false;
    // Engaged until now; one cycle outside the working phase is enough to drop to 0.
    ciclo();
    EXPECT_EQ(auto_->Automatico(), 0);
    auto_->Commuta();
    EXPECT_EQ(auto_->Automatico(), 0);
}

TEST_F(FilaAutomatica, PushButtonEngagesWhileHeldAndTheSwitchOnlyPermits)
{
    dichiara(false);
    fase_ = true;
    // The button starts released, so that the next page is seen as a press.
    pagina(false, false, false);
    ciclo();
    EXPECT_EQ(auto_->Automatico(), -1);
    // The state after the press, while held and after the release.
    std::vector<int> stati;
    pagina(false, false, true, "dn");
    ciclo();
    stati.push_back(auto_->Automatico());
    ciclo();
    stati.push_back(auto_->Automatico());
    pagina(false, false, false);
    ciclo();
    stati.push_back(auto_->Automatico());
    EXPECT_EQ(stati, (std::vector<int>{1, 1, -1}));
    // Two cycles saw the button down, and the click came with the change alone.
    EXPECT_EQ(click_.load(), 1) << "a click on the press only";

    // The switch in its off position: the panel button engages only until
    // the next cycle.
    auto_->Inizializza();
    // Declared again as a switch, after the state has been cleared.
    dichiara(true);
    pagina(false, false, false);
    ciclo();
    EXPECT_EQ(auto_->Automatico(), -1);
    auto_->Commuta();
    // The panel button takes effect at once, without looking at the switch; the next cycle reads
    // the page and takes it back.
    EXPECT_EQ(auto_->Automatico(), 1);
    ciclo();
    EXPECT_EQ(auto_->Automatico(), -1);
    // Switched on: a click, and the panel button engages.
    pagina(false, false, true);
    // The counter runs on from the first half, so the difference is checked.
    const int clickPrima = click_.load();
    ciclo();
    EXPECT_EQ(click_.load(), clickPrima + 1);
    // Turning the switch on has only given permission; the panel button engages, and the state now
    // survives a cycle because the page agrees.
    auto_->Commuta();
    ciclo();
    EXPECT_EQ(auto_->Automatico(), 1);
}

TEST_F(FilaAutomatica, LinkLossReleasesEverythingAndSendsTheNeutralCommandOnce)
{
    dichiara(false);
    distanza_ = 0.30;
    fase_ = true;
    // Both the automatic and a jog are active, so the link loss has two things to release.
    pagina(true, false, true, "dn"); // automatic held, left jog held
    ciclo();
    ciclo();
    EXPECT_EQ(auto_->Automatico(), 1);
    ASSERT_TRUE(auto_->BtnPremuto(1));
    // One command for each of the two cycles.
    ASSERT_EQ(comandi().size(), 2u);

    // The status page fails.
    http_.answerUnknown(false);
    // An empty page cannot be read as a status, so the cycle counts as a failed read.
    http_.setPage("/status.xml", "");
    ciclo();
    EXPECT_EQ(auto_->Automatico(), -1) << "a failed status read disengages";
    for (int b = 1; b <= 3; ++b)
        EXPECT_FALSE(auto_->BtnPremuto(b)) << b;
    // The peer lists the requests it receives, so the neutral command is visible here even though
    // the status page no longer works.
    auto cmd = comandi();
    ASSERT_EQ(cmd.size(), 3u);
    EXPECT_EQ(cmd.back().substr(0, 16), "000A000B000C000D");
    for (const RInd40AutoCanale& c : auto_->Canali())
        EXPECT_EQ(c.Canale, 0);
    // Further failed reads find the channels already at zero, so they must not repeat the command.
    ciclo();
    ciclo();
    EXPECT_EQ(comandi().size(), 3u) << "the neutral command goes once";

    // A stop with nothing driven sends nothing; after a driven command it
    // sends the neutral one.
    auto_->Neutro(kBox);
    // The neutral command already went out with the link loss, so nothing is driven and the count
    // stays at 3.
    EXPECT_EQ(comandi().size(), 3u);
    http_.answerUnknown(true);
    pagina(true, false, true, "dn");
    ciclo();
    // The page is back with the buttons held, and one cycle drives again. This gives Neutro()
    // something to stop.
    ASSERT_EQ(comandi().size(), 4u);
    auto_->Neutro(kBox);
    cmd = comandi();
    ASSERT_EQ(cmd.size(), 5u);
    EXPECT_EQ(cmd.back().substr(0, 16), "000A000B000C000D");
    // The stop also disengages, although the last page read still shows the button held.
    EXPECT_EQ(auto_->Automatico(), -1);
}

TEST(Campo3, ThreeDigitsAlways)
{
    // The command has fixed places of three digits each, so the result must keep that width: short
    // numbers are padded, larger ones held to 999, and empty, negative or unreadable text becomes
    // 000.
    const std::pair<const char*, const char*> casi[] = {
        {"", "000"}, {"5", "005"}, {"53", "053"}, {"999", "999"}, {"1250", "999"}, {"-4", "000"}, {"x", "000"},
    };
    for (const auto& [in, out] : casi)
        EXPECT_EQ(Campo3(in), out) << in;
}

// ---------------------------------------------------------------------------
// The channel calibration window's working copy

class Calibrazione : public ::testing::Test {
protected:
    // One implement with default settings, made current; the window under test needs a current
    // record to copy from.
    Calibrazione()
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::make_unique<TDatiAttrezzo>());
        attrezzo_.Sostituisci(std::move(tutti), 0);
    }
    using V = TFinSettaggiDspCalibrazione::Valore;
    // Caption and text of the five values, in the order shown. The captions change with the
    // mapping, so comparing both shows which set is on display.
    static std::vector<std::string> vista(const TFinSettaggiDspCalibrazione& f)
    {
        std::vector<std::string> out;
        for (V v : {V::Limite1Dbl, V::Limite2Dbl, V::Limite1Int, V::Limite2Int, V::Limite3Int})
            out.push_back(f.Caption(v) + " " + f.Testo(v));
        return out;
    }
    TAttrezzo attrezzo_;
};

TEST(ApplicaPasso, FloorThenCap)
{
    // The fourth case fixes the order when the limits cross: 300 - 100 is 200, raised to the floor
    // 350, then capped at 300, so the maximum wins. In the fifth, 10050 is cut to 9999.
    const std::tuple<int, int, int, int, int> casi[] = {
        // valore, passo, minimo, massimo, atteso
        {0, 100, 0, 200, 100}, {200, 100, 0, 200, 200}, {5, -10, 0, 50, 0}, {300, -100, 350, 300, 300},
        {9950, 100, 0, 9999, 9999}, {7, 0, 0, 9, 7},
    };
    for (const auto& [v, p, lo, hi, atteso] : casi)
        EXPECT_EQ(ApplicaPasso(v, p, lo, hi), atteso) << v << " " << p;
}

TEST_F(Calibrazione, CrawlerDefaultsAndTheStepLimits)
{
    // The window works on a copy made here; later steps change the copy until Salva() is called.
    TFinSettaggiDspCalibrazione f(attrezzo_, kCalibrazioneCaterpillar);
    ASSERT_TRUE(f.Valido());
    EXPECT_TRUE(f.DspCaterpillar);
    EXPECT_EQ(vista(f), (std::vector<std::string>{"Min Value 0.0 cm", "Max Value 30.0 cm", "Min Timer 0",
                                                  "Max Timer 1000", "Prop. 1023"}));
    // The three buttons step by 1, 10 and 100. For the centimetre values these are tenths, so
    // button 2 moves by 10.0 cm and button 0 by 0.1 cm.
    const auto su = [](int d) { return TFinSettaggiDspCalibrazione::PassoBottone(d, true); };
    const auto giu = [](int d) { return TFinSettaggiDspCalibrazione::PassoBottone(d, false); };
    std::vector<std::string> min;
    // The third press would reach 30.0, but the minimum must stay one step under the maximum, and
    // with this button that means 30 - 10 = 20.
    for (int i = 0; i < 3; ++i) {
        f.Passo(V::Limite1Dbl, su(2));
        min.push_back(f.Testo(V::Limite1Dbl));
    }
    EXPECT_EQ(min, (std::vector<std::string>{"10.0 cm", "20.0 cm", "20.0 cm"}));
    // A hundred small steps up stop one step below the saturation, in
    // exact tenths.
    for (int i = 0; i < 100; ++i)
        f.Passo(V::Limite1Dbl, su(0));
    // From 20.0 it takes 99 steps to reach 29.9, where 30.0 - 0.1 holds it for the last press. The
    // comparison is on exact text, so any error added up over the steps would show.
    EXPECT_EQ(f.Testo(V::Limite1Dbl), "29.9 cm");
    f.Passo(V::Limite2Dbl, su(2));
    EXPECT_EQ(f.Testo(V::Limite2Dbl), "30.0 cm") << "the saturation never exceeds 30 cm";
    // Max 30 with Min 25: Max down big is raised to 35 and capped at 30.
    for (int i = 0; i < 49; ++i)
        f.Passo(V::Limite1Dbl, giu(0));
    // 29.9 less 49 tenths is 25.0.
    EXPECT_EQ(f.Testo(V::Limite1Dbl), "25.0 cm");
    f.Passo(V::Limite2Dbl, giu(2));
    EXPECT_EQ(f.Testo(V::Limite2Dbl), "30.0 cm");

    // Max Timer up big from 9950 stops at its editing limit.
    f.Limite2Int[0] = 9950;
    // The sum of 10050 is cut to the timer's limit.
    f.Passo(V::Limite2Int, su(2));
    EXPECT_EQ(f.Limite2Int[0], 9999);
    // The minimum stays one step below the maximum.
    f.Limite1Int[0] = 9990;
    f.Passo(V::Limite1Int, su(1));
    // The sum would be 10000; the limit is the maximum 9999 less the step of 10, which gives 9989.
    EXPECT_EQ(f.Limite1Int[0], 9989);

    // The proportional mapping shows its own values under its captions; its
    // companion (the valve time) is limited by the timer's limit.
    f.ValoreAbilitaProp();
    // The integer values exist twice: index 0 belongs to the timer mapping and index 1 to the
    // proportional one. The distances are shared, so 25.0 and 30.0 stay, while the integers edited
    // above do not appear here.
    EXPECT_EQ(vista(f), (std::vector<std::string>{"Min Value 25.0 cm", "Max Value 30.0 cm", "Min Prop. 0",
                                                  "Max Prop. 1023", "Timer 1000"}));
    for (int i = 0; i < 100; ++i)
        f.Passo(V::Limite3Int, su(2));
    // The valve time starts at 1000 and a hundred steps of 100 would bring it to 11000, so the
    // limit of 9999 applies.
    EXPECT_EQ(f.Limite3Int[1], 9999);
    f.Passo(V::Limite2Int, su(2));
    // Already at its limit of 1023, so the step changes nothing.
    EXPECT_EQ(f.Limite2Int[1], 1023);

    // Nothing reached the record: cancelling is not saving.
    EXPECT_EQ(attrezzo_.Corrente()->DspCaterpillarDev, TDspCaterpillarDev{});
}

TEST_F(Calibrazione, SaveWritesTheServedRecordOnly)
{
    // The calibration number chooses which record the window reads and writes; this one serves row
    // following.
    TFinSettaggiDspCalibrazione f(attrezzo_, kCalibrazioneIndustria40Auto);
    ASSERT_TRUE(f.Industria40Auto);
    // The row following's defaults: timer 0 to 100, companion 600, limits 999 and 600.
    EXPECT_EQ(vista(f), (std::vector<std::string>{"Min Value 0.0 cm", "Max Value 30.0 cm", "Min Timer 0",
                                                  "Max Timer 100", "Prop. 600"}));
    // Seven steps of a tenth give the 0.7 cm expected below.
    for (int i = 0; i < 7; ++i)
        f.Passo(V::Limite1Dbl, TFinSettaggiDspCalibrazione::PassoBottone(0, true));
    // Done before the switch to proportional, so it changes the timer's maximum from 100 to 200;
    // after the switch the same call would move the proportional maximum.
    f.Passo(V::Limite2Int, TFinSettaggiDspCalibrazione::PassoBottone(2, true));
    f.ValoreAbilitaInv();
    f.ValoreAbilitaProp();
    // In proportional mode this value is the valve time, which goes down from 100 to 90.
    f.Passo(V::Limite3Int, TFinSettaggiDspCalibrazione::PassoBottone(1, false));
    f.LimiteLInt = {1, 2}; // editing limits are never saved
    ASSERT_TRUE(f.Salva());
    const auto t = attrezzo_.Corrente();
    // Starts from the defaults and sets just the five fields edited above. Comparing whole records
    // then also catches a field written by mistake.
    TIndustria40AutoDev atteso;
    atteso.LimiteMinPos = 0.7;
    atteso.LimiteTimerMaxPos = 200;
    atteso.InvertiPos = true;
    atteso.PropPos = true;
    atteso.LimiteTimerValPos = 90;
    EXPECT_EQ(t->Industria40AutoDev, atteso);
    // The crawler's record is served by the other calibration number and must come through the
    // save untouched.
    EXPECT_EQ(t->DspCaterpillarDev, TDspCaterpillarDev{});

    // A number that matches no calibration gives a window that is not valid, and saving it has to
    // be refused.
    TFinSettaggiDspCalibrazione altro(attrezzo_, 5);
    EXPECT_FALSE(altro.Valido());
    EXPECT_FALSE(altro.Salva());
}

} // namespace
} // namespace velkor
