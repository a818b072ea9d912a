// labels: telemetry network
// Telemetry to the web-app server: the JSON files' forms, the boards' sensor
// lists and the job's extras, the settings and their secrets, and the
// upload against the FTP peer on 127.0.0.1 (FTPS, refusals, a server that is
// down, the history and its quota).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/credenziali.h"
#include "core/ini_file.h"
#include "devices/industria40.h"
#include "devices/info_su_server.h"
#include "peers/ftp_peer.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// Reads the file byte for byte; binary mode keeps the CR LF pairs that the layout checks look for.
// A file that cannot be opened reads as an empty string, so a check that some text is absent means
// something only where the file is known to exist.
std::string leggi(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every file under `radice` (relative paths).
std::vector<std::string> fileSotto(const fs::path& radice)
{
    std::vector<std::string> out;
    std::error_code ec;
    // Errors go to ec instead of being thrown, so a missing folder gives an empty list. An empty
    // result therefore means "no regular files here", whether or not the folder exists; subfolders
    // alone do not count.
    for (fs::recursive_directory_iterator it(radice, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            out.push_back(fs::relative(it->path(), radice).generic_string());
    // Directory iteration has no guaranteed order, and one test compares the list with a fixed
    // one.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(InfoSuServerJson, NumberAndTextForms)
{
    // The digits after the dot are minutes, not a decimal fraction: 7260 s is 2 h 1 min, hence
    // "2.01". In the next case 3725 s is 1 h 2 min 5 s and the seconds are dropped.
    EXPECT_EQ(OreMinuti(7260), "2.01");
    EXPECT_EQ(OreMinuti(3725), "1.02");
    EXPECT_EQ(OreMinuti(0), "0.00");
    EXPECT_EQ(Numero(12.4, 0), "12");
    EXPECT_EQ(Numero(-3.6, 0), "-4");
    // A half rounds away from zero; rounding half to even would give "2" here.
    EXPECT_EQ(Numero(2.5, 0), "3");
    // A negative value that rounds to zero must also lose its minus sign.
    EXPECT_EQ(Numero(-0.04, 1), "0.0");
    EXPECT_EQ(Numero(0.7853981633974483, 15), "0.785398163397448");
    // In a text, an empty piece between commas becomes the word null inside the one quoted string,
    // and a wholly empty text becomes the quoted word. A list differs: its empty entries are a
    // bare JSON null, its numbers stay unquoted and other texts get quotes.
    EXPECT_EQ(ValoreTesto("a,,b"), "\"a,null,b\"");
    EXPECT_EQ(ValoreTesto(""), "\"null\"");
    EXPECT_EQ(ValoreLista({"12", "-4"}), "[12,-4]");
    EXPECT_EQ(ValoreLista({"1.5", "ON", ""}), "[1.5,\"ON\",null]");

    // Hostile texts stay inside their strings and read back as written.
    const std::vector<std::string> ostili = {"Ann \"x\" \\ y", "Lucía Ørsted", "a\r\n    \"b\" : 1", "tab\there\x01",
                                             "}, \"password\" : \"x"};
    for (const std::string& t : ostili) {
        const std::string testo = TestoJson({{"utente", ValoreTesto(t)}, {"timeout", "1000"}});
        // With exceptions switched off, a malformed text comes back as a discarded value, so the
        // assertion can print the offending JSON.
        const auto j = nlohmann::json::parse(testo, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << testo;
        // Exactly two keys prove that no text closed its string early and added an entry of its
        // own, as the last one tries to do with "password".
        EXPECT_EQ(j.size(), 2u) << testo;
        EXPECT_EQ(j.at("utente").get<std::string>(), t);
    }
    // The layout: one entry a line, CR LF, four blanks, " : ".
    EXPECT_EQ(TestoJson({{"lat", "0.5"}, {"lon", "1.5"}}), "{\r\n    \"lat\" : 0.5,\r\n    \"lon\" : 1.5\r\n}\r\n");
}

// Sets just the type and the port; the callers fill in the one reading their case needs and the
// other fields keep their defaults.
SensoreIndustria40 sensore(TipoSensore t, const std::string& porta)
{
    SensoreIndustria40 s;
    s.Tipo = t;
    s.Porta = porta;
    return s;
}

// Sorts one set of sensors into the values of two boards by the port each sensor sits on, then
// flattens the first board's values into the job's extra texts.
TEST(InfoSuServerJson, BoardListsAndJobExtras)
{
    ListeSensori l;
    // Entry 0 of each list is a placeholder and must not show up in the results; real sensors
    // start at index 1. The two inclinations and the flow meter are single objects, so they need
    // no such entry.
    for (auto* v : {&l.Voltaggio, &l.Pressostato, &l.Prossimetro, &l.Ultrasuoni, &l.Inclinometro, &l.Livello,
                    &l.Sezione, &l.Temperatura, &l.Gasolio, &l.Contatore})
        v->resize(1); // placeholders
    l.InclinazioneDX = sensore(TipoSensore::InclinazioneDX, "10.0.0.5");
    l.InclinazioneDX.Attivo = true;
    l.InclinazioneDX.Gradi = 12.4;
    l.InclinazioneDY = sensore(TipoSensore::InclinazioneDY, "10.0.0.5");
    l.InclinazioneDY.Attivo = true;
    l.InclinazioneDY.Gradi = -3.6;
    l.Flussometro = sensore(TipoSensore::Flussometro, "10.0.0.5");
    l.Flussometro.Litri = 99; // not a real flow meter: left out
    auto v1 = sensore(TipoSensore::Voltaggio, "10.0.0.5");
    v1.Volt = 12.345;
    auto v2 = sensore(TipoSensore::Voltaggio, "COM3 - 01");
    v2.Volt = 5;
    l.Voltaggio.push_back(v1);
    l.Voltaggio.push_back(v2);
    auto p1 = sensore(TipoSensore::Pressostato, "10.0.0.5");
    p1.ValPress = "ON";
    auto p2 = sensore(TipoSensore::Pressostato, "10.0.0.5");
    // A pressure switch without a reading still takes its place in the list, so the entries after
    // it would keep their positions.
    p2.ValPress = "";
    l.Pressostato.push_back(p1);
    l.Pressostato.push_back(p2);
    auto t1 = sensore(TipoSensore::Temperatura, "COM3 - 01");
    t1.Gradi = 21.26;
    l.Temperatura.push_back(t1);
    const std::map<std::string, int> pos{{"10.0.0.5", 1}, {"COM3 - 01", 2}};
    // Maps a port to its board number, counted from 1; 0 stands for a port that belongs to no
    // board.
    const auto posizione = [&](std::string_view p) {
        const auto it = pos.find(std::string(p));
        return it == pos.end() ? 0 : it->second;
    };
    TotaliProfili tot;
    tot.Kili = 1234.5;
    tot.Piante = 42;

    // Board 1 takes the sensors on the first port plus the job totals. Each kind has its own
    // precision: inclinations are whole degrees (12.4 gives "12", -3.6 gives "-4", DX before DY),
    // volts and kilos have two decimals, pieces none.
    const ValoriScheda b1 = ValoriSensoriScheda(l, posizione, 1, tot);
    const ValoriScheda atteso1 = {{"inclin", {"12", "-4"}}, {"volt", {"12.35"}}, {"press", {"ON", ""}},
                                  {"kili", {"1234.50"}},    {"piante", {"42"}}};
    EXPECT_EQ(b1, atteso1);
    // The same totals are passed for board 2 but must not appear there, otherwise they would be
    // reported twice. Temperatures have one decimal, so 21.26 gives "21.3".
    const ValoriScheda b2 = ValoriSensoriScheda(l, posizione, 2, tot);
    const ValoriScheda atteso2 = {{"volt", {"5.00"}}, {"temps", {"21.3"}}};
    EXPECT_EQ(b2, atteso2);

    const ExtraLavoro e = ExtraDaValori(b1);
    EXPECT_EQ(e.Inclin, "12,-4");
    // Entries are joined with commas, and the empty second reading survives as the trailing comma.
    EXPECT_EQ(e.Press, "ON,");
    EXPECT_EQ(e.Kili, "1234.50");
    EXPECT_EQ(e.Piante, "42");
    // A kind with no entry among the board's values gives an empty text, not "null".
    EXPECT_EQ(e.Balle, "");
    EXPECT_EQ(e.Temps, "");
}

TEST(InfoSuServerNomi, SafeBaseNames)
{
    // Separators and control characters each become one underscore, so CR LF gives two; outer
    // blanks are trimmed, and a name of dots or blanks alone comes out empty. The last input needs
    // its explicit length, because a plain literal would end at the embedded NUL.
    const std::vector<std::pair<std::string, std::string>> casi = {
        {"AB12CD", "AB12CD"}, {"../etc", ".._etc"},   {"..", ""},           {"  ", ""},
        {"a\\b/c", "a_b_c"},  {"x\r\ny", "x__y"},     {" Campo 3 ", "Campo 3"}, {std::string("a\0b", 3), "a_b"}};
    for (const auto& [in, out] : casi) {
        EXPECT_EQ(platform::safeBaseName(in), out) << in;
        // An empty result means that no usable name is left, so only the others have to pass as
        // plain file names.
        if (!out.empty()) {
            EXPECT_TRUE(platform::isPlainFileName(out));
        }
    }
}

TEST(InfoSuServerImpostazioni, PasswordsLiveOnlyInTheCredentialsFile)
{
    // The process id keeps test runs at the same time out of each other's folder; a leftover
    // folder with the same id is removed first.
    const fs::path dir = fs::temp_directory_path() / ("info_srv_ini_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path ini = dir / "VELKOR.INI";
    {
        // The enclosing block closes the stream, so the text is on disk before the migration opens
        // the file.
        std::ofstream f(ini);
        f << "[InfoSuServer]\r\nUtente=Mario\r\nPassword=OldWebPw\r\nPasswordFtp=OldFtpPw\r\nTimeOut=9000\r\n";
    }
    ArchivioCredenziali cred(dir / "VELKOR.CRED");
    // Moves both old passwords from the INI file to the credentials file; the load that follows
    // must come after it, since the settings are then read from the two files together.
    ASSERT_TRUE(MigraPasswordInfoSuServer(ini, cred));
    IniFile f;
    ASSERT_TRUE(f.load(ini));
    ImpostazioniInfoSuServer imp = LeggiImpostazioniInfoSuServer(f, cred, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(imp.Password, "OldWebPw");
    EXPECT_EQ(imp.Account.password, "OldFtpPw");
    // The stored 9000 lies above the upper limit and is cut to 5000.
    EXPECT_EQ(imp.TimeOut, 5000);
    EXPECT_EQ(imp.Utente, "Mario");

    imp.CodUtente = "AB12CD";
    imp.Password = "NewWebPassword-longer-than-six";
    ASSERT_TRUE(ScriviImpostazioniInfoSuServer(ini, cred, imp));
    const std::string testoIni = leggi(ini);
    // Neither the migrated passwords nor the newly saved one may be left in the INI text;
    // searching for the start of the new one is enough to find it whole or cut short.
    for (const char* segreto : {"OldWebPw", "OldFtpPw", "NewWebPassword"})
        EXPECT_EQ(testoIni.find(segreto), std::string::npos) << segreto;
    const std::string testoCred = leggi(dir / "VELKOR.CRED");
    EXPECT_NE(testoCred.find("NewWebPassword-longer-than-six"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat((dir / "VELKOR.CRED").c_str(), &st), 0);
    // Only the owner may read and write the credentials file; the mask leaves the file type bits
    // out of the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    IniFile g;
    ASSERT_TRUE(g.load(ini));
    const ImpostazioniInfoSuServer letto = LeggiImpostazioniInfoSuServer(g, cred, "id");
    EXPECT_EQ(letto.CodUtente, "AB12CD");
    EXPECT_EQ(letto.Password, "NewWebPassword-longer-than-six"); // not cut to six characters
    // No stored password: the terminal identifier.
    ArchivioCredenziali vuoto(dir / "ALTRO.CRED");
    // This credentials file was never written, so the password falls back to the identifier passed
    // as the third argument. Above, the same argument was "id" and was ignored because a password
    // was stored.
    EXPECT_EQ(LeggiImpostazioniInfoSuServer(g, vuoto, "idterm").Password, "idterm");
    fs::remove_all(dir);
}

TEST(InfoSuServerFinestra, FieldsArrowsAndTheTypingLimit)
{
    ImpostazioniInfoSuServer imp;
    imp.Utente = "Mario";
    imp.CodUtente = "AB12CD";
    imp.Password = "0123456789abcdef0123456789abcdef"; // the identifier default
    imp.TimeOut = 1000;
    TFinInfoSuServerFinestra f(imp, "id");
    // The user code is edited in two fields, the first five characters and the sixth; Salva joins
    // them again.
    EXPECT_EQ(f.EdUtente1, "AB12C");
    EXPECT_EQ(f.EdUtente2, "D");
    EXPECT_FALSE(f.PasswordVisibile);
    // Arrows: a table of steps from 1000 and the value after each.
    const std::vector<std::pair<int, int>> passi = {{1000, 2000}, {1000, 3000}, {1000, 4000}, {1000, 5000},
                                                    {1000, 5000}, {-10, 4990},  {100, 5000},  {-1000, 4000},
                                                    {-1000, 3000}, {-1000, 2000}, {-1000, 1000}, {-1000, 10},
                                                    {10, 20},     {-10, 10},    {-100, 10}};
    for (const auto& [passo, atteso] : passi) {
        // The steps add up on the same window, and each result is clamped to 10..5000: 4990 + 100
        // stops at 5000, and 1000 - 1000 stops at 10 rather than 0.
        f.Freccia(passo);
        EXPECT_EQ(f.ValTimeOut, atteso) << passo;
    }
    // Saving without the password shown keeps the long stored value.
    f.EdNome = "Luca";
    EXPECT_TRUE(f.DigitaUtente2("Z"));
    // The second field holds one character. A refused text returns false and leaves the field as
    // it was, which is why the saved code below ends in the "Z" typed before.
    EXPECT_FALSE(f.DigitaUtente2("ZZ"));
    ImpostazioniInfoSuServer salvato = f.Salva();
    EXPECT_EQ(salvato.Password, imp.Password);
    EXPECT_EQ(salvato.CodUtente, "AB12CZ");
    EXPECT_EQ(salvato.Utente, "Luca");
    EXPECT_EQ(salvato.TimeOut, 10);

    // Shown: the long value stays whole; typing takes at most six
    // characters, shortening is always taken.
    imp.ChangePassword = true;
    // With ChangePassword set the window shows the password, so Salva now takes what the field
    // holds instead of the stored value.
    TFinInfoSuServerFinestra g(imp, "id");
    EXPECT_EQ(g.Salva().Password, imp.Password);
    EXPECT_FALSE(g.DigitaPassword(imp.Password + "x"));
    // Still 31 characters, far above six, but shorter than the 32 in the field, so it counts as
    // shortening. Without this rule a long password could not be deleted one character at a time.
    EXPECT_TRUE(g.DigitaPassword(imp.Password.substr(1)));
    EXPECT_TRUE(g.DigitaPassword("abcdef"));
    // Seven characters are over the limit and longer than the six now in the field, so neither
    // rule accepts them.
    EXPECT_FALSE(g.DigitaPassword("abcdefg"));
    EXPECT_TRUE(g.DigitaPassword("àbc"));
    EXPECT_EQ(g.Salva().Password, "àbc");
}

// The telemetry against the FTP peer.
class InfoSuServerPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together give each test its own folder, even when tests run in
        // parallel processes.
        dir_ = fs::temp_directory_path() /
               ("info_srv_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        liste_ = std::make_shared<ListeSensori>();
        // Entry 0 is the placeholder again; the real voltage sensor follows at index 1 on the
        // first board's port, and the temperature sensor below sits on the second board's. One
        // reading thus ends up in extra.json and the other in extra2.json.
        liste_->Voltaggio.resize(1);
        auto v = sensore(TipoSensore::Voltaggio, "10.0.0.5");
        v.Volt = 12.5;
        liste_->Voltaggio.push_back(v);
        liste_->Temperatura.resize(1);
        auto t = sensore(TipoSensore::Temperatura, "10.0.0.6");
        t.Gradi = 30;
        liste_->Temperatura.push_back(t);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Starts a peer whose root already has the folder of user code AB12CD, the code that
    // impostazioni() fills in; the two must stay the same.
    std::unique_ptr<testpeers::FtpPeer> peer(testpeers::FtpPeerOptions o = {})
    {
        auto p = std::make_unique<testpeers::FtpPeer>(std::move(o));
        fs::create_directories(p->root() / "users" / "AB12CD");
        return p;
    }

    ImpostazioniInfoSuServer impostazioni(const testpeers::FtpPeer& p)
    {
        ImpostazioniInfoSuServer imp;
        // Quotes, a backslash and a non-ASCII letter travel through the real info.json and must
        // read back unchanged.
        imp.Utente = "Ann \"x\" \\ Lucía";
        imp.CodUtente = "AB12CD";
        imp.Password = "WebPw-7f3a9c";
        imp.TimeLog = 1;
        imp.Account.host = "127.0.0.1";
        imp.Account.port = p.port();
        imp.Account.user = p.options().user;
        imp.Account.password = p.options().password;
        // Generous for a loaded machine; a stopped peer refuses at once.
        imp.Account.connectTimeout = std::chrono::milliseconds(10000);
        imp.Account.stallTimeout = std::chrono::milliseconds(10000);
        // A TLS peer makes encryption compulsory and supplies the CA file to check it with; for a
        // plain peer the account keeps its default mode.
        if (p.options().tls) {
            imp.Account.tls = platform::FtpTls::Required;
            imp.Account.caFile = p.caFile();
        }
        return imp;
    }

    // Builds the telemetry on fixed sources. Those that capture the fixture read its fields at
    // each call, so a test can change the job, the minute or attivo_ between rounds without
    // building a new object. The fixture must outlive the returned object.
    std::unique_ptr<TInfoSuServer> telemetria(ImpostazioniInfoSuServer imp)
    {
        TInfoSuServer::Fonti f;
        f.Industria40Attivo = [this] { return attivo_; };
        f.Schermo = [] {
            SchermoTelemetria s;
            s.Larghezza = 64;
            s.Altezza = 40;
            // Four bytes a pixel, 64 x 40 x 4 = 10240 in all; the JPEG check later expects the
            // same 64 by 40.
            s.Pixel.assign(64 * 40 * 4, 0x80);
            return s;
        };
        // These are degrees, while position.json carries radians: 45 becomes 0.785398163397448 and
        // 9 becomes 0.157079632679490.
        f.LatLonGradi = [] { return std::optional<std::pair<double, double>>({45.0, 9.0}); };
        f.IdTerminale = [] { return std::string("0123456789abcdef0123456789abcdef"); };
        f.NomeMacchina = [] { return std::string("Trattore, 1"); };
        f.Attrezzo = [] { return std::string("Piantatrice"); };
        f.IpLocale = [] { return std::string("192.0.2.7"); };
        f.IpBox = [] { return std::array<std::string, 2>{"10.0.0.5", "10.0.0.6"}; };
        f.Lavoro = [this] {
            LavoroTelemetria w;
            w.Aperto = true;
            w.Nome = lavoro_;
            w.TipoLav = "Semina";
            w.TipoMat = "Mais";
            w.Area = 10.5;
            // The remaining area is derived from these two: 10.5 - 2.25 = 8.25, written as 8.250
            // in funzioneC.json.
            w.AreaFatta = 2.25;
            w.Perimetro = 1300.04;
            w.DistFatta = 512.26;
            w.Larghezza = 6;
            return w;
        };
        f.Tempi = [] {
            TempiTelemetria t;
            t.SecLavoro = 7260;
            t.SecGenerale = 3725;
            return t;
        };
        f.Sensori = [this] { return std::shared_ptr<const ListeSensori>(liste_); };
        f.PosizionePorta = [](std::string_view p) { return p == "10.0.0.5" ? 1 : p == "10.0.0.6" ? 2 : 0; };
        f.Totali = [] {
            TotaliProfili t;
            t.Piante = 17;
            return t;
        };
        // Keeps the extras handed over by the round, so that a test can compare them with the
        // uploaded files.
        f.ScriviExtra = [this](const ExtraLavoro& e) { extra_ = e; };
        f.OraLocale = [this] {
            std::tm t{};
            // In std::tm the year counts from 1900 and the month from 0, so 126 and 11 give the
            // leading digits 202612 of the history folder names; minuto_ gives the last two.
            t.tm_year = 126;
            t.tm_mon = 11;
            t.tm_mday = 18;
            t.tm_hour = 12;
            t.tm_min = minuto_;
            return t;
        };
        return std::make_unique<TInfoSuServer>(dir_, std::move(f), std::move(imp));
    }

    fs::path dir_;
    std::shared_ptr<ListeSensori> liste_;
    bool attivo_ = true;
    // Minute of the fake clock. Rounds with the same minute and job share one history folder, so a
    // test that wants separate rounds has to advance it.
    int minuto_ = 0;
    std::string lavoro_ = "Campo 3";
    ExtraLavoro extra_;
};

TEST_F(InfoSuServerPeer, SevenFilesReachThePeerOverFtps)
{
    if (!testpeers::FtpPeer::available(true))
        GTEST_SKIP() << "pyftpdlib with TLS not installed";
    testpeers::FtpPeerOptions o;
    o.tls = true;
    auto p = peer(o);
    auto t = telemetria(impostazioni(*p));
    // A round a loaded peer broke off is followed by the next one.
    for (int giro = 0; giro < 3 && t->InvioRiuscito() != 1; ++giro)
        ASSERT_TRUE(t->Passo());
    // 1 means that the whole round arrived, -1 that an upload failed and 0 that none was tried.
    // The peer's log is printed on failure.
    EXPECT_EQ(t->InvioRiuscito(), 1) << p->log();

    const fs::path base = p->root() / "users" / "AB12CD";
    const std::vector<std::string> attesi = {"Blocco 1/image.jpg",      "Blocco 1/info.json",
                                             "Blocco 1/position.json",  "Blocco 2/funzioneC.json",
                                             "Blocco 2/funzioneD.json", "Blocco 3/extra.json",
                                             "Blocco 3/extra2.json"};
    std::vector<std::string> correnti;
    // The history lies under the same user folder in Log, so only paths that begin with "Blocco"
    // belong to the current round. The expected list is in sorted order because fileSotto sorts.
    for (const std::string& f : fileSotto(base))
        if (f.rfind("Blocco", 0) == 0)
            correnti.push_back(f);
    EXPECT_EQ(correnti, attesi);
    // The local files of the round are gone.
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(fileSotto(dir_ / TInfoSuServer::NomeBlocco(k)).empty());

    const auto info = nlohmann::json::parse(leggi(base / "Blocco 1/info.json"));
    EXPECT_EQ(info.at("ID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(info.at("codUtente"), "AB12CD");
    EXPECT_EQ(info.at("password"), "WebPw-7f3a9c");
    EXPECT_EQ(info.at("nomeMacchina"), "Trattore, 1");
    EXPECT_EQ(info.at("timeout"), 1000);
    EXPECT_EQ(info.at("utente"), "Ann \"x\" \\ Lucía");
    EXPECT_EQ(info.at("ipLoc"), "192.0.2.7");
    EXPECT_EQ(info.at("ipBox"), "10.0.0.5");
    EXPECT_EQ(info.at("ipBox2"), "10.0.0.6");
    const auto pos = nlohmann::json::parse(leggi(base / "Blocco 1/position.json"));
    EXPECT_NEAR(pos.at("lat").get<double>(), 0.785398163397448, 1e-15);
    // Checked as text, since a parsed number would no longer show the final zero of the fifteen
    // decimals.
    EXPECT_NE(leggi(base / "Blocco 1/position.json").find("\"lon\" : 0.157079632679490"), std::string::npos);
    const auto c = nlohmann::json::parse(leggi(base / "Blocco 2/funzioneC.json"));
    EXPECT_EQ(leggi(base / "Blocco 2/funzioneC.json").find("\"areaRim\" : 8.250") != std::string::npos, true);
    EXPECT_EQ(c.at("lavoro"), "Semina");
    EXPECT_EQ(c.at("materiale"), "Mais");
    EXPECT_NE(leggi(base / "Blocco 2/funzioneD.json").find("\"oreOn\" : 2.01,\r\n"), std::string::npos);
    const auto e1 = nlohmann::json::parse(leggi(base / "Blocco 3/extra.json"));
    EXPECT_EQ(e1.at("volt"), nlohmann::json::parse("[12.50]"));
    EXPECT_EQ(e1.at("piante"), nlohmann::json::parse("[17]"));
    EXPECT_EQ(nlohmann::json::parse(leggi(base / "Blocco 3/extra2.json")).at("temps"), nlohmann::json::parse("[30.0]"));
    EXPECT_EQ(extra_.Volt, "12.50");
    EXPECT_EQ(extra_.Piante, "17");

    // image.jpg decodes to the screen's size.
    FILE* d = ::popen(("djpeg -pnm '" + (base / "Blocco 1/image.jpg").string() + "'").c_str(), "r");
    // popen succeeds once the shell starts, even if djpeg is not there; that case shows up as a
    // wrong count of header fields below.
    ASSERT_NE(d, nullptr);
    char magic[3] = {};
    int w = 0, h = 0;
    // The decoded image begins with its type, width and height. P6 is the colour form, and magic
    // has room for the two characters and the closing NUL.
    EXPECT_EQ(std::fscanf(d, "%2s %d %d", magic, &w, &h), 3);
    ::pclose(d);
    EXPECT_STREQ(magic, "P6");
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 40);

    // The history went to the peer; the local archive has no password.
    EXPECT_TRUE(fs::exists(base / "Log/Campo 3/202612181200/Blocco 1/info.json"));
    EXPECT_TRUE(fileSotto(dir_ / "Log_Buffer").empty());
    const auto archivio = fileSotto(dir_ / "Log");
    // Seven files are one round; repeated attempts do not add to them because the minute stays at
    // 0 and the folder is the same.
    EXPECT_EQ(archivio.size(), 7u);
    for (const std::string& f : archivio)
        EXPECT_EQ(leggi(dir_ / "Log" / f).find("WebPw-7f3a9c"), std::string::npos) << f;
    // The peer's history copy must lack the password as well, although the current info.json in
    // Blocco 1 does carry it.
    EXPECT_EQ(leggi(base / "Log/Campo 3/202612181200/Blocco 1/info.json").find("WebPw-7f3a9c"), std::string::npos);
    // The login went over TLS.
    EXPECT_GE(p->count("AUTH"), 1);
}

TEST_F(InfoSuServerPeer, NothingHappensOrIsSentWithoutTheirConditions)
{
    if (!testpeers::FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib not installed";
    auto p = peer();
    // No Industry 4.0 thread: nothing at all.
    attivo_ = false;
    auto t = telemetria(impostazioni(*p));
    // False says that the step did no work at all; a step that ran but could not send returns true
    // and reports through InvioRiuscito.
    EXPECT_FALSE(t->Passo());
    EXPECT_FALSE(fs::exists(dir_ / "Blocco 1"));
    // An empty password (or user code): files written, nothing sent, 0.
    attivo_ = true;
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and could not share one list. The blank user code must count as empty.
    for (auto cambia : {+[](ImpostazioniInfoSuServer& i) { i.Password.clear(); },
                        +[](ImpostazioniInfoSuServer& i) { i.CodUtente = " "; }}) {
        // A fresh copy for each case, so that the second one fails on the user code alone and not
        // on the password cleared by the first.
        ImpostazioniInfoSuServer imp = impostazioni(*p);
        cambia(imp);
        t->ImpostaImpostazioni(imp);
        ASSERT_TRUE(t->Passo());
        EXPECT_EQ(t->InvioRiuscito(), 0);
        EXPECT_TRUE(fs::exists(dir_ / "Blocco 1" / "info.json"));
    }
    EXPECT_EQ(p->count("STOR"), 0);
    // Not even a login is attempted, so incomplete settings cause no traffic with the server.
    EXPECT_EQ(p->count("<- USER"), 0);
}

TEST_F(InfoSuServerPeer, ARefusedUploadStopsTheRoundAndDeletesItsFiles)
{
    if (!testpeers::FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib not installed";
    testpeers::FtpPeerOptions o;
    // The peer refuses writes in the second block's folder only, so the round breaks off midway:
    // block 1 has arrived, block 2 fails and block 3 is never started.
    o.readOnly = {"users/AB12CD/Blocco 2"};
    auto p = peer(o);
    fs::create_directories(p->root() / "users/AB12CD/Blocco 2");
    auto t = telemetria(impostazioni(*p));
    ASSERT_TRUE(t->Passo());
    EXPECT_EQ(t->InvioRiuscito(), -1);
    const fs::path base = p->root() / "users" / "AB12CD";
    EXPECT_TRUE(fs::exists(base / "Blocco 1/info.json"));
    EXPECT_FALSE(fs::exists(base / "Blocco 2/funzioneC.json"));
    EXPECT_FALSE(fs::exists(base / "Blocco 3/extra.json")); // not attempted
    EXPECT_EQ(p->count("STOR /users/AB12CD/Blocco 3"), 0);
    // The local files go even for the blocks that were not sent; the next round writes its own.
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(fileSotto(dir_ / TInfoSuServer::NomeBlocco(k)).empty());
}

TEST_F(InfoSuServerPeer, HistoryWaitsForTheServerWithinItsQuota)
{
    if (!testpeers::FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib not installed";
    auto p = peer();
    p->stop();
    // The settings keep the port read here, so the peer has to listen on the same one when it
    // starts again later.
    ImpostazioniInfoSuServer imp = impostazioni(*p);
    imp.QuotaStorico = 6000; // about four rounds
    auto t = telemetria(imp);
    std::uint64_t picco = 0;
    // Six rounds at minutes 0, 2, 4, 6, 8 and 10, each with its own history folder; with room for
    // about four, the quota has to push out the oldest.
    for (minuto_ = 0; minuto_ < 12; minuto_ += 2) {
        ASSERT_TRUE(t->Passo());
        EXPECT_EQ(t->InvioRiuscito(), -1);
        std::uint64_t n = 0;
        for (const std::string& f : fileSotto(dir_ / "Log_Buffer"))
            n += fs::file_size(dir_ / "Log_Buffer" / f);
        // The quota must hold after every round, not just at the end, so the largest size seen is
        // what gets compared. The check for more than zero below keeps an empty buffer from
        // passing.
        picco = std::max(picco, n);
    }
    EXPECT_LE(picco, imp.QuotaStorico);
    EXPECT_GT(picco, 0u);
    const auto inAttesa = fileSotto(dir_ / "Log_Buffer");
    ASSERT_FALSE(inAttesa.empty());
    // The newest round is kept, the oldest went first.
    EXPECT_TRUE(fs::exists(dir_ / "Log_Buffer/Campo 3/202612181210"));
    EXPECT_FALSE(fs::exists(dir_ / "Log_Buffer/Campo 3/202612181200"));

    // A new job, the server back: everything waiting is sent and removed.
    p->start();
    lavoro_ = "Campo 4";
    minuto_ = 20;
    // A transfer a loaded peer breaks off stays for the next history copy:
    // at most three rounds.
    for (int giro = 0; giro < 3; ++giro, minuto_ += 2) {
        ASSERT_TRUE(t->Passo());
        // Both conditions are needed: the result covers the current files, while older history may
        // still be waiting in Log_Buffer.
        if (t->InvioRiuscito() == 1 && fileSotto(dir_ / "Log_Buffer").empty())
            break;
    }
    EXPECT_EQ(t->InvioRiuscito(), 1) << p->log();
    EXPECT_TRUE(fileSotto(dir_ / "Log_Buffer").empty()) << p->log();
    const fs::path log = p->root() / "users/AB12CD/Log";
    EXPECT_TRUE(fs::exists(log / "Campo 4/202612181220/Blocco 1/info.json"));
    // The round left over from the previous job arrives under that job's name, down to the last
    // file of its last block.
    EXPECT_TRUE(fs::exists(log / "Campo 3/202612181210/Blocco 3/extra2.json"));
    // The local archive keeps both jobs.
    EXPECT_TRUE(fs::exists(dir_ / "Log/Campo 3"));
    // Log is kept apart from Log_Buffer: sending empties the buffer but leaves the archive in
    // place.
    EXPECT_TRUE(fs::exists(dir_ / "Log/Campo 4/202612181220"));
}

} // namespace
} // namespace velkor
