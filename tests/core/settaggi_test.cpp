// The settings page's model: which rows show in which program state, the
// stepping of numbers and lists (held touches with their multipliers), the
// keys each change writes, the third buttons, scrolling, and the cutting of
// a caption into two lines.
// labels: settingspage

#include "core/settaggi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/impostazioni.h"
#include "core/ini_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// A directory for one test's settings file, removed at the end. The random number besides the
// process number separates several of them within one run.
class CartellaSettaggi {
public:
    CartellaSettaggi()
        : path_(fs::temp_directory_path() /
                ("velkor-settaggi-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    ~CartellaSettaggi() { fs::remove_all(path_); }
    // Gives only the path; the constructor makes the directory but not the file.
    fs::path file() const { return path_ / "VELKOR.INI"; }

private:
    fs::path path_;
};

// Lists the row codes in page order, for checks on position and not just on presence.
std::vector<std::string> codici(const CSettaggi& p)
{
    std::vector<std::string> c;
    for (const CLineaSett& r : p.Lista)
        c.push_back(r.Codice);
    return c;
}

// Riga returns null for a code that has no row on the page.
bool ha(const CSettaggi& p, std::string_view codice) { return p.Riga(codice) != nullptr; }

TEST(Settaggi, RowsByProgramState)
{
    // The two flags go into the settings and c into the context, since the choice of rows depends
    // on both. presenti and assenti need not cover the page: a row named in neither is not
    // checked.
    struct Caso {
        const char* cosa;
        ContestoSettaggi c;
        bool passOverlap;
        bool sensibilita;
        std::vector<std::string> presenti;
        std::vector<std::string> assenti;
    };
    // Starts from the default context and changes the mode alone, so each case below sets just
    // what it is about.
    auto ctx = [](int modo) {
        ContestoSettaggi c;
        c.VKModalita = modo;
        return c;
    };
    ContestoSettaggi rtkDoppia = ctx(1);
    rtkDoppia.Rtk = rtkDoppia.Doppia = true;
    ContestoSettaggi pali = ctx(6);
    ContestoSettaggi paliPassate = ctx(6);
    paliPassate.PiantaPaliPassate = 1;
    ContestoSettaggi m4Traccia = ctx(4);
    m4Traccia.LavoroAperto = m4Traccia.DisabledTrackM3 = true;
    ContestoSettaggi m4Contorno = ctx(4);
    m4Contorno.LavoroAperto = m4Contorno.LavoroConContorno = true;
    ContestoSettaggi ricevitori = ctx(1);
    ricevitori.Gps2Attivo = ricevitori.Gps3Attivo = ricevitori.Industria40 = true;
    ricevitori.UseLimitPercArea = -1;
    ContestoSettaggi trial = ctx(1);
    trial.TrialPlotIntervallo = true;
    trial.ColorePassateDaDispositivo = true;

    const std::vector<Caso> casi = {
        {"mode 1, plain", ctx(1), false, false,
         {"GPSSENSIBILITY", "HOOKRADIUS", "HOOKANGLE", "MANEUVERTIME", "APPLANGUAGE", "AREAFORMAT", "ALWAYSHOOK",
          "GUIDESIGHT", "RECORDTIMER", "RIPOSIZIONAMENTO", "LEDBAR", "WRITEDIST", "PASSOVERLAP", "SETOVERLAP",
          "AUTOHOOK", "PASSCOLOR", "GRADUALCOLOR", "WRITESPEED", "VIEWMASTER", "WEBCAM", "MOUNTPOINT",
          "INFOSUSERVER"},
         {"MAXSPEED", "LIMITPERCAREA", "HOOKINGBUTTON", "VIEWSLAVE", "VIEW2MASTER", "VIEW3MASTER",
          "DIRECTIONMANAGER"}},
        {"dual-antenna RTK, sensibility off", rtkDoppia, false, false,
         {"HOOKRADIUS", "VIEWSLAVE", "DIRECTIONMANAGER"}, {"GPSSENSIBILITY"}},
        {"dual-antenna RTK, sensibility on", rtkDoppia, false, true, {"GPSSENSIBILITY"}, {}},
        {"pile driver without passes (B fails)", pali, false, false,
         {"GPSSENSIBILITY", "APPLANGUAGE", "RIPOSIZIONAMENTO", "VIEWMASTER"},
         {"HOOKRADIUS", "ALWAYSHOOK", "GUIDESIGHT", "LEDBAR", "PASSCOLOR", "AUTOHOOK"}},
        {"pile driver with passes", paliPassate, false, false, {"HOOKRADIUS", "LEDBAR"}, {}},
        {"mode 4, track disabled (A fails)", m4Traccia, false, false, {"GUIDESIGHT", "LEDBAR"},
         {"HOOKRADIUS", "HOOKANGLE", "MANEUVERTIME", "ALWAYSHOOK", "AUTOHOOK"}},
        {"overlap in mode 2", ctx(2), true, false, {"PASSOVERLAP"}, {"SETOVERLAP"}},
        {"overlap in mode 3", ctx(3), true, false, {"SETOVERLAP"}, {}},
        {"overlap in mode 4 with contour", m4Contorno, true, false, {"SETOVERLAP"}, {}},
        {"receivers 2 and 3, implement box", ricevitori, false, false,
         {"VIEW2MASTER", "VIEW3MASTER", "HOOKINGBUTTON", "LIMITPERCAREA"}, {}},
        {"trial plot and device colours", trial, false, false, {"GUIDESIGHT"}, {"RECORDTIMER", "PASSCOLOR"}},
    };
    // Settings and page are new for each case, and the flags are stored before the rows are
    // created, because that is when it is decided which rows show.
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.cosa);
        Impostazioni st;
        st.PassOverlap.store(caso.passOverlap);
        st.SensibilitaGPS.store(caso.sensibilita);
        CSettaggi p;
        CreaRigheSettaggi(p, st, caso.c);
        for (const std::string& c : caso.presenti)
            EXPECT_TRUE(ha(p, c)) << c;
        for (const std::string& c : caso.assenti)
            EXPECT_FALSE(ha(p, c)) << c;
    }
    Impostazioni st;
    CSettaggi p;
    CreaRigheSettaggi(p, st, rtkDoppia);
    // With two antennas, RTK and the sensibility setting off, the sensibility row is missing and
    // the hook radius moves up to first place.
    EXPECT_EQ(codici(p).front(), "HOOKRADIUS");
    // MAXSPEED was absent in the plain mode 1 case; the gradual colour setting is what brings it
    // in.
    st.GradualColor.store(true);
    CreaRigheSettaggi(p, st, ctx(1));
    EXPECT_TRUE(ha(p, "MAXSPEED"));
}

// A page on its own settings file, with callbacks that record what the page asks for. The
// callbacks hold this, so a Pagina must not be copied or moved: a copy's callbacks would still
// write into the first object.
struct Pagina {
    CartellaSettaggi dir;
    // Needs dir to be declared above it, as the file path is taken from there during
    // initialisation.
    Impostazioni st{dir.file()};
    CSettaggi p;
    // Inside this struct the name codici means the recorded codes and hides the function of the
    // same name above.
    std::vector<int> suoni, codici;
    std::vector<std::string> finestre;
    int precisioni = 0;
    AzioniSettaggi az;

    explicit Pagina(ContestoSettaggi c = {})
    {
        az.Suona = [this](int s) { suoni.push_back(s); };
        az.Codice = [this](int c) { codici.push_back(c); };
        az.PrecDistAggancio = [this] { ++precisioni; };
        az.ApriFinestra = [this](std::string_view c) { finestre.emplace_back(c); };
        costruisci(c);
    }
    // Call it again after changing st directly: the rows take their values when they are created.
    // The rectangles come second because they are laid out for the rows in the list.
    void costruisci(const ContestoSettaggi& c)
    {
        CreaRigheSettaggi(p, st, c);
        p.CreaRettangoli({0, 0, 1280, 8000}); // every row visible
    }
    std::string chiave(std::string_view sez, std::string_view k)
    {
        IniFile ini;
        ini.load(dir.file());
        return ini.readString(sez, k, "<none>");
    }
    // A touch on a box of a row: fresh (multiplier 0) or a held repeat.
    void tocca(std::string_view codice, TRect CLineaSett::*box, int moltiplicatore = 0)
    {
        const CLineaSett* r = p.Riga(codice);
        ASSERT_NE(r, nullptr) << codice;
        const TRect b = r->*box;
        p.Multiplier = moltiplicatore;
        // A fresh touch allows a window to be opened again; held repeats leave the flag as the
        // page set it.
        if (moltiplicatore == 0)
            p.ApriFinestra = true;
        // Row boxes are in page coordinates and don't move with scrolling, so OrigY is taken off
        // to get the point on the screen.
        p.Intercept((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2 - p.OrigY, st, az);
    }
};

TEST(Settaggi, HeldPlusStepsTenfoldAndStopsAtTheLimit)
{
    Pagina g;
    // Touch, then repeats after 500 ms (x1) and after 2 s (x10).
    const struct {
        // Multiplier 0 steps once, just like 1. With a step of 0.10, ten steps take 1.40 to 2.40;
        // the next ten would give 3.40 and are held at 3.00.
        int moltiplicatore;
        const char* atteso;
    } passi[] = {{0, "1.10"}, {1, "1.20"}, {1, "1.30"}, {1, "1.40"}, {10, "2.40"}, {10, "3.00"}, {10, "3.00"}};
    for (const auto& passo : passi) {
        g.tocca("HOOKRADIUS", &CLineaSett::RectPiu, passo.moltiplicatore);
        EXPECT_EQ(g.p.Riga("HOOKRADIUS")->ValoreStr, passo.atteso);
        // The key is written at each step and not on release, so file, row and setting agree
        // throughout a held touch.
        EXPECT_EQ(g.chiave("PRECISION", "HookDist"), passo.atteso);
        EXPECT_EQ(g.st.PrecDistAggancioStr.get(), passo.atteso);
    }
    EXPECT_EQ(g.suoni, std::vector<int>{101}) << "only the first step clicks";
    // One call for each of the seven touches, including the last, which no longer changes the
    // value.
    EXPECT_EQ(g.precisioni, 7);
}

TEST(Settaggi, LimitsListsAndTheirKeys)
{
    Pagina g;
    // HOOKANGLE at its minimum still rewrites the key.
    g.st.PrecAngStaccoStr.set("45");
    g.costruisci({});
    // The minus can't go below 45, but the value is written out with two decimals. Since the
    // setting was changed in memory alone, finding "45.00" in the file proves that this touch
    // wrote it.
    g.tocca("HOOKANGLE", &CLineaSett::RectMeno);
    EXPECT_EQ(g.p.Riga("HOOKANGLE")->ValoreStr, "45.00");
    EXPECT_EQ(g.chiave("PRECISION", "HookAng"), "45.00");

    // mostrato is the text on the row and scritto the value in the file. For lists they differ:
    // the row reads "Green" while the key holds 0.
    struct Caso {
        const char* codice;
        bool piu;
        const char* mostrato;
        const char* sezione;
        const char* chiave;
        const char* scritto;
    } const casi[] = {
        {"PASSCOLOR", true, "Green", "LOOK", "PassColor", "0"},       // Blue wraps to Green
        {"ALWAYSHOOK", false, "Yes", "PRECISION", "AgganciaSempre", "1"},  // No wraps to Yes
        {"SETOVERLAP", true, "Max overlap", "LOOK", "SetOverlap", "1"},
        {"WRITEDIST", false, "Only if unhooked", "LOOK", "InfoWriteDistABD", "0"},
        {"MANEUVERTIME", false, "1", "PRECISION", "HookSecond", "1"},
        {"RECORDTIMER", true, "3", "PRECISION", "SecRecord", "3"},
    };
    // These starting values place the touches at the edges: colour 7 is the last choice, so plus
    // wraps to 0, and the manoeuvre time is already 1, so minus leaves it there. They must be
    // stored before the page is built again.
    g.st.StrColor.store(7);
    g.st.SetOverlap.store(0);
    g.st.ScrittaDist.store(1);
    g.st.SecondForAggancio.store(1);
    g.costruisci({});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.codice);
        g.tocca(c.codice, c.piu ? &CLineaSett::RectPiu : &CLineaSett::RectMeno);
        EXPECT_EQ(g.p.Riga(c.codice)->ValoreStr, c.mostrato);
        EXPECT_EQ(g.chiave(c.sezione, c.chiave), c.scritto);
    }
    // The settings in memory change along with the file, so running code needs no reload.
    EXPECT_EQ(g.st.StrColor.load(), 0);
    EXPECT_TRUE(g.st.AgganciaSempre.load());

    // A value not among the choices: the first touch shows one without
    // stepping on.
    CLineaSett& lingua = *g.p.Riga("APPLANGUAGE");
    // Text and index are changed together to imitate a stored language that is not in the list; -1
    // marks that no choice is selected.
    lingua.ValoreStr = "-Uygur";
    lingua.IndiceItem = -1;
    g.tocca("APPLANGUAGE", &CLineaSett::RectPiu);
    EXPECT_EQ(lingua.ValoreStr, "Italian");
    EXPECT_TRUE(g.codici.empty()) << "the language waits for its third button";
    // Plus changes only the text shown. The third button takes it over into NewLan and asks for
    // code 141.
    g.tocca("APPLANGUAGE", &CLineaSett::RectConfirm);
    EXPECT_EQ(g.p.NewLan, "Italian");
    EXPECT_EQ(g.codici, std::vector<int>{141});

    // A rebuilding row asks for code 142.
    g.codici.clear();
    // The overlap setting decides whether other rows show, as in mode 2, where SETOVERLAP goes.
    // The page doesn't rebuild its rows here but asks its owner to, through the code.
    g.tocca("PASSOVERLAP", &CLineaSett::RectPiu);
    EXPECT_EQ(g.codici, std::vector<int>{142});
}

TEST(Settaggi, ThirdButtons)
{
    ContestoSettaggi c;
    c.NtripAbilitato = false;
    Pagina g(c);
    // The row is still on the page with NTRIP off; only its third button does nothing.
    g.tocca("MOUNTPOINT", &CLineaSett::RectConfirm);
    EXPECT_TRUE(g.finestre.empty()) << "no live third button while NTRIP is off";

    // A held touch on the repositioning row asks for its window once.
    g.tocca("RIPOSIZIONAMENTO", &CLineaSett::RectConfirm);
    g.tocca("RIPOSIZIONAMENTO", &CLineaSett::RectConfirm, 1);
    g.tocca("RIPOSIZIONAMENTO", &CLineaSett::RectConfirm, 10);
    EXPECT_EQ(g.finestre, std::vector<std::string>{"RIPOSIZIONAMENTO"});
    EXPECT_FALSE(g.p.ApriFinestra);

    // The sensibility reset (without an RTK receiver).
    g.st.PrecPtDistMinTxt.set("1.5");
    // Built again so that the row starts from 1.5 and the return to 0.20 is visible.
    g.costruisci(c);
    g.tocca("GPSSENSIBILITY", &CLineaSett::RectConfirm);
    EXPECT_EQ(g.p.Riga("GPSSENSIBILITY")->ValoreStr, "0.20");
    EXPECT_EQ(g.chiave("PRECISION", "MinDistPt"), "0.20");
    ContestoSettaggi rtk;
    rtk.Rtk = true;
    g.costruisci(rtk);
    // With an RTK receiver the row has no reset button and writes another key, so the two kinds of
    // receiver keep separate distances.
    EXPECT_EQ(g.p.Riga("GPSSENSIBILITY")->UseConfirm, 0);
    g.tocca("GPSSENSIBILITY", &CLineaSett::RectPiu);
    EXPECT_EQ(g.chiave("PRECISION", "MinDistPtRtk"), "0.02");
}

TEST(Settaggi, ScrollZone)
{
    Impostazioni st;
    CSettaggi p;
    CreaRigheSettaggi(p, st, {});
    p.CreaRettangoli({0, 0, 1280, 800});
    EXPECT_EQ(p.AreaScrollBar, (TRect{1220, 102, 1276, 746}));
    // The whole-number division drops the partial row: 744 / 80 gives 9.
    EXPECT_EQ(p.VisibleItems, (796 - 52) / 80);
    const int n = static_cast<int>(p.Lista.size());
    // Without more rows than fit, the scroll checks below would prove nothing.
    ASSERT_GT(n, p.VisibleItems);
    std::vector<int> suoni;
    AzioniSettaggi az;
    az.Suona = [&](int s) { suoni.push_back(s); };
    const int x = p.AreaScrollBar.Left + 10;
    // Forty touches are more than the list needs to reach its end, so the later ones test the
    // stop.
    for (int i = 0; i < 40; ++i)
        p.Intercept(x, p.AreaScrollBar.Bottom - 5, st, az);
    EXPECT_EQ(p.FirstVisible, n - p.VisibleItems) << "stops at the last page";
    p.Intercept(x, p.AreaScrollBar.Top - 40, st, az); // 40 px above the bar: upper half
    EXPECT_EQ(p.FirstVisible, n - p.VisibleItems - 1);
    // Position in rows and offset in pixels must move together, as touches are matched to rows
    // through OrigY.
    EXPECT_EQ(p.OrigY, p.FirstVisible * 80);
    // Forty touches below and one above: those that could scroll no further sound as well.
    EXPECT_EQ(suoni.size(), 41u);
    // The bar accepts touches a little above its top edge: 40 px is still inside that margin, 60
    // px is not.
    p.Intercept(x, p.AreaScrollBar.Top - 60, st, az); // beyond the zone: nothing
    EXPECT_EQ(p.FirstVisible, n - p.VisibleItems - 1);
}

TEST(Settaggi, CaptionCutInTwoLines)
{
    // A fixed 10 px for each character makes the cuts independent of fonts: a width of 100 holds
    // ten characters.
    const auto misura = [](std::string_view t) { return 10.0 * static_cast<double>(t.size()); };
    // larghezza is the room for the first line. At 200, "Searching radius on" takes 190 and fits,
    // while adding "pass" would take 240; at 250 that word fits too. "Limit Perc.Area" is cut at
    // the blank although "Limit Perc" would fit in 120.
    struct Caso {
        const char* testo;
        double larghezza;
        const char* l1;
        const char* l2;
    } const casi[] = {
        {"Led Bar", 100, "Led Bar", ""},
        {"Searching radius on pass hooking", 100, "Searching", "radius on pass hooking"},
        {"Searching radius on pass hooking", 200, "Searching radius on", "pass hooking"},
        {"Searching radius on pass hooking", 250, "Searching radius on pass", "hooking"},
        {"Limit Perc.Area", 120, "Limit", "Perc.Area"}, // the blank comes first
        {"Perc.Area", 60, "Perc", "Area."},             // the word takes its separator along
        {"ABCDEFGHIJ", 50, "ABCDE", "FGHIJ"},           // no separator: cut in the middle
        {"Max-Speed", 50, "Max", "Speed-"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        // The measuring function is passed in, so the cutting itself needs no screen or font. A
        // text that fits comes back whole, with an empty second line.
        const auto [l1, l2] = TagliaParola(c.testo, c.larghezza, misura);
        EXPECT_EQ(l1, c.l1);
        EXPECT_EQ(l2, c.l2);
    }
}

} // namespace
} // namespace velkor
