// labels: installer
#include <gtest/gtest.h>

#include <map>

#include "core/ini_file.h"
#include "installer/percorsi.h"
#include "installer/strumenti_supporto.h"
#include "positioning/ble_bridge.h"
#include "support/setup_finto.h"

namespace velkor::inst {
namespace {

namespace fs = std::filesystem;
using test::leggiFile;
using test::scriviFile;

// Records the elevated starts and answers with the exit status set for the
// program (0 when none is set); runs nothing.
class ElevazioneRegistrata final : public Elevazione {
public:
    platform::ProcessResult esegui(const fs::path& programma, const std::vector<std::string>& argomenti,
                                   std::chrono::milliseconds limite) override
    {
        // Recorded by file name, without the test folder's path, so the expected calls can be
        // written as fixed strings.
        std::string riga = programma.filename().string();
        for (const auto& a : argomenti)
            riga += " " + a;
        chiamate.push_back(riga);
        // Each elevated start has to come with a time limit above zero.
        EXPECT_GT(limite.count(), 0);
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = esiti.count(programma.filename().string()) ? esiti[programma.filename().string()] : 0;
        return r;
    }
    std::vector<std::string> chiamate;
    // Keyed by file name, such as "apt-get". Entries stay until a test changes them.
    std::map<std::string, int> esiti;
};

// Members are public because the lambdas in WheelsFailingTheManifestAreNeverInstalled call ruota
// and setup through a SupportoTest&, which protected access would not allow even from a derived
// test class.
class SupportoTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Stand-ins: apt-get and usermod only need to exist; python3 makes
        // an environment whose interpreter logs the pip call.
        eseguibile(bin() / "apt-get", "#!/bin/sh\nexit 0\n");
        eseguibile(bin() / "usermod", "#!/bin/sh\nexit 0\n");
        // Logs its call, exits with 3 for anything but "-m venv", and writes a second script to
        // bin/python3 in the new environment. That script logs as "venv-python", so the log shows
        // which interpreter ran. The single quotes round the printf format keep $* unexpanded
        // until the second script runs.
        eseguibile(bin() / "python3",
                   "#!/bin/sh\n"
                   "echo \"python $*\" >> '" + registro().string() + "'\n"
                   "[ \"$1 $2\" = \"-m venv\" ] || exit 3\n"
                   "mkdir -p \"$3/bin\"\n"
                   "printf '#!/bin/sh\\necho \"venv-python $*\" >> \"%s\"\\n' '" + registro().string() +
                       "' > \"$3/bin/python3\"\n"
                   "chmod 755 \"$3/bin/python3\"\n");
        ruota("ble_serial-2.7.1-py3-none-any.whl", "wheel bytes");
        ruota("bleak-0.21.1-py3-none-any.whl", "dependency bytes");
        // Must follow the wheels, since it hashes what is in the folder at this moment.
        manifesto();
        scriviFile(copia() / "VELKOR.INI", "[BluetoothBLE]\r\nSecondiPerConn=45\r\n");
    }
    void eseguibile(const fs::path& p, std::string_view testo)
    {
        scriviFile(p, testo);
        fs::permissions(p, fs::perms(0755));
    }
    // Does not refresh the manifest. Called after manifesto(), it leaves a wheel that no longer
    // matches its hash or is not listed at all.
    void ruota(const std::string& nome, std::string_view byte) { scriviFile(setup() / "Utility/BLE" / nome, byte); }
    void manifesto()
    {
        std::string m;
        // Uses the format of sha256sum: hash, two spaces, then the path relative to the setup
        // folder.
        for (const auto& e : fs::directory_iterator(setup() / "Utility/BLE"))
            m += *Sha256File(e.path()) + "  Utility/BLE/" + e.path().filename().string() + "\n";
        scriviFile(setup() / "SHA256SUMS", m);
    }
    ProgrammiSupporto programmi() const
    {
        ProgrammiSupporto p;
        p.AptGet = bin() / "apt-get";
        p.Usermod = bin() / "usermod";
        p.Python = bin() / "python3";
        p.Venv = dir_.path() / "home/.local/share/velkor/ble-venv";
        p.Utente = "operator";
        p.LimiteApt = p.LimiteBreve = std::chrono::seconds(30);
        return p;
    }
    std::vector<PassoSupporto> esegui(const ProgrammiSupporto& p)
    {
        // The one installed copy whose VELKOR.INI gets the interpreter is copia(). The process
        // folder named last is not created by these tests, so no edition appears to be running.
        return InstallaStrumentiSupporto(setup(), p, elevazione_, {copia()}, dir_.path() / "proc");
    }
    // Writes the states as numbers, so the expected strings depend on the order of the enum. In
    // these tests 0 is a step done, 1 skipped, 2 elevation refused and 3 failed.
    static std::string stati(const std::vector<PassoSupporto>& passi)
    {
        std::string s;
        for (const auto& p : passi)
            s += p.Nome + "=" + std::to_string(static_cast<int>(p.Stato)) + " ";
        return s;
    }
    // Reads the setting back with the bridge's own function, so the test covers what the bridge
    // will use, including its default when nothing is set.
    std::string interprete() const
    {
        IniFile ini;
        EXPECT_TRUE(ini.load(copia() / "VELKOR.INI"));
        return LeggiImpostazioniBle(ini).Interprete;
    }
    fs::path bin() const { return dir_.path() / "bin"; }
    fs::path setup() const { return dir_.path() / "setup"; }
    fs::path copia() const { return dir_.path() / "Zurno/VELKOR"; }
    fs::path registro() const { return dir_.path() / "calls.log"; }

    test::CartellaProva dir_;
    ElevazioneRegistrata elevazione_;
};

TEST_F(SupportoTest, StepsRunInOrderAndTheBridgeReadsTheEnvironmentsInterpreter)
{
    const auto passi = esegui(programmi());
    EXPECT_EQ(stati(passi), "apt=0 groups=0 venv=0 settings=0 ");
    EXPECT_EQ(elevazione_.chiamate, (std::vector<std::string>{"apt-get install -y python3 python3-venv",
                                                              "usermod -aG dialout,video operator"}));
    const std::string log = leggiFile(registro());
    const fs::path venv = programmi().Venv;
    // Position 0 means that creating the environment is the first Python call of all.
    EXPECT_EQ(log.find("python -m venv " + venv.string() + "\n"), 0u) << log;
    // pip as the user, offline, from the checked copies.
    EXPECT_NE(log.find("venv-python -m pip install --no-index --find-links /"), std::string::npos) << log;
    // The line break after the name shows that the wheel is the last argument of the pip call.
    EXPECT_NE(log.find("/ble_serial-2.7.1-py3-none-any.whl\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(setup().string()), std::string::npos) << "installed from the setup medium itself";

    EXPECT_EQ(interprete(), (venv / "bin/python3").string());
    IniFile ini;
    ASSERT_TRUE(ini.load(copia() / "VELKOR.INI"));
    EXPECT_EQ(ini.readInt("BluetoothBLE", "SecondiPerConn", 0), 45);  // the rest kept
}

// Exit statuses 126 and 127 count as refused, while another failure such as 100 gives state 3. A
// missing usermod is skipped without being started, so one elevated call remains. The later steps
// run in all three cases.
TEST_F(SupportoTest, RefusedElevationOrMissingProgramSkipsOnlyThatStep)
{
    struct Caso {
        const char* nome;
        int aptEsito;
        bool senzaUsermod;
        const char* stati;
        std::size_t chiamate;
    };
    for (const Caso& c : {Caso{"aptRefused", 126, false, "apt=2 groups=0 venv=0 settings=0 ", 2},
                          Caso{"aptNotAuthorised", 127, true, "apt=2 groups=1 venv=0 settings=0 ", 1},
                          Caso{"aptFails", 100, false, "apt=3 groups=0 venv=0 settings=0 ", 2}}) {
        SCOPED_TRACE(c.nome);
        // The recorder lives as long as the test, so calls from the previous case would be counted
        // again.
        elevazione_.chiamate.clear();
        elevazione_.esiti["apt-get"] = c.aptEsito;
        auto p = programmi();
        if (c.senzaUsermod)
            p.Usermod = bin() / "missing-usermod";
        EXPECT_EQ(stati(esegui(p)), c.stati);
        EXPECT_EQ(elevazione_.chiamate.size(), c.chiamate);
    }
}

// One bad wheel rejects the whole set, even when ble_serial itself still matches. The settings
// step is then skipped, as there is no environment to point to.
TEST_F(SupportoTest, WheelsFailingTheManifestAreNeverInstalled)
{
    struct Caso {
        const char* nome;
        std::function<void(SupportoTest&)> guasta;
    };
    for (const Caso& c : {Caso{"tamperedDependency",
                               [](SupportoTest& t) { t.ruota("bleak-0.21.1-py3-none-any.whl", "evil bytes"); }},
                          Caso{"unlistedWheel",
                               [](SupportoTest& t) { t.ruota("extra-1.0-py3-none-any.whl", "not in the list"); }},
                          Caso{"noManifest", [](SupportoTest& t) { fs::remove(t.setup() / "SHA256SUMS"); }}}) {
        SCOPED_TRACE(c.nome);
        // GoogleTest calls SetUp once per test, so it is repeated here to restore the wheels and
        // the manifest that the previous case spoiled.
        SetUp();
        c.guasta(*this);
        fs::remove(registro());
        const auto passi = esegui(programmi());
        EXPECT_EQ(stati(passi), "apt=0 groups=0 venv=3 settings=1 ");
        // No log means that the hashes were checked before any Python ran, even for creating the
        // environment.
        EXPECT_FALSE(fs::exists(registro())) << "python ran: " << leggiFile(registro());
        EXPECT_EQ(interprete(), "/usr/bin/python3");  // the default stays
        // Without this the extra wheel would remain, and the next manifesto() would list it as a
        // regular one.
        fs::remove_all(dir_.path() / "setup/Utility");
    }
}

// The manifest from SetUp stays and still lists the wheels. Their absence counts as a skipped
// step, state 1, and not as a failed check, state 3.
TEST_F(SupportoTest, NoWheelNoEnvironment)
{
    fs::remove_all(setup() / "Utility");
    const auto passi = esegui(programmi());
    EXPECT_EQ(stati(passi), "apt=0 groups=0 venv=1 settings=1 ");
    EXPECT_FALSE(fs::exists(registro()));
}

} // namespace
} // namespace velkor::inst
