// labels: ntrip
// Caster profiles: MOUNTPOINT.INF read and written, the passwords moved out
// of the settings files into the 0600 store, and the profiles window's
// logic without widgets.
#include "positioning/ntrip_profili.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "core/credenziali.h"
#include "core/ini_file.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/ntrip_client.h"
#include "support/grid_files.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using Lista = std::vector<std::string>;

void scrivi(const fs::path& f, const std::string& testo) { std::ofstream(f, std::ios::binary) << testo; }

std::string leggi(const fs::path& f)
{
    IniFile ini;
    ini.load(f);
    return ini.toBytes();
}

mode_t modo(const fs::path& f)
{
    struct stat st {};
    ::stat(f.c_str(), &st);
    return st.st_mode & 0777;
}

struct Ambiente {
    testing::TempDir dir;
    fs::path inf = dir.path() / "MOUNTPOINT.INF";
    fs::path ini = dir.path() / "VELKOR.INI";
    ArchivioCredenziali cred{dir.path() / "VELKOR.CRED"};
    CorrezioniNtrip code;
};

TEST(MountPointInf, AnySectionIsAProfileAndASaveNumbersThemInListOrder)
{
    Ambiente a;
    scrivi(a.inf, "[Casa]\r\nName=Casa\r\nMountPoint=BASE1\r\nServer=127.0.0.1\r\nPort=2101\r\nUserName=u\r\n"
                  "MPList_2=BASE2\r\nMPList_1=BASE1\r\nmplist_x=BASE9\r\nMPListe_1=NO\r\n"
                  "[MountPoint_7]\r\nName=Campo\r\nPort=abc\r\n");
    const auto lista = CaricaNomiDaInf(a.inf, a.cred);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].Name, "Casa");
    EXPECT_EQ(lista[0].Base, "BASE1");
    EXPECT_EQ(lista[0].Port, 2101);
    EXPECT_EQ(lista[0].UserName, "u");
    EXPECT_EQ(lista[0].ListaBasi, (Lista{"BASE2", "BASE1", "BASE9"}));
    EXPECT_EQ(lista[1].Name, "Campo");
    EXPECT_EQ(lista[1].Port, 0) << "a port that is not a number";

    ASSERT_TRUE(SalvaNomiSuInf(a.inf, lista, a.cred));
    IniFile f;
    ASSERT_TRUE(f.load(a.inf));
    EXPECT_EQ(f.sections(), (Lista{"MountPoint_1", "MountPoint_2"}));
    EXPECT_EQ(f.readString("MountPoint_1", "MPList_1", ""), "BASE2");
    EXPECT_EQ(f.readString("MountPoint_1", "MPList_3", ""), "BASE9");
    EXPECT_EQ(CaricaNomiDaInf(a.inf, a.cred), lista);
    EXPECT_TRUE(CaricaNomiDaInf(a.dir.path() / "none.inf", a.cred).empty());
}

TEST(MountPointInf, PlainPasswordsMoveIntoTheStoreAndNeverComeBackToTheFile)
{
    struct Caso {
        const char* nome;
        std::string file;
        std::vector<std::pair<std::string, std::string>> attese; // profile -> password
    };
    const Caso casi[] = {
        {"plain values", "[A]\r\nName=Uno\r\nPassword=p1\r\n[B]\r\nName=Due\r\nPassword=p;2=x\r\n",
         {{"Uno", "p1"}, {"Due", "p;2=x"}}},
        {"none", "[A]\r\nName=Uno\r\n", {{"Uno", ""}}},
    };
    for (const Caso& c : casi) {
        Ambiente a;
        scrivi(a.inf, c.file);
        const auto lista = CaricaNomiDaInf(a.inf, a.cred);
        ASSERT_EQ(lista.size(), c.attese.size()) << c.nome;
        for (std::size_t i = 0; i < lista.size(); ++i) {
            EXPECT_EQ(lista[i].Name, c.attese[i].first) << c.nome;
            EXPECT_EQ(lista[i].Password, c.attese[i].second) << c.nome;
        }
        const std::string dopo = leggi(a.inf);
        for (const auto& [n, p] : c.attese) {
            if (!p.empty()) {
                EXPECT_EQ(dopo.find("=" + p), std::string::npos) << c.nome;
                EXPECT_EQ(a.cred.Leggi(kAmbitoCredenzialiProfili, n), p) << c.nome;
            }
        }
        // Read again: from the store now.
        EXPECT_EQ(CaricaNomiDaInf(a.inf, a.cred), lista) << c.nome;

        // A save keeps them out of the file, the store holds exactly the list.
        auto meno = lista;
        meno.pop_back();
        ASSERT_TRUE(SalvaNomiSuInf(a.inf, meno, a.cred)) << c.nome;
        EXPECT_EQ(a.cred.LeggiAmbito(kAmbitoCredenzialiProfili).size(),
                  static_cast<std::size_t>(std::count_if(meno.begin(), meno.end(),
                                                         [](const RNome& r) { return !r.Password.empty(); })))
            << c.nome;
        IniFile f;
        f.load(a.inf);
        for (const auto& s : f.sections()) {
            EXPECT_EQ(f.readString(s, "Password", "?"), "") << c.nome;
        }
        if (fs::exists(a.cred.file())) {
            EXPECT_EQ(modo(a.cred.file()), 0600u) << c.nome;
        }
    }
}

TEST(MountPointSettings, APlainPasswordInVelkorIniIsMovedOnceAndExportedBlank)
{
    Ambiente a;
    scrivi(a.ini, "[GENERAL]\r\nAutoStart=1\r\n[MountPoint]\r\nAbilitato=0\r\nName=Casa\r\nMountPoint=MNT1\r\n"
                  "Server=127.0.0.1\r\nPort=2101\r\nUserName=usr\r\nPassword=pwd\r\n");
    {
        TMountPoint mp(a.code, a.ini, a.cred);
        const ParametriMountPoint p = mp.Parametri();
        EXPECT_EQ(p, (ParametriMountPoint{"Casa", "MNT1", "127.0.0.1", 2101, "usr", "pwd"}));
        EXPECT_FALSE(mp.Abilitato());
        IniFile f;
        f.load(a.ini);
        EXPECT_EQ(f.readString("MountPoint", "Password", "?"), "");
        EXPECT_EQ(f.readString("GENERAL", "AutoStart", ""), "1");
        EXPECT_EQ(a.cred.Leggi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiMountPoint), "pwd");
        EXPECT_EQ(modo(a.cred.file()), 0600u);
        auto q = p;
        q.Password = "nuova";
        mp.Salvataggio(q);
    } // Destroy exports
    IniFile f;
    f.load(a.ini);
    EXPECT_EQ(f.readString("MountPoint", "Password", "?"), "");
    EXPECT_EQ(f.readString("MountPoint", "Name", ""), "Casa");
    TMountPoint mp(a.code, a.ini, a.cred);
    EXPECT_EQ(mp.Parametri().Password, "nuova");
}

class FinestraProfili : public ::testing::Test {
protected:
    FinestraProfili()
    {
        scrivi(a.ini, "[MountPoint]\r\nName=Attivo\r\nMountPoint=MNT1\r\nServer=10.0.0.1\r\nPort=2101\r\n"
                      "UserName=usr\r\n");
        scrivi(a.inf, "[MountPoint_1]\r\nName=Uno\r\nMountPoint=B1\r\nServer=s1\r\nPort=1\r\nUserName=u1\r\n"
                      "Password=p1\r\nMPList_1=B1\r\nMPList_2=B1b\r\n"
                      "[MountPoint_2]\r\nName=Due\r\nMountPoint=B2\r\nServer=s2\r\nPort=2\r\nUserName=u2\r\n");
        mp = std::make_unique<TMountPoint>(a.code, a.ini, a.cred);
        fin = std::make_unique<TFinMountPointFinestra>(*mp, a.inf, a.cred);
        fin->FormShow();
    }
    Ambiente a;
    std::unique_ptr<TMountPoint> mp;
    std::unique_ptr<TFinMountPointFinestra> fin;
};

TEST_F(FinestraProfili, ShowingFillsTheFieldsFromTheClientAndTheNamesFromTheFile)
{
    const CampiMountPoint& c = fin->campi();
    EXPECT_EQ(c.Name, "Attivo");
    EXPECT_EQ(c.Nomi, (Lista{"Uno", "Due"}));
    EXPECT_EQ(c.Base, "MNT1");
    EXPECT_EQ(c.Server, "10.0.0.1");
    EXPECT_EQ(c.Port, "2101");

    // Choosing a name loads its profile; blanks only, or an unknown name,
    // change nothing.
    for (const char* nome : {"   ", "Nessuno"}) {
        fin->campi().Name = nome;
        fin->CaricaNome();
        EXPECT_EQ(fin->campi().Server, "10.0.0.1") << nome;
    }
    fin->campi().Name = "Uno";
    fin->CaricaNome();
    EXPECT_EQ(fin->campi().Base, "B1");
    EXPECT_EQ(fin->campi().Basi, (Lista{"B1", "B1b"}));
    EXPECT_EQ(fin->campi().Password, "p1");
    EXPECT_EQ(fin->campi().Port, "1");
}

TEST_F(FinestraProfili, ANewNameGoesFirstBlankNamesAreNotStoredAndBadPortsAreZero)
{
    fin->campi().Name = "  ";
    fin->SbAddNameClick();
    EXPECT_EQ(fin->campi().Nomi, (Lista{"Uno", "Due"}));

    fin->campi().Name = "Nuovo";
    fin->campi().Port = "21o1";
    fin->campi().Password = "segreta";
    fin->campi().Basi = {"X1", "X2"};
    fin->SbAddNameClick();
    EXPECT_EQ(fin->campi().Nomi, (Lista{"Nuovo", "Uno", "Due"}));
    EXPECT_EQ(fin->ListaNomi().front().Port, 0);

    // A known name is replaced where it stands.
    fin->campi().Name = "Due";
    fin->campi().Server = "s2bis";
    fin->SalvaNome();
    EXPECT_EQ(fin->ListaNomi()[2].Server, "s2bis");

    std::string errore;
    ASSERT_TRUE(fin->ImgSaveClick(&errore)) << errore;
    const auto riletta = CaricaNomiDaInf(a.inf, a.cred);
    ASSERT_EQ(riletta.size(), 3u);
    EXPECT_EQ(riletta[0].Name, "Nuovo");
    EXPECT_EQ(riletta[0].Password, "segreta");
    EXPECT_EQ(riletta[0].ListaBasi, (Lista{"X1", "X2"}));
    EXPECT_EQ(riletta[2].Server, "s2bis");
    EXPECT_EQ(leggi(a.inf).find("segreta"), std::string::npos);
    EXPECT_EQ(leggi(a.inf).find("p1"), std::string::npos);

    // The saved fields are the client's now, and its settings.
    EXPECT_EQ(mp->Parametri().Name, "Due");
    EXPECT_EQ(mp->Parametri().Server, "s2bis");
    IniFile f;
    f.load(a.ini);
    EXPECT_EQ(f.readString("MountPoint", "Name", ""), "Due");
    EXPECT_EQ(f.readString("MountPoint", "Password", "?"), "");
}

TEST_F(FinestraProfili, DeletingShowsTheNeighbourAndTheLastLeavesTheNameEmpty)
{
    struct Passo {
        const char* elimina;
        const char* mostrato;
        Lista restano;
    };
    fin->campi().Name = "Tre";
    fin->SbAddNameClick(); // Tre, Uno, Due
    const Passo passi[] = {
        {"Uno", "Due", {"Tre", "Due"}},  // the one that took its place
        {"Due", "Tre", {"Tre"}},         // the last: the one before it
        {"Assente", "Tre", {"Tre"}},     // no such profile: nothing goes
        {"Tre", "", {}},                 // the only one: no name left
    };
    for (const Passo& p : passi) {
        fin->campi().Name = p.elimina;
        fin->SbDelNameClick();
        EXPECT_EQ(fin->campi().Name, p.mostrato) << p.elimina;
        EXPECT_EQ(fin->campi().Nomi, p.restano) << p.elimina;
    }
}

TEST_F(FinestraProfili, WithTheClientDisabledTheMountPointListStaysOliveAndEmpty)
{
    fin->SbListBaseClick();
    EXPECT_TRUE(fin->ListaOliva());
    EXPECT_TRUE(fin->TimerAttivo());
    EXPECT_TRUE(fin->campi().Basi.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fin->TmrBaseTick());
    EXPECT_TRUE(fin->ListaOliva());
    EXPECT_TRUE(mp->ListaBasi().empty());
}

} // namespace
} // namespace velkor
