// Device groups, working phase, hook-button and box rules, and the pass
// colours from the devices, over fake device managers.
// labels: hook

#include "core/gruppi_dispositivi.h"

#include <clocale>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lavoro.h"
#include "core/support/finti_dispositivi.h"

namespace velkor {
namespace {

using test::Finto;

// The alarm is a public field, so a test can switch it between two calls while the device stays
// registered.
struct Semi final : Finto<TDspControlloSemiGen> {
    using Finto::Finto;
    bool AllarmeAttivo() const override { return allarme; }
    bool allarme = false;
};

// The range is 0 to 100, so the area reads directly as a percentage. A reset is only counted and
// leaves the area alone, so each test sets the area itself.
struct Scanner final : Finto<TDspScannerMietitrebbiaGen> {
    using Finto::Finto;
    double AreaTotale() const override { return area; }
    void AreaAzzera() override { ++azzerata; }
    double AreaMin() const override { return 0.0; }
    double AreaMax() const override { return 100.0; }
    double area = 0.0;
    int azzerata = 0;
};

// The sensor state is set by the tests: closed asks for the hook, open does not.
struct Fresa final : Finto<TIndFresaGen> {
    using Finto::Finto;
    bool AggancioAttivo() const override { return chiuso; }
    bool chiuso = false;
};

struct RaccogliFrutta final : Finto<TIndRaccogliFruttaGen> {
    using Finto::Finto;
    // Two different values, so a mix-up of the two colours would show.
    void GestioneColorePassate(std::int32_t& r, std::int32_t& f) override
    {
        r = 0x123456;
        f = 0x654321;
    }
};

struct Industria40 final : TIndustria40Gen {
    explicit Industria40(std::vector<std::string>* d = nullptr) : diario(d) {}
    void Inizializza() override
    {
        // The diary is optional here, since conBox builds this fake without one.
        if (diario)
            diario->push_back("init 4.0");
    }
    int DoppiaPorta1() const override { return 1; }
    int DoppiaPorta2() const override { return 0; }
    std::vector<Pressostato> Pressostati() const override { return pressostati; }
    // Only tags 0 and 1 have a board; any other gives nullopt, the case of a switch that names an
    // unknown board. The boards are public fields, so tests can change their ranges between calls.
    std::optional<TIndustria40Dev> Scheda(std::int32_t tag) const override
    {
        if (tag == 0)
            return scheda0;
        if (tag == 1)
            return scheda1;
        return std::nullopt;
    }
    // The value itself, so the tests see what reached the ramp.
    std::int32_t ValoreToVerde(std::int32_t min, std::int32_t max, std::int32_t valore) const override
    {
        // Checked inside the fake: the value must arrive already scaled, on a ramp from 0 to 100.
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 100);
        return 0x10000 + valore;
    }
    std::vector<std::string>* diario;
    std::vector<Pressostato> pressostati;
    std::optional<TIndustria40Dev> scheda0 = TIndustria40Dev(0);
    std::optional<TIndustria40Dev> scheda1 = TIndustria40Dev(1);
};

struct Industria40Auto final : TIndustria40AutoGen {
    explicit Industria40Auto(std::vector<std::string>* d) : diario(d) {}
    // Writes without a null check, so this fake always needs a diary, unlike the one above.
    void Inizializza() override { diario->push_back("init auto"); }
    bool AutomaticoAttivo() const override { return false; }
    std::vector<std::string>* diario;
};

using Dispositivo = Finto<DispositivoGen>;

// Devices are stopped unless asked otherwise, and the diary may be null when a test looks only at
// states.
std::shared_ptr<Dispositivo> dev(const char* nome, std::vector<std::string>* d, bool attivo = false)
{
    return std::make_shared<Dispositivo>(nome, d, attivo);
}

// Registers stopped devices that all write to one diary, so the order of its lines is the order of
// the calls across slots. The short names, not the slot names, are what the tests look for. The
// diary has to outlive the set.
ServiziDispositivi tutti(std::vector<std::string>* d)
{
    ServiziDispositivi s;
    s.DspCaterpillarGen = dev("crawler", d);
    s.DspControlloPiomboGen = dev("plumb", d);
    s.DspControlloSemiGen = std::make_shared<Semi>("seed", d);
    s.DspDistanziometroGen = dev("distance", d);
    s.DspMappeDiResaMietitrebbiaGen = std::make_shared<Finto<TDspMappeDiResaMietitrebbiaGen>>("yield", d);
    s.DspMappeDiResaSensoreUmiditaGen = dev("moisture", d);
    s.DspScannerMietitrebbiaGen = std::make_shared<Scanner>("scanner", d);
    s.DspVendemmiatriceGen = dev("laser", d);
    s.IndBoxAttrezzo40Gen = dev("box", d);
    s.IndFresaGen = std::make_shared<Fresa>("tiller", d);
    s.IndPiantatriceGen = dev("planter", d);
    s.IndRaccogliFruttaGen = std::make_shared<RaccogliFrutta>("picker", d);
    s.IndRotopressaGen = dev("baler", d);
    s.IndSchedaPistoneGen = dev("piston", d);
    s.IndVendemmiatriceGen = dev("harvester", d);
    s.IndBoxTrattore40Gen = dev("tractor", d);
    s.Industria40Gen = std::make_shared<Industria40>(d);
    s.Industria40AutoGen = std::make_shared<Industria40Auto>(d);
    return s;
}

TEST(GruppiDispositivi, SerialDevicesStartAndStopInOrderSkippingEmptySlots)
{
    std::vector<std::string> d;
    ServiziDispositivi s = tutti(&d);
    // Emptied on purpose: the start must pass over it and go on with the next device.
    s.DspDistanziometroGen.reset();
    // The devices of the Industry 4.0 group are registered too, but must not show up in this
    // diary.
    DispositiviAttivaTutto(s);
    // The seeder slot is empty in `tutti`, so are the distance meter here.
    EXPECT_EQ(d, (std::vector<std::string>{"on crawler", "on plumb", "on seed", "on yield", "on moisture",
                                           "on scanner", "on laser"}));
    d.clear();
    DispositiviDisattTutto(s);
    // Stopping runs in the same order as starting, not in reverse: crawler first and laser last.
    EXPECT_EQ(d.front(), "off crawler");
    EXPECT_EQ(d.back(), "off laser");
    EXPECT_EQ(d.size(), 7u);
    DispositiviAttivaTutto(ServiziDispositivi{}); // nothing registered: nothing happens
}

TEST(GruppiDispositivi, Industry40StartsOnlyWhenNoneRunsAndStopsOnlyWhenOneRuns)
{
    std::vector<std::string> d;
    ServiziDispositivi s = tutti(&d);
    // No device of the group runs yet, so the stop must not write a single line.
    Industria40DisattTutto(s);
    EXPECT_TRUE(d.empty());
    Industria40AttivaTutto(s);
    // Both initialisations come before the first device is switched on.
    EXPECT_EQ(d, (std::vector<std::string>{"init 4.0", "init auto", "on box", "on tiller", "on planter", "on picker",
                                           "on baler", "on piston", "on harvester", "on tractor"}));
    d.clear();
    // The devices are running now, so a second start is ignored as a whole, initialisations
    // included.
    Industria40AttivaTutto(s);
    EXPECT_TRUE(d.empty());
    Industria40DisattTutto(s);
    // Eight lines against ten at the start: the two initialised objects have no stop of their own.
    EXPECT_EQ(d.size(), 8u);
    EXPECT_EQ(d.front(), "off box");
    EXPECT_EQ(d.back(), "off tractor");
}

TEST(GruppiDispositivi, GroupTests)
{
    struct Caso {
        const char* nome;
        // A pointer to member lets each row name the slot it fills. Only slots declared with the
        // plain device type fit in this table.
        std::shared_ptr<DispositivoGen> ServiziDispositivi::*slot;
        bool g1, g2, tool, trac;
    };
    using S = ServiziDispositivi;
    const Caso casi[] = {
        {"crawler", &S::DspCaterpillarGen, true, false, false, false},
        {"distance", &S::DspDistanziometroGen, true, false, false, false},
        {"laser", &S::DspVendemmiatriceGen, true, false, false, false},
        {"plumb", &S::DspControlloPiomboGen, false, true, false, false},
        {"moisture", &S::DspMappeDiResaSensoreUmiditaGen, false, true, false, false},
        {"implement box", &S::IndBoxAttrezzo40Gen, false, false, true, false},
        {"piston", &S::IndSchedaPistoneGen, false, false, true, false},
        {"tractor box", &S::IndBoxTrattore40Gen, false, false, false, true},
    };
    for (const auto& c : casi) {
        ServiziDispositivi s;
        // Each row starts from an empty set with one running device, so a true answer can only
        // come from that device.
        s.*c.slot = dev(c.nome, nullptr, true);
        EXPECT_EQ(Dispositivi1Attivo(s), c.g1) << c.nome;
        EXPECT_EQ(Dispositivi2Attivo(s), c.g2) << c.nome;
        EXPECT_EQ(Industria40ToolAttivo(s), c.tool) << c.nome;
        EXPECT_EQ(Industria40TractorAttivo(s), c.trac) << c.nome;
        // The general test is true exactly when the implement or the tractor test is.
        EXPECT_EQ(Industria40Attivo(s), c.tool || c.trac) << c.nome;
    }
    // Registered but not running counts as not there.
    std::vector<std::string> d;
    const ServiziDispositivi fermi = tutti(&d);
    EXPECT_FALSE(Dispositivi1Attivo(fermi) || Dispositivi2Attivo(fermi) || Industria40Attivo(fermi));
}

TEST(GruppiDispositivi, WorkingPhaseByModeAndPhase)
{
    // The phase that counts as working depends on the mode: 2 for modes 0, 1, 2, 5, 6 and 7, 3 for
    // mode 3, and 1 for mode 4. Phase 2 is therefore wrong in modes 3 and 4.
    struct Caso {
        int modo, fase;
        bool atteso;
    } casi[] = {{1, 2, true}, {1, 3, false}, {2, 2, true}, {3, 3, true}, {3, 2, false}, {4, 1, true},
                {4, 2, false}, {5, 2, true}, {6, 2, true}, {7, 2, true}, {8, 1, false}, {0, 2, true}};
    for (const auto& c : casi) {
        TWork w;
        w.Modalita = c.modo;
        w.Fase = c.fase;
        EXPECT_EQ(FaseLavorazione(&w), c.atteso) << c.modo << "/" << c.fase;
    }
    // Without a work there is no working phase, and the pointer is not followed.
    EXPECT_FALSE(FaseLavorazione(nullptr));
}

TEST(GruppiDispositivi, AggancioStatusTable)
{
    // Compares the wish with the present state, where anything from 1 to 100 counts as hooked. -1
    // means wanted but not hooked, 1 means hooked but not wanted, and 0 means that both agree.
    EXPECT_EQ(AggancioStatus(true, 0), -1);
    EXPECT_EQ(AggancioStatus(true, 1), 0);
    EXPECT_EQ(AggancioStatus(true, 100), 0);
    EXPECT_EQ(AggancioStatus(false, 1), 1);
    EXPECT_EQ(AggancioStatus(false, 99), 1);
    EXPECT_EQ(AggancioStatus(false, 0), 0);
}

// A box with `n` pressure switches, or no box.
ServiziDispositivi conBox(bool box, int n)
{
    ServiziDispositivi s;
    if (box)
        s.IndBoxAttrezzo40Gen = dev("box", nullptr, true);
    // Registered even without a box, so that rows with switches but no box show that the box
    // decides.
    auto ind = std::make_shared<Industria40>();
    // The new switches hold default values; the hook rules look only at how many there are.
    ind->pressostati.resize(static_cast<std::size_t>(n));
    s.Industria40Gen = ind;
    return s;
}

TEST(GruppiDispositivi, HookButtonByBoxSwitchesAndSetting)
{
    struct Caso {
        bool box;
        int switches;
        int puls;
        bool atteso;
    } casi[] = {
        {false, 2, 0, true},  {false, 0, 0, true},  {true, 0, -1, true}, {true, 1, -1, true},
        {true, 2, -1, false}, {true, 2, 1, true},   {true, 1, 0, false}, {true, 3, 7, false},
    };
    // Without a box the button stays. With one, -1 lets the switches decide: fewer than two keep
    // the button, two or more remove it. Other settings override the count: 1 keeps it with two
    // switches, while 0 removes it even with one.
    for (const auto& c : casi)
        EXPECT_EQ(PulsanteAggancio(conBox(c.box, c.switches), c.puls), c.atteso)
            << c.box << " " << c.switches << " " << c.puls;
}

TEST(GruppiDispositivi, HookFollowsTheBox)
{
    struct Caso {
        int modo, fase;
        bool box;
        int pali;
        bool atteso;
    } casi[] = {
        {1, 2, true, 1, true},   {1, 2, false, 1, false}, {1, 1, true, 1, false}, {6, 2, true, 1, true},
        {6, 2, true, -1, false}, {8, 2, true, 0, false},  {7, 2, true, -1, true}, {3, 3, true, -1, true},
    };
    for (const auto& c : casi) {
        TWork w;
        w.Modalita = c.modo;
        w.Fase = c.fase;
        // Two switches with setting -1 leave the hook to the box, so the result depends on the
        // working phase and on the last argument. In mode 6 that argument turns the answer, true
        // with 1 and false with -1, while modes 7 and 3 answer true even with -1.
        EXPECT_EQ(AbilitaAggancioDaBox(conBox(c.box, 2), &w, -1, c.pali), c.atteso)
            << c.modo << "/" << c.fase << " box " << c.box << " pali " << c.pali;
    }
    EXPECT_FALSE(AbilitaAggancioDaBox(conBox(true, 2), nullptr, -1, 1));
}

TEST(GruppiDispositivi, TillerSensorWritesTheHookCodeOnce)
{
    ServiziDispositivi s;
    s.IndBoxAttrezzo40Gen = dev("box", nullptr, true);
    auto fresa = std::make_shared<Fresa>("tiller", nullptr, true);
    s.IndFresaGen = fresa;
    // Atomic because it is shared with the computation thread. Zero means that no code is pending.
    std::atomic<std::int32_t> codice{0};
    std::vector<int> suoni;
    auto suona = [&](int c) { suoni.push_back(c); };

    EXPECT_FALSE(GestioneAggancioBox(s, 0, codice, suona)); // open sensor, free: agreed
    fresa->chiuso = true;
    // The sensor is closed while the state is 0, so AggancioStatus gives -1: the code is written
    // and the click is played.
    EXPECT_TRUE(GestioneAggancioBox(s, 0, codice, suona));
    EXPECT_EQ(codice.load(), kCodicePulsanteAggancio);
    // Still pending: not written again.
    EXPECT_FALSE(GestioneAggancioBox(s, 0, codice, suona));
    // The computation thread took it and hooked: nothing more.
    codice.store(0);
    // Now wish and state agree, as AggancioStatus(true, 100) is 0, so the code stays at zero.
    EXPECT_FALSE(GestioneAggancioBox(s, 100, codice, suona));
    EXPECT_EQ(codice.load(), 0);
    // One click in four calls: the sound goes with the writing of the code, not with the closed
    // sensor.
    EXPECT_EQ(suoni, std::vector<int>{kSuonoClick});

    // A planter wants no hook; without a box there is no wish either.
    s.IndPiantatriceGen = dev("planter", nullptr, true);
    // The tiller sensor is still closed here, so the planter outweighs it.
    EXPECT_FALSE(DesiderioAggancioBox(s));
    ServiziDispositivi senza;
    EXPECT_FALSE(DesiderioAggancioBox(senza));
    ServiziDispositivi soloBox;
    soloBox.IndBoxTrattore40Gen = dev("tractor", nullptr, true);
    // With a running box and neither a tiller nor a planter to object, the hook is wanted.
    EXPECT_TRUE(DesiderioAggancioBox(soloBox));
}

TEST(ColorePassate, WhichDevicesColourThePasses)
{
    EXPECT_FALSE(AbilitaColorePassate(ServiziDispositivi{}));
    ServiziDispositivi s;
    s.DspMappeDiResaMietitrebbiaGen = std::make_shared<Finto<TDspMappeDiResaMietitrebbiaGen>>("yield", nullptr, true);
    EXPECT_TRUE(AbilitaColorePassate(s));
    // One switch is not enough, because the first never counts towards the colour; the second is
    // the first usable one.
    EXPECT_FALSE(AbilitaColorePassate(conBox(true, 1)));
    EXPECT_TRUE(AbilitaColorePassate(conBox(true, 2)));
    EXPECT_FALSE(AbilitaColorePassate(conBox(false, 2)));
    ServiziDispositivi p = conBox(true, 0);
    p.IndRaccogliFruttaGen = std::make_shared<RaccogliFrutta>("picker", nullptr, true);
    // The picker is enough by itself, even with no pressure switches.
    EXPECT_TRUE(AbilitaColorePassate(p));
}

TEST(ColorePassate, SeedAlarmShiftsTheSchemeByFour)
{
    // Adds four and wraps past 8 back to 1: 3 gives 7, 4 gives 8, 5 gives 9 - 8 = 1. A plain
    // modulo would turn the 8 into 0.
    const int attesi[] = {4, 5, 6, 7, 8, 1, 2, 3};
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(SchemaAllarmeSemi(s), attesi[s]) << s;

    ServiziDispositivi d;
    auto semi = std::make_shared<Semi>("seed", nullptr, true);
    d.DspControlloSemiGen = semi;
    std::vector<int> schemi;
    // Leaves the colours alone and records only the scheme that reaches it.
    auto imposta = [&](int schema, std::int32_t&, std::int32_t&) { schemi.push_back(schema); };
    std::int32_t r = 0;
    std::int32_t f = 0;
    // Without an alarm the scheme passes unchanged. With it, 6 becomes 2 and 4 becomes 8.
    GestioneColorePassate(d, 6, imposta, r, f);
    semi->allarme = true;
    GestioneColorePassate(d, 6, imposta, r, f);
    GestioneColorePassate(d, 4, imposta, r, f);
    EXPECT_EQ(schemi, (std::vector<int>{6, 2, 8}));
}

TEST(ColorePassate, ScannerRampThenRestartsItsCount)
{
    ServiziDispositivi d;
    auto sc = std::make_shared<Scanner>("scanner", nullptr, true);
    d.DspScannerMietitrebbiaGen = sc;
    std::int32_t r = 0x0000FF;
    std::int32_t f = 0x000000;
    sc->area = 0.0; // at the minimum: white
    // No scheme callback is given: the scanner blends the colours already held in r and f.
    GestioneColorePassate(d, 0, {}, r, f);
    EXPECT_EQ(r, 0xFFFFFF);
    EXPECT_EQ(f, 0xFFFFFF);
    // The call above overwrote both with white, so they are set again; otherwise the ramp would
    // run from white to white.
    r = 0x0000FF;
    f = 0x000000;
    sc->area = 100.0; // at the maximum: the colours themselves
    GestioneColorePassate(d, 0, {}, r, f);
    EXPECT_EQ(r, 0x0000FF);
    EXPECT_EQ(f, 0x000000);
    // One reset per call, so each pass is coloured by the area counted since the previous call.
    EXPECT_EQ(sc->azzerata, 2);
}

TEST(ColorePassate, PressureSwitchMeanFromTheSecondOnSkippingEmptyRanges)
{
    ServiziDispositivi d = conBox(true, 0);
    // conBox stored the fake behind its interface; the cast gives back access to its boards and
    // switches.
    auto ind = std::static_pointer_cast<Industria40>(d.Industria40Gen);
    // Board 0 in mode 1: 10000..50000; board 1 in mode 0: 0..1000.
    ind->scheda0->ModComunicaz = 1;
    // The communication mode is the index into these pairs. Board 0 in mode 1 uses the second
    // elements, so 30000 becomes (30000 - 10000) * 100 / 40000 = 50.
    ind->scheda0->MinPressostato = {0, 10000};
    ind->scheda0->MaxPressostato = {1000, 50000};
    ind->scheda1->ModComunicaz = 0;
    ind->scheda1->MinPressostato = {0, 10000};
    ind->scheda1->MaxPressostato = {1000, 50000};
    // The first switch never counts; 30000 on board 0 is 50; 250 on board
    // 1 is 25; 333 on board 1 is 33 (integer division); mean 36.
    ind->pressostati = {{0, 999999}, {0, 30000}, {1, 250}, {1, 333}};
    // Values that no ramp returns, so untouched colours can be recognised.
    std::int32_t r = 1;
    std::int32_t f = 2;
    GestioneColorePassate(d, 0, {}, r, f);
    EXPECT_EQ(r, 0x10000 + 36);
    EXPECT_EQ(f, 0x10000 + 36);

    // A board whose range is empty cannot be scaled: it is left out, and
    // with nothing left the colours stay.
    ind->scheda1->MinPressostato[0] = 500;
    // With equal limits the scaling would divide by zero.
    ind->scheda1->MaxPressostato[0] = 500;
    GestioneColorePassate(d, 0, {}, r, f);
    // Both switches of board 1 drop out of the sum and of the count, so the mean is that of board
    // 0 alone.
    EXPECT_EQ(r, 0x10000 + 50);
    // Nothing usable is left: the first is skipped by position, the second has an empty range, and
    // the third names a board that does not exist.
    ind->pressostati = {{0, 1}, {1, 600}, {7, 5}};
    r = 1;
    f = 2;
    GestioneColorePassate(d, 0, {}, r, f);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(f, 2);
    // A communication mode outside the pair is left out too.
    ind->scheda0->ModComunicaz = 5;
    // Index 5 would read outside the pairs. If the mode were still 1, the second switch would give
    // 25 and change the colour.
    ind->pressostati = {{0, 1}, {0, 20000}};
    GestioneColorePassate(d, 0, {}, r, f);
    EXPECT_EQ(r, 1);
}

TEST(ColorePassate, FruitPickerColoursItself)
{
    // Three switches are registered as well, and the expected values show that the picker comes
    // before them.
    ServiziDispositivi d = conBox(true, 3);
    d.IndRaccogliFruttaGen = std::make_shared<RaccogliFrutta>("picker", nullptr, true);
    std::int32_t r = 0;
    std::int32_t f = 0;
    GestioneColorePassate(d, 0, {}, r, f);
    EXPECT_EQ(r, 0x123456);
    EXPECT_EQ(f, 0x654321);
    // No device: the colours stay.
    GestioneColorePassate(ServiziDispositivi{}, 0, {}, r, f);
    EXPECT_EQ(r, 0x123456);
}

TEST(ServiziDispositivi, YieldNoteUsesADotWhateverTheLocale)
{
    const char* prima = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text behind the returned
    // pointer.
    const std::string salvato = prima ? prima : "C";
    const bool italiano = std::setlocale(LC_NUMERIC, "it_IT.UTF-8") != nullptr;
    // The first two numbers keep two decimals and the last is rounded to a whole one, 45.5 to 46.
    // A formatter that followed the Italian locale would write commas.
    EXPECT_EQ(NotaMappeDiResa(1.234, 56.7, 45.5), "MappeDiResa_1.23_56.70_46");
    EXPECT_EQ(NotaMappeDiResa(0.0, 0.0, 0.4), "MappeDiResa_0.00_0.00_0");
    // The locale belongs to the whole process, so it is restored before the skip below can leave
    // the test.
    std::setlocale(LC_NUMERIC, salvato.c_str());
    if (!italiano)
        GTEST_SKIP() << "it_IT locale not installed; checked under the current one";
}

TEST(ServiziDispositivi, TrialPlotPassNumbering)
{
    // One group of three passes left of the A-B line.
    std::vector<std::int32_t> numeri;
    std::vector<bool> fatte;
    for (int i = 1; i <= 7; ++i) {
        // One group of three puts three passes on the left, so the number is i - 1 - 3: pass 1
        // gives -3 and pass 5 gives 1. Pass 4 would be 0, the line itself, and gets -100000 and
        // the done mark instead.
        const NumeroFilaPandrel n = NumeroFilaPandrelDa(i, 1, 3);
        numeri.push_back(n.Num);
        fatte.push_back(n.Fatta);
    }
    EXPECT_EQ(numeri, (std::vector<std::int32_t>{-3, -2, -1, -100000, 1, 2, 3}));
    EXPECT_EQ(fatte, (std::vector<bool>{false, false, false, true, false, false, false}));
    // Nothing on the left: the first pass holds the line.
    EXPECT_EQ(NumeroFilaPandrelDa(1, 0, 5).Num, -100000);
    EXPECT_EQ(NumeroFilaPandrelDa(2, 0, 5).Num, 1);
    // The product of the two counts does not fit in 32 bits, so the result stops at the lowest
    // value instead of wrapping.
    EXPECT_EQ(NumeroFilaPandrelDa(1, 2147483647, 2147483647).Num, std::numeric_limits<std::int32_t>::min());
}

TEST(ServiziDispositivi, RegistrationPublishesTheWholeSet)
{
    // A set exists before any registration, and an empty slot counts as not running. This needs
    // earlier tests in the process to leave nothing registered.
    EXPECT_FALSE(ThreadAttivo(serviziDispositivi()->DspPandrelGen));
    auto s = std::make_shared<ServiziDispositivi>();
    s->DspCaterpillarGen = dev("crawler", nullptr, true);
    RegistraServiziDispositivi(s);
    EXPECT_TRUE(Dispositivi1Attivo(*serviziDispositivi()));
    // Registering null puts an empty set in place, so callers may dereference the result without a
    // check. It also removes the crawler for later tests.
    RegistraServiziDispositivi(nullptr);
    ASSERT_NE(serviziDispositivi(), nullptr);
    EXPECT_FALSE(Dispositivi1Attivo(*serviziDispositivi()));
}

} // namespace
} // namespace velkor
