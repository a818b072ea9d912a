#include "core/funzioni_grafiche.h"

#include <gtest/gtest.h>

#include "core/traduzioni.h"
#include "core/utf8_chars.h"

using namespace velkor;

namespace {

struct Schermo : ::testing::Test {
    void SetUp() override
    {
        Trad_AddVoice("StrZoomOutOfLimits", "Zoom is out of limits");
        (void)vp.PrendiFlash();  // the start banner
    }
    TViewPorta vp;
};

} // namespace

TEST_F(Schermo, InformationColumnHidesOnlyOnNarrowWindows)
{
    vp.ImpostaDimensioniClient(1280, 800);
    VKAbilitaRiquadroIntero(vp);
    EXPECT_TRUE(vp.Disposizione().Info);
    EXPECT_EQ(vp.Pannelli()->Pnl_Disegno.Area.Right, 1280 - 170);

    vp.ImpostaDimensioniClient(960, 600);
    VKAbilitaRiquadroIntero(vp);
    EXPECT_FALSE(vp.Disposizione().Info);
    EXPECT_EQ(vp.Pannelli()->Pnl_Disegno.Area.Right, 960);
    VKTogliRiquadroIntero(vp);
    EXPECT_TRUE(vp.Disposizione().Info);
    EXPECT_EQ(vp.Pannelli()->Pnl_Disegno.Area.Right, 960 - 170);
}

TEST_F(Schermo, LightBarFollowsTheSettingExceptWithFreePassGuidanceOff)
{
    vp.ImpostaDimensioniClient(1024, 768);
    VKAbilitaBarraLed(vp, false, false);
    EXPECT_FALSE(vp.Disposizione().Led);
    VKAbilitaBarraLed(vp, true, true);
    EXPECT_FALSE(vp.Disposizione().Led);
    VKAbilitaBarraLed(vp, true, false);
    EXPECT_TRUE(vp.Disposizione().Led);
    EXPECT_EQ(vp.Pannelli()->Pnl_Disegno.Area.Top, 70);
    VKTogliBarraLed(vp);
    EXPECT_EQ(vp.Pannelli()->Pnl_Disegno.Area.Top, 0);
}

TEST_F(Schermo, HidingTheOffsetBarDropsTheOffsetPreviewsOnly)
{
    vp.ImpostaDimensioniClient(1024, 768);
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Top_Offset = 40; });
    VKAbilitaBarraOffset(vp);
    EXPECT_TRUE(vp.Disposizione().OffSet);
    EXPECT_EQ(vp.Pannelli()->Pnl_OffSet.Area.Height(), 100);
    for (const char* kind : {"OFFSET", "OFFPNT", "DXF_LINE", "OFFSET"})
        vp.VKElGr.AddObjLine(kind, 0, 0, 0, 1, 1, 0, 1, 0, 0, 255);
    VKTogliBarraOffset(vp);
    EXPECT_FALSE(vp.Disposizione().OffSet);
    const auto objects = vp.VKElGr.Copia().LOgg;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].Tipo, "DXF_LINE");
}

TEST_F(Schermo, LowerPanelsFollowTheRunningDevices)
{
    vp.ImpostaDimensioniClient(1280, 1024);
    TDispositiviAttivi dev;
    dev.EscavatoreSenzaCabina = true;
    dev.ControlloSemiAttivo = true;
    dev.Industria40ToolAttivo = true;
    dev.PorteIndustria40Tool = 2;
    dev.Industria40TractorAttivo = true;
    dev.PorteIndustria40Tractor = 0;  // running but no port: stays hidden
    dev.SezioniAttivo = true;
    dev.SezioniDosaggio = true;
    VKAbilitaBarraSottostante(vp, dev);
    TDisposizionePannelli d = vp.Disposizione();
    EXPECT_TRUE(d.Escavatore);
    EXPECT_FALSE(d.Automatico);
    EXPECT_FALSE(d.DspAuto);
    EXPECT_TRUE(d.DspCtrlSemi);
    EXPECT_TRUE(d.IndTool);
    EXPECT_EQ(d.Top_IndTool, 160);
    EXPECT_FALSE(d.IndTractor);
    EXPECT_TRUE(d.Sezioni);
    EXPECT_EQ(d.Top_Sezioni, 160);
    EXPECT_EQ(vp.Pannelli()->Pnl_IndTool.Area.Height(), 160);

    // The automatic Industry 4.0 implement shows the crawler panel instead of
    // its boards.
    dev.Industria40AutoAutomatico = true;
    dev.SezioniDosaggio = false;
    VKAbilitaBarraSottostante(vp, dev);
    d = vp.Disposizione();
    EXPECT_FALSE(d.IndTool);
    EXPECT_FALSE(d.IndTractor);
    EXPECT_TRUE(d.DspAuto);
    EXPECT_EQ(d.Top_Sezioni, 80);

    VKTogliBarraSottostante(vp);
    d = vp.Disposizione();
    EXPECT_FALSE(d.Escavatore || d.IndTractor || d.IndTool || d.DspCtrlSemi || d.Sezioni || d.DspAuto ||
                 d.Automatico);
}

TEST_F(Schermo, EachRunningDeviceShowsItsOwnLowerPanel)
{
    // One row per device (or combination); every panel shown before, so a
    // panel of a device that does not run must be hidden by the switch.
    // Heights: 0 = not checked (the device does not set its height).
    struct Atteso {
        bool escavatore, automatico, dspAuto, ctrlSemi, indTool, indTractor, sezioni;
        int topIndTool, topIndTractor, topSezioni;
    };
    const auto dev = [](auto set) {
        TDispositiviAttivi d;
        set(d);
        return d;
    };
    const struct {
        const char* what;
        TDispositiviAttivi dev;
        Atteso want;
    } rows[] = {
        {"nothing runs", {}, {false, false, false, false, false, false, false, 0, 0, 0}},
        {"excavator without cab", dev([](auto& d) { d.EscavatoreSenzaCabina = true; }),
         {true, false, false, false, false, false, false, 0, 0, 0}},
        {"autosteer or plot seeder", dev([](auto& d) { d.AutomaticoAttivo = true; }),
         {false, true, false, false, false, false, false, 0, 0, 0}},
        {"crawler steering", dev([](auto& d) { d.CaterpillarAttivo = true; }),
         {false, false, true, false, false, false, false, 0, 0, 0}},
        {"seed monitor", dev([](auto& d) { d.ControlloSemiAttivo = true; }),
         {false, false, false, true, false, false, false, 0, 0, 0}},
        {"implement boards, one port", dev([](auto& d) {
             d.Industria40ToolAttivo = true;
             d.PorteIndustria40Tool = 1;
         }),
         {false, false, false, false, true, false, false, 80, 0, 0}},
        {"implement ports without its thread", dev([](auto& d) { d.PorteIndustria40Tool = 2; }),
         {false, false, false, false, false, false, false, 0, 0, 0}},
        {"tractor box, two ports", dev([](auto& d) {
             d.Industria40TractorAttivo = true;
             d.PorteIndustria40Tractor = 2;
         }),
         {false, false, false, false, false, true, false, 0, 160, 0}},
        {"tractor box, one port, implement working by itself", dev([](auto& d) {
             d.Industria40TractorAttivo = true;
             d.PorteIndustria40Tractor = 1;
             d.Industria40AutoAutomatico = true;
         }),
         {false, false, true, false, false, false, false, 0, 80, 0}},
        {"sections", dev([](auto& d) { d.SezioniAttivo = true; }),
         {false, false, false, false, false, false, true, 0, 0, 80}},
        {"sections with dosing", dev([](auto& d) {
             d.SezioniAttivo = true;
             d.SezioniDosaggio = true;
         }),
         {false, false, false, false, false, false, true, 0, 0, 160}},
        {"dosing without the section thread", dev([](auto& d) { d.SezioniDosaggio = true; }),
         {false, false, false, false, false, false, false, 0, 0, 0}},
    };
    vp.ImpostaDimensioniClient(1280, 1024);
    for (const auto& r : rows) {
        vp.CambiaDisposizione([](TDisposizionePannelli& d) {
            d.Escavatore = d.IndTractor = d.IndTool = d.DspCtrlSemi = d.Sezioni = d.DspAuto = d.Automatico = true;
        });
        VKAbilitaBarraSottostante(vp, r.dev);
        const TDisposizionePannelli d = vp.Disposizione();
        EXPECT_EQ(d.Escavatore, r.want.escavatore) << r.what;
        EXPECT_EQ(d.Automatico, r.want.automatico) << r.what;
        EXPECT_EQ(d.DspAuto, r.want.dspAuto) << r.what;
        EXPECT_EQ(d.DspCtrlSemi, r.want.ctrlSemi) << r.what;
        EXPECT_EQ(d.IndTool, r.want.indTool) << r.what;
        EXPECT_EQ(d.IndTractor, r.want.indTractor) << r.what;
        EXPECT_EQ(d.Sezioni, r.want.sezioni) << r.what;
        if (r.want.topIndTool != 0) {
            EXPECT_EQ(d.Top_IndTool, r.want.topIndTool) << r.what;
        }
        if (r.want.topIndTractor != 0) {
            EXPECT_EQ(d.Top_IndTractor, r.want.topIndTractor) << r.what;
        }
        if (r.want.topSezioni != 0) {
            EXPECT_EQ(d.Top_Sezioni, r.want.topSezioni) << r.what;
        }
        // The published layout follows in the same step.
        const auto p = vp.Pannelli();
        EXPECT_EQ(p->Pnl_Sezioni.Visibile, r.want.sezioni) << r.what;
        EXPECT_EQ(p->Pnl_Sezioni.Area.Height(), r.want.sezioni ? r.want.topSezioni : 0) << r.what;
    }
}

TEST_F(Schermo, ZoomingInTwiceFromOneMetreFlashesOnceAtTheSecondStep)
{
    vp.Zoom_Tractor_Larg = 1.0;
    Graf_ZoomPiu(vp);
    EXPECT_DOUBLE_EQ(vp.Zoom_Tractor_Larg.load(), 0.5);
    EXPECT_FALSE(vp.PrendiFlash());
    Graf_ZoomPiu(vp);
    EXPECT_DOUBLE_EQ(vp.Zoom_Tractor_Larg.load(), 0.25);
    const auto msg = vp.PrendiFlash();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->Testo, "Zoom is out of limits");
    EXPECT_EQ(msg->Durata, 5);
}

TEST_F(Schermo, JobZoomChangesTheJobWidthWithoutMessages)
{
    vp.Zoom_Type = ZT_Job;
    vp.Zoom_Job_Larg = 0.4;
    Graf_ZoomPiu(vp);
    EXPECT_DOUBLE_EQ(vp.Zoom_Job_Larg.load(), 0.2);
    EXPECT_DOUBLE_EQ(vp.Zoom_Tractor_Larg.load(), 10.0);
    EXPECT_FALSE(vp.PrendiFlash());
    vp.Zoom_Job_Larg = 60000.0;
    Graf_ZoomMeno(vp);
    EXPECT_DOUBLE_EQ(vp.Zoom_Job_Larg.load(), 120000.0);
    EXPECT_TRUE(vp.PrendiFlash());
}

TEST_F(Schermo, RepeatedStepsStopShortOfZeroAndInfinity)
{
    for (int i = 0; i < 2000; ++i)
        Graf_ZoomPiu(vp);
    EXPECT_GT(vp.Zoom_Tractor_Larg.load(), 0.0);
    EXPECT_DOUBLE_EQ(vp.Zoom_Tractor_Larg.load(), 1e-3);
    for (int i = 0; i < 2000; ++i)
        Graf_ZoomMeno(vp);
    EXPECT_DOUBLE_EQ(vp.Zoom_Tractor_Larg.load(), 1e7);
}

TEST(FunzioniGrafiche, StripOpacityAndTextPath)
{
    EXPECT_EQ(VKTraspPass("LOW"), 200);
    EXPECT_EQ(VKTraspPass("MEDIUM"), 150);
    EXPECT_EQ(VKTraspPass("HIGH"), 100);
    EXPECT_EQ(VKTraspPass("medium"), 255);
    EXPECT_EQ(VKTraspPass(""), 255);
    for (int lingua = 0; lingua < 24; ++lingua) {
        const bool unicode = lingua == 10 || lingua == 15 || lingua == 19 || lingua == 20 || lingua == 22;
        EXPECT_EQ(ScritteAnsi(lingua), !unicode) << lingua;
    }
}

TEST(FunzioniGrafiche, ClearingTheQuestionBarDropsTheRequestToo)
{
    TViewPorta vp;
    TVkMainButtons bar(vp);
    bar.SetDomanda("NULL_COMMAND", "Warning");
    bar.Add("OK", -1, 100, -1, kBtnNormale, 0, 0);
    vp.ClearGraphButton = true;
    ClearGrafBtn(vp, bar);
    EXPECT_FALSE(bar.Visible());
    EXPECT_EQ(bar.Count(), 0);
    EXPECT_FALSE(vp.ClearGraphButton.load());
}

TEST(FunzioniGrafiche, PassLastWordMovesTheLastWordToTheFront)
{
    std::string from = "one two three";
    std::string to = "four";
    EXPECT_TRUE(PassLastWord(" ", from, to));
    EXPECT_EQ(from, "one two");
    EXPECT_EQ(to, "three four");
    EXPECT_TRUE(PassLastWord(" ", from, to));
    EXPECT_EQ(to, "two three four");
    EXPECT_FALSE(PassLastWord(" ", from, to));
    EXPECT_EQ(from, "one");

    from = "a.b";
    to.clear();
    EXPECT_TRUE(PassLastWord(".", from, to));
    EXPECT_EQ(from, "a");
    EXPECT_EQ(to, "b.");  // the separator goes along, then the text is trimmed
}

TEST(FunzioniGrafiche, CaptionSplitting)
{
    // 10 pixels per character.
    const auto width = [](std::string_view s) { return 10.0 * static_cast<double>(utf8::charCount(s)); };
    const struct {
        const char* text;
        double max;
        const char* line1;
        const char* line2;
    } rows[] = {
        {"Short", 100, "Short", ""},
        {"Close the job now", 100, "Close the", "job now"},
        // Words run out before the line fits: the whole text is cut in the
        // middle instead.
        {"Close the job now", 40, "Close th", "e job now"},
        // A single long word is cut in the middle of the text.
        {"Supercalifragilistic", 100, "Supercalif", "ragilistic"},
        {"Odd12345678", 50, "Odd12", "345678"},
        // Blanks are tried before dots: "A.B" stays together.
        {"A.B C.D", 50, "A.B", "C.D"},
        // The separator travels with the word it follows.
        {"key=value", 50, "key", "value="},
        {"Città più lontana", 100, "Città più", "lontana"},
    };
    for (const auto& r : rows) {
        std::string l1, l2;
        TagliaParolaCanvas(r.text, r.max, width, l1, l2);
        EXPECT_EQ(l1, r.line1) << r.text;
        EXPECT_EQ(l2, r.line2) << r.text;
    }
}
