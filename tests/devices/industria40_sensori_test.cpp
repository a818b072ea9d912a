// labels: industry40 panels i40windows
// The sensors of the Industry 4.0 boards: declaration with visibility masks
// and sensor maps from the program settings, the conversions of the
// thirteen kinds, their colours and cell texts, and the flow meter's total.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "devices/barra_industria40.h"
#include "devices/industria40.h"
#include "devices/settaggi_sensori_industria40.h"

namespace velkor {
namespace {

// Fixture that drives one TIndustria40 through injected sources: a settings file in a temporary
// folder, an in-memory tool, and a clock, hook state and info flag that each test sets directly.
// Tests declare values with NewSensore or SettaggioDaFile, feed text frames with SetParametri,
// then read the result through Sensori or the narrower getters.
class SensoriIndustria40 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name make the folder unique, so tests running in parallel
        // processes do not overwrite each other's VELKOR.INI.
        cartella_ = std::filesystem::temp_directory_path() /
                    ("i40_sensori_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(cartella_);
        auto t = std::make_unique<TDatiAttrezzo>();
        // Only element 1 gets its own Cmd1; element 0 keeps its default, and the implement's board
        // is then found in the settings under the key "COM2 - 01".
        t->Industria40Dev[1].Cmd1 = "02";
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo_.Sostituisci(std::move(tutti), 0);
        TIndustria40::Dipendenze d;
        d.Attrezzo = &attrezzo_;
        d.FileImpostazioni = cartella_ / "VELKOR.INI";
        // Tag 0 is the implement and reads dispositivo_ at call time, so a test can rename or
        // clear the device after SetUp. Any other tag answers "Box trattore", which is also the
        // section name looked up in the settings file.
        d.DispositivoUtilizzato = [this](int tag) { return tag == 0 ? dispositivo_ : std::string("Box trattore"); };
        // The three callbacks read atomics through this at each call, so a test changes time, hook
        // or view between two frames without building the object again.
        d.OraDelGiorno = [this] { return ora_.load(); };
        d.Agganciato = [this] { return agganciato_.load(); };
        d.VistaInfo = [this] { return info_.load(); };
        ind_ = std::make_unique<TIndustria40>(std::move(d));
        ind_->OttieniPorte1();
        ind_->OttieniPorte2();
        // The port names are read after both OttieniPorte calls. Throughout the tests p1_ goes
        // with side 0, the implement, and p3_ with side 1, the tractor.
        p1_ = ind_->Porta(1);
        p3_ = ind_->Porta(3);
    }
    void TearDown() override { std::filesystem::remove_all(cartella_); }

    // The stream is a temporary that truncates the file and closes at the end of the statement.
    // Each call therefore replaces all earlier sections, and the text is on disk before the next
    // declaration reads it.
    void ini(const std::string& testo) { std::ofstream(cartella_ / "VELKOR.INI") << testo; }
    // Edits the settings of side e (0 implement, 1 tractor) in the current tool.
    void scheda(int e, const std::function<void(TIndustria40Dev&)>& f)
    {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { f(t.Industria40Dev[static_cast<std::size_t>(e)]); });
    }

    std::filesystem::path cartella_;
    TAttrezzo attrezzo_;
    std::string dispositivo_ = "Box attrezzo";
    // Time of day in milliseconds; the counter test relies on this unit, with 86'399'000 being one
    // second before midnight.
    std::atomic<std::uint32_t> ora_{1000};
    std::atomic<bool> agganciato_{true};
    std::atomic<bool> info_{false};
    // Declared after the tool and the atomics that its callbacks use: members are destroyed in
    // reverse order, so this object goes first and cannot call into something already gone.
    std::unique_ptr<TIndustria40> ind_;
    std::string p1_, p3_;
};

TEST_F(SensoriIndustria40, MaskGivesColumnsToTheShownValuesOnly)
{
    // One mask digit per declared value, in declaration order: with 101 the second value, b, is
    // hidden and the other two show. The fourth value, d, lies past the end of the mask and shows
    // as well.
    ini("[Box attrezzo]\nCOM2 - 01=101\n");
    for (const char* c : {"a", "b", "c", "d"})
        ind_->NewSensore(TipoSensore::Livello, p1_, c, 0, "");
    const auto l = ind_->Sensori();
    // Element 0 of each kind's list is a placeholder and real sensors start at 1, so three shown
    // values give a size of 4.
    ASSERT_EQ(l->Livello.size(), 4u);
    EXPECT_EQ(l->Livello[1].Stringa, "a");
    EXPECT_EQ(l->Livello[1].Posizione, 1);
    EXPECT_EQ(l->Livello[2].Stringa, "c");
    // The column counts shown values only: c is the third declared but takes column 2, because
    // hidden b uses none.
    EXPECT_EQ(l->Livello[2].Posizione, 2);
    EXPECT_EQ(l->Livello[3].Stringa, "d");
    EXPECT_EQ(l->Livello[3].Posizione, 3);
    // The totals are kept per port number. Board 1 had four values declared, hidden one included,
    // of which three are shown.
    EXPECT_EQ(l->ValoriTotali[1], 4);
    EXPECT_EQ(l->ValoriUsati[1], 3);

    // The tractor's first board falls back on key "1"; a character that is
    // not a digit hides too. Without a device every value shows, uncounted.
    ini("[Box trattore]\n1=x1\n");
    // The rewritten file holds only the tractor's section. In the mask x1 the x hides t1, so t2
    // becomes the first shown value of that board and takes column 1.
    ind_->NewSensore(TipoSensore::Livello, p3_, "t1", 1, "");
    ind_->NewSensore(TipoSensore::Livello, p3_, "t2", 1, "");
    dispositivo_.clear();
    ind_->NewSensore(TipoSensore::Livello, p1_, "e", 0, "");
    const auto m = ind_->Sensori();
    // The placeholder plus a, c, d, t2 and e: one list holds the sensors of both boards in the
    // order they were declared.
    ASSERT_EQ(m->Livello.size(), 6u);
    EXPECT_EQ(m->Livello[4].Stringa, "t2");
    EXPECT_EQ(m->Livello[4].Posizione, 1);
    // The uncounted value e gets position 3, the same as d, and the board's total stays at 4
    // instead of going to 5.
    EXPECT_EQ(m->Livello[5].Posizione, 3);
    EXPECT_EQ(m->ValoriTotali[1], 4);
}

TEST_F(SensoriIndustria40, MapOrMask)
{
    ini("[Box attrezzo]\nCOM2 - 01=11\npot1=Pressostato;Front\n");
    // The mask key wins over the pot1 line, although that line alone would be a valid map entry.
    // The false result means that no map was taken from the section.
    EXPECT_FALSE(ind_->SettaggioDaFile(p1_, 0)) << "a section with the board's key is a mask";

    // A map line is name=Kind;note. The three setting keys stand among the sensor lines without
    // becoming sensors or taking a column, and the mask key of another board, "COM2 - 02", does
    // not turn this section into a mask for p1_.
    ini("[Box attrezzo]\ntem1=Temperatura;Oil temperature\nInclinazioniDaScheda=1\nAzzeraContAutomatico=1\n"
        "StatusLettura=st\npot1=Pressostato;Front\nx=pressostato;lower case\ncnt=Contatore\n"
        "COM2 - 02=111\n");
    EXPECT_TRUE(ind_->SettaggioDaFile(p1_, 0));
    const auto l = ind_->Sensori();
    ASSERT_EQ(l->Temperatura.size(), 2u);
    EXPECT_EQ(l->Temperatura[1].Stringa, "tem1");
    EXPECT_EQ(l->Temperatura[1].Nota, "Oil temperature");
    EXPECT_EQ(l->Temperatura[1].Posizione, 1);
    ASSERT_EQ(l->Pressostato.size(), 2u) << "kind names are case-sensitive";
    // Column 2 although three setting lines stand between this entry and tem1: only sensor lines
    // advance the position.
    EXPECT_EQ(l->Pressostato[1].Posizione, 2);
    ASSERT_EQ(l->Contatore.size(), 2u);
    // The entry cnt=Contatore has no semicolon, so its note is empty and the entry is still
    // accepted.
    EXPECT_EQ(l->Contatore[1].Nota, "");
    EXPECT_TRUE(ind_->GetInclinazioniDaScheda(p1_));
    EXPECT_TRUE(ind_->GetAzzeraContAutomatico(p1_));
    // The file asks for the page st, but the port under test is not a LAN board, so the default
    // name is kept.
    EXPECT_EQ(ind_->GetStatusLettura(p1_), "status") << "a page name only for a LAN board";

    // Two ways to have no map: an empty port name, and a device whose section is absent from the
    // file.
    EXPECT_FALSE(ind_->SettaggioDaFile("", 0));
    EXPECT_FALSE(ind_->SettaggioDaFile(p3_, 1)) << "no section for the tractor's device";
}

TEST_F(SensoriIndustria40, SecondTwoAxisAndFlowMeterBecomeOtherKinds)
{
    ind_->NewSensore(TipoSensore::InclinazioneDY, p1_, "iy", 0, "");
    // The X record is still free here, yet the tractor's tilt does not take it: the implement's
    // board already owns the two-axis pair through iy, so this value is stored as a plain
    // inclinometer.
    ind_->NewSensore(TipoSensore::InclinazioneDX, p3_, "ix", 1, "");
    ind_->NewSensore(TipoSensore::Flussometro, p1_, "f1", 0, "");
    ind_->NewSensore(TipoSensore::Flussometro, p3_, "f2", 1, "");
    const auto l = ind_->Sensori();
    EXPECT_TRUE(l->InclinazioneDY.Attivo);
    EXPECT_FALSE(l->InclinazioneDX.Attivo);
    ASSERT_EQ(l->Inclinometro.size(), 2u);
    EXPECT_EQ(l->Inclinometro[1].Stringa, "ix");
    EXPECT_EQ(l->Inclinometro[1].Posizione, 1);
    EXPECT_EQ(l->Flussometro.Stringa, "f1");
    ASSERT_EQ(l->Voltaggio.size(), 2u);
    EXPECT_EQ(l->Voltaggio[1].Stringa, "f2");
    // Column 2 on the tractor's board, after ix in column 1: positions run across kinds within one
    // board, and a value turned into another kind still takes its place in the row.
    EXPECT_EQ(l->Voltaggio[1].Posizione, 2);
    EXPECT_TRUE(ind_->DeviceAttivo());
    // The implement's own two axes stay one record.
    EXPECT_TRUE(ind_->InclinazioneY(0).has_value());
    EXPECT_FALSE(ind_->InclinazioneY(1).has_value());
    // Inizializza drops the declared sensors, after which no device counts as active. The
    // conversion test depends on this to start each case empty.
    ind_->Inizializza();
    EXPECT_FALSE(ind_->DeviceAttivo());
}

// One row of the conversion table: how the board is set up, the raw text sent, and the expected
// state, reading and colour. Colours are stored as 0xBBGGRR, so 0x0000FF is red, 0xFFFF00 cyan and
// 0x00A5FF orange.
struct CasoConversione {
    const char* nome;
    TipoSensore tipo;
    std::function<void(TIndustria40Dev&)> settaggi;
    bool inclDaScheda;
    const char* valore;
    bool ok;
    // Picks the field that the row compares, since each kind stores its reading in a different
    // member.
    std::function<std::string(const SensoreIndustria40&)> letto;
    std::string atteso;
    std::int32_t colore;
};

std::string bar(const SensoreIndustria40& s) { return s.ValPress; }
// std::to_string prints six decimals, so the expected values in the table go through the same
// function instead of being written as short literals.
std::string volt(const SensoreIndustria40& s) { return std::to_string(s.Volt); }
std::string gradi(const SensoreIndustria40& s) { return std::to_string(s.Gradi); }
std::string onOff(const SensoreIndustria40& s) { return std::to_string(s.OnOff); }
// For rows where only the state and the colour matter; it matches their empty expected text.
std::string nulla(const SensoreIndustria40&) { return {}; }

TEST_F(SensoriIndustria40, ConversionsOfEveryKind)
{
    // Builds the settings of a pressure row. The bar value is linear between the raw limits: 500
    // in 0..1000 with a 250 bar top gives 125. The returned function captures by value because it
    // is called long after these parameters have gone out of scope.
    auto pressione = [](double maxBar, bool inBar, int lo = 0, int hi = 1000) {
        return [=](TIndustria40Dev& d) {
            d.MinPressostato[0] = lo;
            d.MaxPressostato[0] = hi;
            d.MinBarPress = 0;
            d.MaxBarPress = maxBar;
            d.PressostatoInBar = inBar;
        };
    };
    auto niente = [](TIndustria40Dev&) {};
    const CasoConversione casi[] = {
        {"500 of 0..1000 is 125 bar", TipoSensore::Pressostato, pressione(250, true), false, "500", true, bar, "125",
         0x55D555},
        {"beyond the range: top of the bar scale", TipoSensore::Pressostato, pressione(250, true), false, "1200",
         false, bar, "250", 0x00AA00},
        {"10 bar scale: one decimal", TipoSensore::Pressostato, pressione(10, true), false, "500", true, bar, "5.0",
         0x55D555},
        {"5 bar scale: two decimals", TipoSensore::Pressostato, pressione(5, true), false, "250", true, bar, "1.25",
         0x80EA80},
        {"raw when not in bar", TipoSensore::Pressostato, pressione(250, false), false, "500", true, bar, "500",
         0x55D555},
        {"a range without width gives 0 bar", TipoSensore::Pressostato, pressione(250, true, 7, 7), false, "7", true,
         bar, "0", 0x55D555},
        {"volts over the threshold", TipoSensore::Voltaggio, [](TIndustria40Dev& d) { d.TensioneSuVolt[0] = 250; },
         false, "3000", true, volt, std::to_string(12.0), 0x00FF00},
        {"volts under the threshold", TipoSensore::Sezione, [](TIndustria40Dev& d) { d.TensioneSuVolt[0] = 250; },
         false, "2700", false, volt, std::to_string(10.8), 0x00A5FF},
        {"a divisor below 2 divides by 1", TipoSensore::Voltaggio, [](TIndustria40Dev& d) { d.TensioneSuVolt[0] = 1; },
         false, "12", true, volt, std::to_string(12.0), 0x00FF00},
        {"text that is no number is 0", TipoSensore::Voltaggio, niente, false, "12V", false, volt, std::to_string(0.0),
         0x00A5FF},
        {"proximity ON", TipoSensore::Prossimetro, [](TIndustria40Dev& d) { d.MinProssimetro[0] = 10; }, false, "on",
         true, onOff, "1", 0x00FFFF},
        {"proximity OFF", TipoSensore::Prossimetro, [](TIndustria40Dev& d) { d.MinProssimetro[0] = 10; }, false,
         "OFF", false, onOff, "-1", 0x00A5FF},
        {"proximity number in range", TipoSensore::Prossimetro, niente, false, "500", true, onOff, "0", 0x00FFFF},
        {"ultrasound out of range", TipoSensore::Ultrasuoni, niente, false, "1001", false, nulla, "", 0x00A5FF},
        {"level", TipoSensore::Livello, niente, false, "3", true, nulla, "", 0x00FFFF},
        {"fuel empty", TipoSensore::Gasolio, niente, false, "0", false, nulla, "", 0x00A5FF},
        {"inclinometer degrees within the band", TipoSensore::Inclinometro,
         [](TIndustria40Dev& d) { d.MaxInclinDouble = 5; }, false, "-4.5", true, nulla, "", 0x00FFFF},
        {"inclinometer degrees beyond the band", TipoSensore::Inclinometro,
         [](TIndustria40Dev& d) { d.MaxInclinDouble = 5; }, false, "5.5", false, nulla, "", 0x00A5FF},
        {"inclinometer raw from the board", TipoSensore::Inclinometro, niente, true, "999", true, nulla, "", 0x00FFFF},
        {"temperature inside", TipoSensore::Temperatura,
         [](TIndustria40Dev& d) {
             // Thirds of 0..90 put green at 30 and yellow at 60. 45 lies halfway between them, so
             // red is at half strength and the colour is 0x00FF80.
             d.MinTemperatura = 0;
             d.MaxTemperatura = 90;
         },
         false, "45C", true, gradi, std::to_string(45.0), 0x00FF80},
        {"temperature at the top is red, not in order", TipoSensore::Temperatura,
         [](TIndustria40Dev& d) {
             // 90 equals the maximum and is already out of order: the accepted range stops short
             // of its upper limit.
             d.MinTemperatura = 0;
             d.MaxTemperatura = 90;
         },
         false, "90C", false, gradi, std::to_string(90.0), 0x0000FF},
        {"temperature below is cyan", TipoSensore::Temperatura,
         [](TIndustria40Dev& d) {
             // Below the minimum the colour stays at the cold end of the ramp, the cyan from which
             // the first third fades into green.
             d.MinTemperatura = 0;
             d.MaxTemperatura = 90;
         },
         false, "-10C", false, gradi, std::to_string(-10.0), 0xFFFF00},
        {"temperature range without width is grey", TipoSensore::Temperatura,
         [](TIndustria40Dev& d) {
             // With equal limits there is no range to place the value in. The reading is still
             // stored, but the colour is grey and the state is not in order, even for a value
             // equal to both limits.
             d.MinTemperatura = 20;
             d.MaxTemperatura = 20;
         },
         false, "20C", false, gradi, std::to_string(20.0), 0xC0C0C0},
        {"tilt from the board's raw value", TipoSensore::InclinazioneDX, niente, true, "625", true, gradi,
         std::to_string(22.5), 0x00FF00},
        {"tilt raw beyond its limits", TipoSensore::InclinazioneDX, niente, true, "800", false, gradi,
         std::to_string(0.0), 0x00A5FF},
        {"tilt in degrees from the bubble", TipoSensore::InclinazioneDY, [](TIndustria40Dev& d) { d.BollaDblDY = 0.25; },
         false, "1.25", true, gradi, std::to_string(1.0), 0x00FF00},
        {"tilt without a reading", TipoSensore::InclinazioneDY, niente, false, "", false, gradi, std::to_string(0.0),
         0x00A5FF},
    };
    for (const CasoConversione& c : casi) {
        SCOPED_TRACE(c.nome);
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
            // Element 0 is rebuilt from its defaults before the row's settings are applied, so no
            // row inherits limits or divisors from the one before.
            t.Industria40Dev[0] = TIndustria40Dev(0);
            c.settaggi(t.Industria40Dev[0]);
        });
        // Sensors of the previous row are dropped and the ports fetched again before p1_ is used.
        // Without this the new sensor would not be the one at index 1.
        ind_->Inizializza();
        ind_->OttieniPorte1();
        // Set in every round, also to false, so that a row using the board's raw tilt cannot
        // affect the next. Raw 625 reads as 22.5 degrees, while without the flag the text is taken
        // as degrees, as in 1.25 less the bubble's 0.25.
        ind_->SetInclinazioniDaScheda(p1_, c.inclDaScheda);
        ind_->NewSensore(c.tipo, p1_, "v", 0, "");
        ind_->SetParametri(std::string("v=") + c.valore + "\r\n", p1_);
        const auto l = ind_->Sensori();
        // The two tilt axes are single records; the other kinds in the table live in lists whose
        // first real element is at 1.
        const SensoreIndustria40& s = c.tipo == TipoSensore::InclinazioneDX   ? l->InclinazioneDX
                                      : c.tipo == TipoSensore::InclinazioneDY ? l->InclinazioneDY
                                                                               : l->Lista(c.tipo)->at(1);
        EXPECT_EQ(s.OK, c.ok);
        EXPECT_EQ(c.letto(s), c.atteso);
        EXPECT_EQ(s.Colore, c.colore);
    }
}

TEST_F(SensoriIndustria40, CounterRateOverTheTimeBetweenReads)
{
    // The rate is counted per 60 seconds: 30 pulses in the 1.5 s from 1000 to 2500 give 30 * 60 /
    // 1.5 = 1200.
    scheda(0, [](TIndustria40Dev& d) { d.SecondiContatore = 60; });
    ind_->NewSensore(TipoSensore::Contatore, p1_, "c", 0, "");
    struct Lettura {
        std::uint32_t ora;
        const char* valore;
        const char* cont;
    };
    // The first read after a start has no interval; a read across midnight
    // has none either.
    const Lettura letture[] = {{1000, "30", "0"}, {2500, "30", "1200"}, {3500, "0", "0"},
                               {4500, "2", "120"}, {86'399'000, "5", "0"}, {500, "5", "0"}};
    for (const Lettura& r : letture) {
        SCOPED_TRACE(r.ora);
        // The clock must move before the frame is fed, because the interval is measured while the
        // frame is processed.
        ora_ = r.ora;
        ind_->SetParametri(std::string("c=") + r.valore, p1_);
        EXPECT_EQ(ind_->Sensori()->Contatore[1].ValCont, r.cont);
        EXPECT_EQ(ind_->Sensori()->Contatore[1].Misura, "G/M");
    }
    // In raw mode the text is passed through undivided and the unit changes from "G/M" to "Cont".
    ind_->ImpostaContatoriGrezzi(p1_);
    ind_->SetParametri("c=9", p1_);
    EXPECT_EQ(ind_->Sensori()->Contatore[1].ValCont, "9");
    EXPECT_EQ(ind_->Sensori()->Contatore[1].Misura, "Cont");
}

TEST_F(SensoriIndustria40, FlowMeterTotalSurvivesBoardRestartsAndCountsOnlyHooked)
{
    // Ten pulses make one litre, so the steps below can be followed by hand.
    scheda(0, [](TIndustria40Dev& d) { d.FlussoSuLitri[0] = 10; });
    ind_->NewSensore(TipoSensore::Flussometro, p1_, "f", 0, "");
    struct Passo {
        bool agganciato;
        const char* valore;
        double litri;
    };
    // The total grows by the difference between readings. 30 after 250 means a restart, so all 30
    // pulses count and 25 becomes 28. The unhooked 60 adds nothing but still becomes the new
    // reference, hence 70 adds only one litre.
    const Passo passi[] = {
        {true, "100", 10.0}, {true, "250", 25.0},
        {true, "30", 28.0},  // the board counter started again
        {false, "60", 28.0}, // unhooked: not counted
        {true, "70", 29.0},  {true, "", 29.0}, // a missing field keeps its value
    };
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.valore);
        agganciato_ = p.agganciato;
        ind_->SetParametri(std::string("f=") + p.valore + "\r\n", p1_);
        EXPECT_DOUBLE_EQ(ind_->Flussometro().Litri, p.litri);
    }
    EXPECT_TRUE(ind_->Flussometro().Attivo);
    ind_->AzzeraFlussometro();
    EXPECT_DOUBLE_EQ(ind_->Flussometro().Litri, 0.0);
    // Zeroing clears the litres but not the last board reading: 80 is compared with 70 and adds 1
    // litre, where a cleared reference would give 8. The empty field before it left the reference
    // untouched too.
    ind_->SetParametri("f=80", p1_);
    EXPECT_DOUBLE_EQ(ind_->Flussometro().Litri, 1.0);
    EXPECT_EQ(ind_->ViewSensore(ind_->Sensori()->Flussometro).Valore, "1");
}

TEST_F(SensoriIndustria40, SectionsAndTiltsAsTheOthersReadThem)
{
    // The length includes the placeholder at index 0, so 1 means that no sections are declared.
    EXPECT_EQ(ind_->SezioniLunghezza(), 1);
    scheda(0, [](TIndustria40Dev& d) { d.TensioneSuVolt[0] = 1; });
    ind_->NewSensore(TipoSensore::Sezione, p1_, "s1", 0, "");
    ind_->NewSensore(TipoSensore::Sezione, p1_, "s2", 0, "");
    ind_->NewSensore(TipoSensore::InclinazioneDX, p3_, "ix", 1, "");
    // With a divisor of 1 the raw numbers are volts: 12 passes the default threshold and 3 does
    // not.
    ind_->SetParametri("s1=12\r\ns2=3\r\n", p1_);
    ind_->SetParametri("ix=2.5\r\n", p3_);
    EXPECT_EQ(ind_->SezioniLunghezza(), 3);
    EXPECT_TRUE(ind_->SezioneOK(1));
    EXPECT_FALSE(ind_->SezioneOK(2));
    // Index 0 is the placeholder and 3 is one past the last section; both answer false instead of
    // failing.
    EXPECT_FALSE(ind_->SezioneOK(0));
    EXPECT_FALSE(ind_->SezioneOK(3));
    // The tractor's tilt is the first one declared, so it gets the real X record. The getter takes
    // the side, so the implement's side has no value.
    const auto x = ind_->InclinazioneX(1);
    ASSERT_TRUE(x.has_value());
    EXPECT_DOUBLE_EQ(x->Gradi, 2.5);
    EXPECT_TRUE(x->OK);
    EXPECT_FALSE(ind_->InclinazioneX(0).has_value());
    // LettureCalibrazione returns a function that is called at once here. An axis with no sensor
    // comes back with Ok false.
    const LettureAssi a = ind_->LettureCalibrazione(1)();
    EXPECT_TRUE(a.X.Ok);
    EXPECT_DOUBLE_EQ(a.X.Valore, 2.5);
    EXPECT_FALSE(a.Y.Ok);
}

TEST_F(SensoriIndustria40, CellTexts)
{
    scheda(0, [](TIndustria40Dev& d) { d.PressostatoInBar = false; });
    ind_->NewSensore(TipoSensore::Pressostato, p1_, "p", 0, "Front pressure");
    ind_->NewSensore(TipoSensore::Temperatura, p1_, "t", 0, "");
    ind_->SetParametri("p=512\r\nt=23.46C\r\n", p1_);
    auto l = ind_->Sensori();
    TestiCella c = ind_->ViewSensore(l->Pressostato[1]);
    EXPECT_EQ(c.Valore, "") << "not in bar: the cell shows only its colour";
    // The shortened note keeps its trailing space.
    EXPECT_EQ(c.Nota, "Front ");
    c = ind_->ViewSensore(l->Temperatura[1]);
    // Rounded to one decimal and followed by the UTF-8 bytes of the degree sign. With an empty
    // note the label comes from the kind.
    EXPECT_EQ(c.Valore, "23.5\xC2\xB0");
    EXPECT_EQ(c.Nota, "Temp");
    // Raw mode makes the number appear even though the bar conversion is off, as the next frame
    // shows.
    ind_->ImpostaPressostatiGrezzi(p1_);
    ind_->SetParametri("p=512", p1_);
    EXPECT_EQ(ind_->ViewSensore(ind_->Sensori()->Pressostato[1]).Valore, "512");
    info_ = true;
    c = ind_->ViewSensore(ind_->Sensori()->Pressostato[1]);
    EXPECT_EQ(c.Valore, "512");
    // In the info view the note is replaced by the name under which the board sends the value.
    EXPECT_EQ(c.Nota, "p");
}

TEST(ColoriIndustria40, RampsByHand)
{
    // Light green 0xAAFFAA to green 0x00AA00 (the step of each channel
    // rounded half to even: 0xFF - 42.5 gives 0xD5).
    EXPECT_EQ(TIndustria40::VerdeRampa(0, 100, 0), 0xAAFFAA);
    EXPECT_EQ(TIndustria40::VerdeRampa(0, 100, 100), 0x00AA00);
    // Values over the maximum stay at the end colour instead of running past it.
    EXPECT_EQ(TIndustria40::VerdeRampa(0, 100, 250), 0x00AA00);
    // Equal limits give the middle of the ramp, the same colour as the pressure row without width
    // above.
    EXPECT_EQ(TIndustria40::VerdeRampa(50, 50, 50), 0x55D555);
    // Thirds of the temperature range: green at one third, yellow at two.
    EXPECT_EQ(TIndustria40::TemperaturaToColore(30, 0, 90), 0x00FF00);
    EXPECT_EQ(TIndustria40::TemperaturaToColore(60, 0, 90), 0x00FFFF);
    // Halfway through the first third, from cyan to green, blue is down to half: 0x80.
    EXPECT_EQ(TIndustria40::TemperaturaToColore(15, 0, 90), 0x80FF00);
    EXPECT_EQ(TIndustria40::TemperaturaToColore(120, 0, 90), 0x0000FF);
}

TEST(BarraIndustria40, CellsOfTheBoardsAndTheProfiles)
{
    // Two implement boards showing 3 and 5 values, a tractor box on slot 3
    // with one; the flow meter on board 1.
    ListeSensori l;
    // Indexed by board number, with element 0 unused. The largest count, 5 on board 2, sets the
    // number of columns.
    l.ValoriUsati = {0, 3, 5, 1, 0};
    const auto sensore = [](TipoSensore t, const char* porta, int pos, std::int32_t colore) {
        SensoreIndustria40 s;
        s.Tipo = t;
        s.Porta = porta;
        s.Posizione = pos;
        s.Colore = colore;
        s.Attivo = true;
        return s;
    };
    // The lists keep the empty element 0, which must not produce a cell.
    l.Voltaggio = {{}, sensore(TipoSensore::Voltaggio, "A", 1, kColoreVerde),
                   sensore(TipoSensore::Voltaggio, "B", 5, kColoreRosso)};
    l.Inclinometro = {{}, sensore(TipoSensore::Inclinometro, "T", 1, kColoreGiallo)};
    l.Flussometro = sensore(TipoSensore::Flussometro, "A", 3, kColoreGrigio);
    l.InclinazioneDX = sensore(TipoSensore::InclinazioneDX, "A", 2, kColoreGrigio);
    l.InclinazioneDX.Attivo = false; // not a real one: no cell
    // Stands in for the port lookup: the number returned becomes the row of the cell, which places
    // the tractor's T in row 3.
    const auto porta = [](std::string_view p) { return p == "A" ? 1 : p == "B" ? 2 : p == "T" ? 3 : 0; };
    const auto vista = [](const SensoreIndustria40& s) { return TestiCella{std::string(NomeTipoSensore(s.Tipo)), "n"}; };

    DatiBarraIndustria d = CelleBarraIndustria(l, 2, 1, porta, vista, {});
    EXPECT_TRUE(d.Attivo);
    EXPECT_EQ(d.Colonne, 5);
    EXPECT_EQ(d.RigheAttrezzo, 2);
    EXPECT_EQ(d.RigheTrattore, 1);
    struct Attesa {
        int riga, colonna;
        std::string valore;
        std::int32_t codice;
    };
    // Kind order: voltages, inclinometers, then the flow meter.
    const Attesa attese[] = {
        {1, 1, "Voltaggio", 0}, {2, 5, "Voltaggio", 0}, {3, 1, "Inclinometro", 0}, {1, 3, "Flussometro", 6101}};
    // Four cells from five declared sensors, since the inactive tilt is left out.
    ASSERT_EQ(d.Celle.size(), std::size(attese));
    for (std::size_t i = 0; i < d.Celle.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.Celle[i].Riga, attese[i].riga);
        EXPECT_EQ(d.Celle[i].Colonna, attese[i].colonna);
        EXPECT_EQ(d.Celle[i].Valore, attese[i].valore);
        EXPECT_EQ(d.Celle[i].Codice, attese[i].codice);
    }

    // The fruit picker adds two columns: its cells are the last two of row 1.
    ProfiliBarraIndustria p;
    p.Velocita = VelocitaRaccogliFrutta{};
    // Shown with one decimal, so 4.26 becomes 4.3.
    p.Velocita->Speed = 4.26;
    p.Carrello = CarrelloRaccogliFrutta{};
    p.Carrello->Testo = {"350", "Kg"};
    d = CelleBarraIndustria(l, 2, 1, porta, vista, p);
    EXPECT_EQ(d.Colonne, 7);
    ASSERT_GE(d.Celle.size(), 2u);
    // The profile's cells come before the sensor cells in the list, although their columns are the
    // last two: 5 + 2 = 7.
    EXPECT_EQ(d.Celle[0].Colonna, 6);
    EXPECT_EQ(d.Celle[0].Valore, "4.3");
    EXPECT_EQ(d.Celle[1].Colonna, 7);
    EXPECT_EQ(d.Celle[1].Nota, "Kg");
    EXPECT_EQ(d.Celle[1].Riga, 1);

    // A planter running after it sets the count (the last one wins); a
    // grape harvester without inclinometers shows no side cells.
    p.Pianta = PiantaPiantatrice{};
    d = CelleBarraIndustria(l, 2, 1, porta, vista, p);
    // The speed and trolley profiles are still set, yet the result is 5 + 1 = 6 and not 8: the
    // counts replace each other and do not add up.
    EXPECT_EQ(d.Colonne, 6);
    ProfiliBarraIndustria uva;
    uva.Pallini = std::array<PallinoVendemmiatrice, 2>{};
    ListeSensori senza = l;
    // Keeps only the placeholder, which amounts to having no inclinometer.
    senza.Inclinometro.resize(1);
    d = CelleBarraIndustria(senza, 2, 1, porta, vista, uva);
    EXPECT_EQ(d.Colonne, 5);
    EXPECT_EQ(d.Celle.size(), 3u);
    d = CelleBarraIndustria(l, 2, 1, porta, vista, uva);
    EXPECT_EQ(d.Colonne, 7);
    // The four sensor cells plus two side cells, which also add the two columns.
    EXPECT_EQ(d.Celle.size(), 6u);
}

TEST(SettaggiSensori40, PairRule)
{
    struct Caso {
        const char* nome;
        // The pair before the step. The fields after it say which end moves, by how much (s,
        // signed), the small step that must remain between the ends (base) and an optional upper
        // limit.
        CoppiaLimiti c;
        bool minimo;
        double s, base;
        std::optional<double> limite;
        CoppiaLimiti atteso;
    };
    // A moving minimum stops at maximum less base: 100 + 1000 against 120 ends at 110. A step of 0
    // is the check made on opening: it only removes an inversion or an excess, so 130 over 120
    // becomes 120 and not 110.
    const Caso casi[] = {
        {"minimum up one step", {100, 120}, true, 10, 10, std::nullopt, {110, 120}},
        {"minimum stops a step under the maximum", {110, 120}, true, 10, 10, std::nullopt, {110, 120}},
        {"maximum stays a step over the minimum", {110, 120}, false, -10, 10, std::nullopt, {110, 120}},
        {"maximum down", {100, 150}, false, -10, 10, std::nullopt, {100, 140}},
        {"minimum never below 0", {5, 120}, true, -10, 10, std::nullopt, {0, 120}},
        {"upper limit of the degrees", {10, 89.5}, false, 1, 0.1, 90.0, {10, 90}},
        {"upper limit of the bar", {1, 995}, false, 10, 0.1, 1000.0, {1, 1000}},
        {"opening: a stored minimum over the maximum", {130, 120}, true, 0, 10, std::nullopt, {120, 120}},
        {"opening: a stored maximum over the limit", {10, 95}, false, 0, 0.1, 90.0, {10, 90}},
        // A step wider than the gap stops at the other value less a small
        // step instead of throwing the value back past it.
        {"big step on the minimum", {100, 120}, true, 1000, 10, std::nullopt, {110, 120}},
        {"big step down on the maximum", {100, 120}, false, -1000, 10, std::nullopt, {100, 110}},
        {"big step down on the minimum", {100, 120}, true, -1000, 10, std::nullopt, {0, 120}},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        const CoppiaLimiti r = RegolaCoppia(k.c, k.minimo, k.s, k.base, k.limite);
        EXPECT_DOUBLE_EQ(r.Min, k.atteso.Min);
        EXPECT_DOUBLE_EQ(r.Max, k.atteso.Max);
    }
    // The arrow's name carries size and direction: Small is one base step, Medium ten and Big a
    // hundred, and Down makes it negative.
    EXPECT_EQ(PassoFreccia("ImgLimiteMinPressSmallUp", 10), 10);
    EXPECT_EQ(PassoFreccia("ImgLimiteMinPressMediumDown", 10), -100);
    EXPECT_EQ(PassoFreccia("ImgLimiteMinPressBigUp", 0.1), 10);
}

TEST(SettaggiSensori40, WindowsEditTheirModesValuesAndBounds)
{
    TIndustria40Dev dev;
    dev.ModComunicaz = 1; // Ethernet boards: element [1]
    // Each pair holds one value per communication mode. The two elements differ on purpose, so
    // that reading or writing the wrong one shows up.
    dev.MinPressostato = {0, 100};
    dev.MaxPressostato = {1000, 120};
    dev.TensioneSuVolt = {250, 7};
    dev.SecondiContatore = 895;
    dev.MaxInclinDouble = 89.8;
    dev.PressostatoInBar = true;

    TFinSettaggiSensori40 p(FinestraSensori40::Pressostato, dev, true);
    ASSERT_EQ(p.Campi().size(), 4u);
    EXPECT_TRUE(p.Campi()[2].Visibile);
    // Three steps of 10 from 100 would reach 130, but the maximum of 120 holds the field at 110.
    // The maximum cannot then go down either, as the two are already one step apart.
    for (int i = 0; i < 3; ++i)
        p.Passo(0, PassoFreccia("ImgLimiteMinPressSmallUp", p.Campi()[0].Base));
    p.Passo(1, PassoFreccia("ImgLimiteMaxPressSmallDown", p.Campi()[1].Base));
    EXPECT_EQ(p.Testo(0), "110");
    EXPECT_EQ(p.Testo(1), "120");
    p.Passo(3, 2000);
    EXPECT_EQ(p.Testo(3), "1000.0 bar");
    TIndustria40Dev scritto = dev;
    p.Scrivi(scritto);
    EXPECT_EQ(scritto.MinPressostato, (TIndustria40Dev::Coppia{0, 110})) << "only the current mode's element";
    EXPECT_EQ(scritto.MaxBarPress, 1000.0);

    // Only raw switches on the side: the bar part is not offered and Save
    // writes the conversion off.
    TFinSettaggiSensori40 grezzo(FinestraSensori40::Pressostato, dev, false);
    EXPECT_FALSE(grezzo.Campi()[2].Visibile);
    EXPECT_FALSE(grezzo.Campi()[3].Visibile);
    // The switch cannot be turned on here, and it starts off although the settings it was opened
    // with have the conversion on.
    grezzo.CommutaInterruttore();
    EXPECT_FALSE(grezzo.Interruttore());
    grezzo.Scrivi(scritto);
    EXPECT_FALSE(scritto.PressostatoInBar);

    // Counter seconds within 0..900, shown only while counting as a rate.
    TFinSettaggiSensori40 c(FinestraSensori40::Contatore, dev);
    // 895 + 100 stops at 900.
    c.Passo(0, 100);
    EXPECT_EQ(c.Testo(0), "900");
    c.Passo(0, -1000);
    EXPECT_EQ(c.Testo(0), "0");
    c.CommutaInterruttore();
    EXPECT_FALSE(c.Campi()[0].Visibile);

    // "Tens / Volt" never under 5; "Volt OK" never under 0.
    TFinSettaggiSensori40 v(FinestraSensori40::Voltaggio, dev);
    // The field starts from 7, the Ethernet element, so one step of 5 down would give 2 and is
    // held at 5.
    v.Passo(0, -5);
    EXPECT_EQ(v.Testo(0), "5");
    v.Passo(1, -100);
    EXPECT_EQ(v.Testo(1), "0");
    EXPECT_TRUE(v.Campi()[1].SoloMedie);
    EXPECT_EQ(v.PassoCampo(1, "ImgVoltAttivaMediumUp"), 1.0) << "its medium arrows move it by 1";
    EXPECT_EQ(v.PassoCampo(0, "ImgTensioneSuVoltMediumDown"), -50.0);

    // Degrees: one decimal, at most 90.
    TFinSettaggiSensori40 g(FinestraSensori40::InclinDouble, dev);
    // Three tenths from 89.8 would pass 90, so the last step is cut at the limit.
    g.Passo(1, 0.1);
    g.Passo(1, 0.1);
    g.Passo(1, 0.1);
    EXPECT_EQ(g.Testo(1), "90.0\u00B0");
}

TEST(SettaggiSensori40, SaveWritesTheSideOfTheCurrentToolAndCancelNothing)
{
    TAttrezzo attrezzo;
    attrezzo.Aggiungi(std::make_unique<TDatiAttrezzo>());
    // A full copy of the tool, so that later edits through attrezzo cannot change what is
    // compared.
    const auto prima = *attrezzo.Corrente();
    auto m = TFinSettaggiSensori40::DaAttrezzo(FinestraSensori40::Prossimetro, attrezzo, 1);
    ASSERT_TRUE(m);
    // Passo takes the finished step, not an arrow name, and changes only the window's own copy
    // until Salva is called.
    m->Passo(0, 100);
    // Cancel: the window drops its copy.
    m.reset();
    EXPECT_EQ(*attrezzo.Corrente(), prima);
    m = TFinSettaggiSensori40::DaAttrezzo(FinestraSensori40::Prossimetro, attrezzo, 1);
    m->Passo(0, 100);
    ASSERT_TRUE(m->Salva(attrezzo, 1));
    EXPECT_EQ(attrezzo.Corrente()->Industria40Dev[1].MinProssimetro[0], prima.Industria40Dev[1].MinProssimetro[0] + 100);
    EXPECT_EQ(attrezzo.Corrente()->Industria40Dev[0], prima.Industria40Dev[0]);
    // Only sides 0 and 1 exist, so asking for side 2 gives no window.
    EXPECT_FALSE(TFinSettaggiSensori40::DaAttrezzo(FinestraSensori40::Prossimetro, attrezzo, 2));
}

} // namespace
} // namespace velkor
