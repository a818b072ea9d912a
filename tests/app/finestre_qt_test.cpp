// labels: core shell
//
// The Qt windows over their logic, off-screen: the value editor's buttons
// and OK, the chooser's arrows, the autosteer warning that accepts only
// after paging, the progress gauge, the question and message windows, the
// simulation status editor, the splash, the section box and disease
// windows, the update question, the section editor, and the main window's
// events going to the shell.

#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>

#include "app/fin_principale.h"
#include "app/support/qt_app.h"
#include "core/impostazioni.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_apertura.h"
#include "core/qt/fin_avvertenze.h"
#include "core/qt/fin_scegli_elemento.h"
#include "core/qt/fin_simulazione_status.h"
#include "core/qt/finestre_piccole_qt.h"
#include "jobs/qt/fin_chiedi_aggiornamento.h"
#include "core/stato_shell.h"
#include "core/suoni.h"
#include "core/attrezzo.h"
#include "tools/qt/fin_gest_sezioni_dialog.h"
#include "guidance/qt/crea_sezioni_dialog.h"
#include "display/frame_presenter.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// Runs `azione` on the modal window once it is open (the next turn of its
// event loop).
void quandoModale(std::function<void(QWidget*)> azione)
{
    // The zero timer only queues the action, so this must be called before the blocking call that
    // opens the window; it then fires inside that window's own event loop. It fires once, so each
    // modal opening needs its own call.
    QTimer::singleShot(0, [azione = std::move(azione)] {
        QWidget* w = QApplication::activeModalWidget();
        // ASSERT leaves only this lambda, not the test. With no modal window up the action is
        // skipped and the failure recorded.
        ASSERT_NE(w, nullptr);
        azione(w);
    });
}

// Looks a child up by object name at any depth. A miss is recorded as a failure but null is still
// returned, so tests that expect a control to be absent call findChild directly.
template <class T>
T* figlio(QWidget* w, const char* nome)
{
    T* c = w->findChild<T*>(nome);
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

// Drives the editor without a modal loop: value 5, range 0 to 10, steps 0, 1 and 4, two decimals.
// The window is only shown, so the clicks can be sent one by one from the test and the result code
// read afterwards.
TEST(FinAggiornaValore, StepsClampAndOK)
{
    TFinAggiornaValore f(TAggiornaValore(5, 0, 10, 0, 1, 4, 2, true, false, true));
    f.show();
    EXPECT_EQ(f.EdValore->text(), "5.00");
    EXPECT_TRUE(f.SbUpSmall->isHidden());  // small step 0
    EXPECT_FALSE(f.SbUpBig->isHidden());
    EXPECT_FALSE(f.SbZero->isHidden());
    EXPECT_TRUE(f.SbReverse->isHidden());
    // The big step is 4: 5 becomes 9, and the second click would make 13 but stops at the maximum
    // of 10. The medium step of 1 then gives 9.
    QTest::mouseClick(f.SbUpBig, Qt::LeftButton);
    QTest::mouseClick(f.SbUpBig, Qt::LeftButton);
    EXPECT_EQ(f.EdValore->text(), "10.00");
    QTest::mouseClick(f.SbDownMedium, Qt::LeftButton);
    EXPECT_EQ(f.EdValore->text(), "9.00");
    // Selecting everything first makes the typed key replace the old text instead of being
    // inserted into it. The editor then puts the two decimals back by itself, so "7" reads "7.00".
    f.EdValore->selectAll();
    QTest::keyClicks(f.EdValore, "7");
    EXPECT_EQ(f.EdValore->text(), "7.00");
    QTest::mouseClick(f.ImgOK, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Modello().Risultato(), 7.0);
}

TEST(FinAggiornaValore, ModalEditorReturnsTheValueOrTheOldOneWhenCancelled)
{
    // Queued ahead of the call on purpose: F_AggiornaValoreIntero does not return until its window
    // closes. One medium step of 2 takes 3 to 5.
    quandoModale([](QWidget* w) {
        QTest::mouseClick(figlio<QPushButton>(w, "SbUpMedium"), Qt::LeftButton);
        QTest::mouseClick(figlio<QPushButton>(w, "ImgOK"), Qt::LeftButton);
    });
    EXPECT_EQ(F_AggiornaValoreIntero(3, 0, 10, 1, 2, 5, false, false, false), 5);
    quandoModale([](QWidget* w) {
        QTest::mouseClick(figlio<QPushButton>(w, "SbUpBig"), Qt::LeftButton);
        QTest::mouseClick(figlio<QPushButton>(w, "ImgCancel"), Qt::LeftButton);
    });
    // The big step had already moved the edited value from 2.5 towards 7.5, well inside the range,
    // so getting 2.5 back shows that Cancel drops the edit.
    EXPECT_EQ(F_AggiornaValoreDouble(2.5, 0, 10, 0.1, 1, 5, 1, false, false, false), 2.5);
}

TEST(FinScegliElemento, ArrowsAndOK)
{
    // "Missing" matches none of the lines, so the chooser starts on the first one. The label shows
    // that line only up to its first "$".
    quandoModale([](QWidget* w) {
        EXPECT_EQ(figlio<QLabel>(w, "LbElemento")->text(), "Alpha");
        EXPECT_EQ(figlio<QLabel>(w, "LbNumero")->text(), "1 / 3");
        QTest::mouseClick(figlio<QPushButton>(w, "SbSx"), Qt::LeftButton);  // wraps to the last
        // From "Gamma", the third line, one more step left lands on "Beta", the second.
        QTest::mouseClick(figlio<QPushButton>(w, "SbSx"), Qt::LeftButton);
        EXPECT_EQ(figlio<QLabel>(w, "LbElemento")->text(), "Beta");
        QTest::mouseClick(figlio<QPushButton>(w, "ImgOK"), Qt::LeftButton);
    });
    EXPECT_EQ(F_ScegliElemento("Missing", {"Alpha$255$1", "Beta", "Gamma"}, true, false), "Beta");
    // No window for an empty list or a single line by position.
    EXPECT_EQ(F_ScegliElemento("kept", {}, true, false), "kept");
    // Position 4 does not exist in a one-line list and still comes back as given, so the shortcut
    // does not clamp it. No action is queued here: a window opened by mistake would have nothing
    // to close it.
    EXPECT_EQ(F_ScegliPosizione(4, {"only"}, true, false), 4);
}

TEST(FinGestSezioni, RowsOfTheKindAndTheDiseaseGridSaved)
{
    TAttrezzo attrezzo;
    {
        // The list needs a current implement before either window opens; a default one is moved in
        // and made current by index 0.
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        v.push_back(std::make_unique<TDatiAttrezzo>());
        attrezzo.Sostituisci(std::move(v), 0);
    }
    TipiSezioni tipi;
    tipi.Imposta(TipoSezioni::PointsMarker, true);
    DipendenzeFinSezioni d;
    d.Attrezzo = &attrezzo;
    d.Tipi = [tipi] { return tipi; };
    // A fixed answer replaces the serial port search, so the result does not depend on the ports
    // of the machine running the test.
    d.ListaSeriali = [](std::vector<std::string>& r, const std::string&) {
        r = {"COM2: - Serial port"};
        return 0;
    };
    quandoModale([](QWidget* w) {
        // A LAN points marker: the address and disease rows, no port row.
        EXPECT_TRUE(figlio<QComboBox>(w, "CbSectIndir")->isVisibleTo(w));
        EXPECT_FALSE(figlio<QComboBox>(w, "CbSectPorta")->isVisibleTo(w));
        EXPECT_TRUE(figlio<QPushButton>(w, "ImgSetMaladyManager")->isVisibleTo(w));
        QTest::mouseClick(figlio<QPushButton>(w, "ImgOK"), Qt::LeftButton);
    });
    F_SetGestSezioni(d, fs::temp_directory_path(), 17);

    // Seventeen sections: paged, section 17 on the second page.
    quandoModale([](QWidget* w) {
        EXPECT_TRUE(figlio<QPushButton>(w, "ImgAvanti")->isVisibleTo(w));
        // Control names count from 1, so 17 sections end at _17 and _18 must not exist.
        EXPECT_NE(w->findChild<QComboBox*>("CBNameMalattie_17"), nullptr);
        EXPECT_EQ(w->findChild<QComboBox*>("CBNameMalattie_18"), nullptr);
        // Control _2 is the second section, stored at index 1 of Malattie, which is the element
        // checked after the save.
        auto* nome = figlio<QComboBox>(w, "CBNameMalattie_2");
        nome->addItem("Oidio");
        nome->setCurrentIndex(nome->count() - 1);
        QTest::mouseClick(figlio<QPushButton>(w, "ImgSalva"), Qt::LeftButton);
    });
    F_SettaggiMalattie(attrezzo, fs::temp_directory_path(), 17);
    EXPECT_EQ(attrezzo.Corrente()->GestioneSezioniDev.Malattie[1].Nome, "Oidio");
}

TEST(FinAvvertenze, AcceptOnlyAfterPagingToTheEnd)
{
    TFinAvvertenze f;
    f.show();
    // Precondition of the test: if the text fitted in its panel there would be nothing to page
    // through.
    ASSERT_GT(f.ImgTesto->height(), f.PnlTesto->height());
    EXPECT_FALSE(f.BtnAccetta->isEnabled());
    QTest::mouseClick(f.BtnAccetta, Qt::LeftButton);  // disabled: nothing
    EXPECT_FALSE(f.Accettazione);
    EXPECT_TRUE(f.isVisible());
    int pagine = 0;
    // The limit of 20 pages turns paging that never reaches the end into a failed check instead of
    // an endless loop.
    while (!f.BtnAccetta->isEnabled() && pagine < 20) {
        QTest::mouseClick(f.BtBarra_Down, Qt::LeftButton);
        ++pagine;
    }
    EXPECT_GE(pagine, 1);
    // At the end the text's bottom edge meets the panel's: a 1000 pixel text in a 300 pixel panel
    // would sit at y = -700.
    EXPECT_EQ(f.ImgTesto->y(), f.PnlTesto->height() - f.ImgTesto->height());
    // A release on the bar above the thumb pages up again.
    QTest::mouseRelease(f.PnlBarra, Qt::LeftButton, {}, QPoint(40, 80));
    // The text's y may be 0 at most, its top level with the panel's. With the next check this
    // means the release moved it up from the end without pushing it past the start.
    EXPECT_LT(f.ImgTesto->y(), 0 + 1);
    EXPECT_GT(f.ImgTesto->y(), f.PnlTesto->height() - f.ImgTesto->height());
    // Accept still works although the text is no longer at its end: having reached the end once is
    // enough.
    QTest::mouseClick(f.BtnAccetta, Qt::LeftButton);
    EXPECT_TRUE(f.Accettazione);

    quandoModale([](QWidget* w) { QTest::mouseClick(figlio<QPushButton>(w, "BtnRifiuta"), Qt::LeftButton); });
    EXPECT_FALSE(F_SetAvvertenze());
}

TEST(FinChiediAggiornamento, AcceptOrContinue)
{
    TFinChiediAggiornamento f;
    EXPECT_EQ(f.size(), QSize(320, 480));
    EXPECT_EQ(f.LbSoftwareUpdate->text(), "SOFTWARE UPDATE");
    EXPECT_EQ(f.BtnContinue->text(), "CONTINUE WITHOUT UPDATE");
    // The modal form returns the choice itself: true for the update, false for going on without
    // it.
    quandoModale([](QWidget* w) { QTest::mouseClick(figlio<QPushButton>(w, "BtnAccept"), Qt::LeftButton); });
    EXPECT_TRUE(F_ChiediAggiornamento());
    quandoModale([](QWidget* w) { QTest::mouseClick(figlio<QPushButton>(w, "BtnContinue"), Qt::LeftButton); });
    EXPECT_FALSE(F_ChiediAggiornamento());
}

TEST(FinCaricamento, GaugeFollowsThePositionAndTurnsRedAboveTheTop)
{
    // This window does not block: the call returns with the gauge open, so the test goes on
    // updating it directly and needs no queued action.
    VKMostraCaricamento("Loading", 10);
    TFinCaricamento* f = FinCaricamentoAperta();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->LbCaricamento->text(), "Loading");
    VKElaboraCaricamento(4, false);
    EXPECT_EQ(f->GgCaricamento->value(), 4);
    EXPECT_TRUE(f->GgCaricamento->styleSheet().contains("#008000"));
    // 25 is beyond the top of 10, so the gauge stays at 10 and the red colour is what shows the
    // overrun.
    VKElaboraCaricamento(25, true);
    EXPECT_EQ(f->GgCaricamento->value(), 10);
    EXPECT_TRUE(f->GgCaricamento->styleSheet().contains("#ff0000"));
    EXPECT_GE(f->GgCaricamento->width(), 4 * f->GgCaricamento->height());
    // Hiding ends the window's life as far as callers are concerned: the lookup gives null from
    // here on, and the pointer held above must not be used again.
    VKNascondiCaricamento();
    EXPECT_EQ(FinCaricamentoAperta(), nullptr);
    VKElaboraCaricamento(1, false);  // nothing open: nothing happens
}

TEST(FinMostraMessaggio, QuestionAndMessage)
{
    quandoModale([](QWidget* w) {
        EXPECT_EQ(w->size(), QSize(400, 200));
        QTest::mouseClick(figlio<QPushButton>(w, "ImgOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(F_MostraScelta("Proceed?", 400, 200, true, false));
    quandoModale([](QWidget* w) { QTest::mouseClick(figlio<QPushButton>(w, "ImgCancel"), Qt::LeftButton); });
    EXPECT_FALSE(F_MostraScelta("Proceed?", 0, 0, false, true));

    // The message: warning sound, the window, the click of its OK, then the
    // closing click.
    const fs::path cartella = fs::temp_directory_path() / ("velkor_suoni_" + std::to_string(::getpid()));
    // The two files exist only so that the sounds can be found in this folder; the recording sink
    // notes the codes requested and plays nothing.
    fs::create_directories(cartella / "Sound");
    for (const char* f : {"MsgWarning.Wav", "Click.Wav"})
        std::ofstream(cartella / "Sound" / f) << "RIFF";
    auto suoni = std::make_shared<RecordingSoundSink>();
    installaSuoni(cartella, suoni);
    quandoModale([](QWidget* w) {
        EXPECT_EQ(figlio<QLabel>(w, "LbMessaggi")->text(), "Saved");
        QTest::mouseClick(figlio<QPushButton>(w, "SbOk"), Qt::LeftButton);
    });
    VKShowMessage("Saved");
    // The sound output is shared by the whole process, so it is detached before the folder goes.
    // The test keeps its own reference to the sink and can still read what was recorded.
    installaSuoni({}, nullptr);
    std::vector<int> codici;
    for (const auto& s : suoni->played())
        codici.push_back(s.code);
    // 200 is the warning; the two 101s are the click of the OK button and the closing click, in
    // that order.
    EXPECT_EQ(codici, (std::vector<int>{200, 101, 101}));
    fs::remove_all(cartella);
}

TEST(FinSimulazioneStatus, LoadsTogglesAndSwitchesView)
{
    const fs::path file = fs::temp_directory_path() / ("velkor_simwin_" + std::to_string(::getpid()) + ".txt");
    // Binary mode keeps the CRLF line ends exactly as written, which the byte comparison at the
    // end depends on.
    std::ofstream(file, std::ios::binary) << "COM3\r\n<relay1>false</relay1>\r\n";
    TSimulazioneStatus stato;
    TFinSimulazioneStatus f(stato);
    f.show();
    // Data moves in two steps: Aggiorna exchanges the file with the shared state, then Passo
    // brings the window in line with that state. The window shows nothing new until both have run.
    stato.Aggiorna(file, 1000);
    f.Passo();
    EXPECT_TRUE(f.Memo->isVisible());
    EXPECT_EQ(f.Memo->toPlainText(), "COM3\n<relay1>false</relay1>");
    QTest::keyClick(f.Memo, Qt::Key_F1);
    EXPECT_EQ(stato.Vista(), -2);
    stato.Aggiorna(file, 3000);
    f.Passo();
    ASSERT_TRUE(f.ListBox->isVisible());
    ASSERT_EQ(f.ListBox->count(), 2);
    QListWidgetItem* riga = f.ListBox->item(1);
    // The row's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the list itself.
    QTest::mouseClick(f.ListBox->viewport(), Qt::LeftButton, {}, f.ListBox->visualItemRect(riga).center());
    EXPECT_EQ(riga->text(), "<relay1>true</relay1>");
    // The toggle travels back in the opposite order: Passo first, then Aggiorna. The file then
    // holds "true", with its CRLF line ends intact although the memo showed plain LF.
    f.Passo();
    stato.Aggiorna(file, 5000);
    EXPECT_EQ(*platform::readFileBytes(file), "COM3\r\n<relay1>true</relay1>\r\n");
    fs::remove(file);
}

TEST(FinApertura, FadesInHoldsAndClosesByItself)
{
    TFinApertura f(QImage(), "2026", false);
    EXPECT_TRUE(f.LbAvviso->text().contains("2026"));
    // Nothing clicks or closes this window, so exec returns only because the splash accepts
    // itself. The empty picture shows that it also runs without one.
    EXPECT_EQ(f.exec(), QDialog::Accepted);
}

// A round badge on a picture twice as wide as high stays round in the
// splash: fitted to the width (800 x 400), centred, never stretched to the
// panel's 800 x 560.
TEST(FinApertura, KeepsThePicturesProportions)
{
    // The badge is a red disc of radius 48 about the picture's centre, 96 pixels across. Fitting
    // 200 x 100 to a width of 800 scales both directions by 4; stretching to 560 high would scale
    // the height by 5.6 and make an oval.
    QImage immagine(200, 100, QImage::Format_ARGB32);
    immagine.fill(Qt::white);
    for (int y = 0; y < immagine.height(); ++y)
        for (int x = 0; x < immagine.width(); ++x)
            if (std::hypot(x + 0.5 - 100.0, y + 0.5 - 50.0) <= 48.0)
                immagine.setPixel(x, y, qRgb(255, 0, 0));
    TFinApertura f(immagine, "2026", false);
    const QImage schermo = f.grab().toImage();
    ASSERT_EQ(schermo.size(), QSize(800, 600));
    // The bounds start inside out, so the first red pixel sets all four. If none is found destra
    // stays -1, which the check after the loop catches.
    int sinistra = schermo.width(), destra = -1, alto = schermo.height(), basso = -1;
    for (int y = 0; y < schermo.height(); ++y)
        for (int x = 0; x < schermo.width(); ++x) {
            const QColor c = schermo.pixelColor(x, y);
            // The thresholds take clearly red pixels and skip the blended ones at the rim, hence
            // the few pixels of tolerance in the size checks.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                sinistra = std::min(sinistra, x);
                destra = std::max(destra, x);
                alto = std::min(alto, y);
                basso = std::max(basso, y);
            }
        }
    ASSERT_GE(destra, 0) << "no badge drawn";
    const int larghezza = destra - sinistra + 1;
    const int altezza = basso - alto + 1;
    EXPECT_NEAR(larghezza, 384, 6);  // 4 x the badge's 96
    EXPECT_NEAR(altezza, larghezza, 3) << "the badge is an oval";
    // Centred in the picture area (800 x 560 above the notice).
    EXPECT_NEAR((sinistra + destra) / 2.0, 400.0, 3.0);
    EXPECT_NEAR((alto + basso) / 2.0, 280.0, 3.0);

    // The edition's own picture (640 x 360) is shown at 800 x 450.
    const QImage edizione(QString::fromStdString(std::string(VELKOR_SOURCE_DIR) + "/data/Pictures/VELKOR_A.png"));
    ASSERT_FALSE(edizione.isNull());
    TFinApertura g(edizione, "2026", false);
    // A default QSize is invalid, so the comparison below also fails if no label carries a
    // picture. The expected height is 360 x 800 / 640 = 450.
    QSize mostrata;
    for (const QLabel* l : g.findChildren<QLabel*>())
        if (!l->pixmap().isNull())
            mostrata = l->pixmap().size();
    EXPECT_EQ(mostrata, QSize(800, 450));
}

// ---------------------------------------------------------------------------
// The main window

class FinPrincipaleTest : public ::testing::Test {
protected:
    // Builds a whole program around the main window for each test. The order matters: hooks first,
    // since the window takes them over, then FormCreate, then show, then FormShow, whose failure
    // stops the test before its body.
    void SetUp() override
    {
        // Process id plus counter gives each test a folder of its own, even when several test
        // processes run at once.
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() /
               ("velkor_finp_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::create_directories(dir_);
        // The shell state is global and outlives a test, so the switches are cleared of what an
        // earlier one left.
        statoShell().Switch = {};
        p_.Directory = dir_;
        ShellHooks h;
        h.Suona = [](int) {};
        h.VelkorInizializza = [this] { VelkorInizializza(app_, registro_); };
        h.VelkorTermina = [this] { return VelkorTermina(app_, registro_, {}, platform::systemClock()); };
        w_ = std::make_unique<TFinPrincipale>(app_, presenter_, std::move(h), "Orvalenzia D",
                                              std::vector<std::string>{"/USVGA", "/NOTRANSP"});
        w_->Shell().FormCreate();
        w_->show();
        ASSERT_TRUE(w_->Shell().FormShow());
    }
    void TearDown() override
    {
        // The window goes first because it refers to the application and the presenter; the log
        // and the folder follow once it is gone.
        w_.reset();
        installaLogErrori(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    ProgramState p_;
    Impostazioni s_;
    // Holds references to the two members above, so it must stay declared after them. The window
    // comes last for the same reason: members are destroyed in reverse order.
    TApp app_{p_, s_};
    RegistroSistema registro_;
    FramePresenter presenter_;
    std::unique_ptr<TFinPrincipale> w_;
};

TEST_F(FinPrincipaleTest, StartsOnTheStartPageAndTouchesReachTheShell)
{
    EXPECT_EQ(p_.AppStatus.load(), 1);
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaPresentazione);
    EXPECT_EQ(w_->size(), QSize(1024, 768));
    EXPECT_EQ(w_->DimensioniClient(), (std::pair<int, int>{1024, 768}));
    EXPECT_EQ(app_.ViewPorta->Pannelli()->ClientW, 1024);
    EXPECT_TRUE(w_->windowTitle().startsWith("Orvalenzia D 10.00 (209)"));

    // Locked until the start-up check has ended.
    QTest::mouseClick(w_.get(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaPresentazione);
    // Set by hand in place of the start-up check, whose end unlocks the touches.
    p_.Aggiorn_FineProcesso = true;
    // The press alone already changes the page; the release only ends the hold. That is why the
    // two are sent separately here.
    QTest::mousePress(w_.get(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(app_.ViewPorta->FormVirtual.load(), kPaginaMappa);
    EXPECT_TRUE(app_.ViewPorta->ButtonHold.load());
    QTest::mouseRelease(w_.get(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(app_.ViewPorta->ButtonHold.load());

    QTest::keyClick(w_.get(), Qt::Key_F12);
    EXPECT_TRUE(p_.VKExtendedMode.load());
    EXPECT_TRUE(w_->windowTitle().contains("(Extended Mode)"));
}

TEST_F(FinPrincipaleTest, PaintsThePublishedFrameAndDropsOneOfAnotherSize)
{
    const std::uint64_t n = presenter_.Pubblica(Image32(1024, 768, 0xFF112233u));
    const QImage schermo = w_->grab().toImage();
    EXPECT_GE(presenter_.UltimoMostrato(), n);  // the drawing thread may go on
    // The mask drops the alpha byte, leaving only the colour to compare.
    EXPECT_EQ(schermo.pixel(10, 10) & 0xFFFFFFu, 0x112233u);
    // A white frame that does not match the 1024 x 768 client area: the pixel must come out black,
    // neither white nor the colour of the previous frame.
    const std::uint64_t m = presenter_.Pubblica(Image32(800, 600, 0xFFFFFFFFu));
    EXPECT_EQ(w_->grab().toImage().pixel(10, 10) & 0xFFFFFFu, 0x000000u);
    EXPECT_GE(presenter_.UltimoMostrato(), m);  // dropped, but never left waiting
}

TEST_F(FinPrincipaleTest, TheNameBoxFollowsTheNewJobPage)
{
    app_.ViewPorta->FormVirtual = kPaginaNuovoLavoro;
    // The timer's handler is called directly, so the box follows the page at once and the test
    // does not wait for a tick.
    w_->Shell().TmrFinestraTimer();
    EXPECT_TRUE(w_->EdWorkName->isVisible());
    QTest::keyClicks(w_->EdWorkName, "North field");
    EXPECT_EQ(statoShell().NomeLavoro.get(), "North field");
    app_.ViewPorta->FormVirtual = kPaginaMappa;
    w_->Shell().TmrFinestraTimer();
    EXPECT_FALSE(w_->EdWorkName->isVisible());
}

TEST_F(FinPrincipaleTest, TheCloseBoxAsksForTheOrderlyCloseWhichThenClosesTheWindow)
{
    // The first close is refused and only turns AppStatus from 1 to 2. The unlocking timer then
    // carries out the close and sets 3, and the closing timer finally takes the window down.
    EXPECT_FALSE(w_->close());
    EXPECT_EQ(p_.AppStatus.load(), 2);
    EXPECT_TRUE(w_->isVisible());
    w_->Shell().TmrSblocchiTimer();  // runs CloseApp (2 s pause included)
    EXPECT_EQ(p_.AppStatus.load(), 3);
    w_->Shell().TmrChiudiTimer();
    EXPECT_FALSE(w_->isVisible());
    EXPECT_TRUE(statoShell().FlagUscita.load());
}

TEST(CreaSezioniQt, OkStoresTheNewLayoutCancelLeavesTheImplement)
{
    TAttrezzo lista;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->LargSezStr = "T3.00";
    t->LargMax = 6.0;
    t->Sections = 2;
    lista.Aggiungi(std::move(t));
    // A copy of the contents, not a pointer, so that the comparison after Cancel has the old
    // values to compare with.
    const TDatiAttrezzo prima = *lista.Corrente();

    quandoModale([](QWidget* w) {
        auto* nuova = w->findChild<QPushButton*>(QStringLiteral("SBSezNuova"));
        ASSERT_NE(nuova, nullptr);
        nuova->click();
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LbDatiGen"))->text(), QStringLiteral("3 - 12.00 m."));
        // One button per section, found by name prefix: the new section took the implement from 2
        // sections and 6.00 m to 3 and 12.00 m.
        EXPECT_EQ(w->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^PNLB_"))).size(), 3);
        w->findChild<QPushButton*>(QStringLiteral("SBSezNuova"))->click(); // back to even: four sections
        w->findChild<QPushButton*>(QStringLiteral("SBAnnulla"))->click();
    });
    F_CreaSezioni(lista);
    EXPECT_EQ(*lista.Corrente(), prima);

    quandoModale([](QWidget* w) {
        w->findChild<QPushButton*>(QStringLiteral("SBSezNuova"))->click();
        w->findChild<QPushButton*>(QStringLiteral("SBAvanti"))->click();
    });
    // Starts again from the untouched two-section implement, so a single click gives the
    // three-section layout that is stored this time.
    F_CreaSezioni(lista);
    EXPECT_EQ(lista.Corrente()->LargSezStr, "F3.00#3.00");
    EXPECT_EQ(lista.Corrente()->Sections, 3);
    EXPECT_DOUBLE_EQ(lista.Corrente()->LargMax, 12.0);
}

} // namespace
} // namespace velkor
