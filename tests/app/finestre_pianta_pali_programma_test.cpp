// labels: piledriver planterwindows network
//
// The planter's settings windows in the program (edition F, in process,
// off-screen), over a planter whose LAN board is an HTTP peer:
//  - the tool window's first implement slot opens the planter settings
//    window; a switch ticked there and a second board address chosen reach
//    the current tool and, after the tool window's OK, the tool file; the
//    address restarts the controller once, from the window; a calibration
//    page opened from it keeps its change after the window's OK;
//  - the second slot opens the indicator boards' window;
//  - the output test window drives an output on the board only while its
//    button is held, and the automatics come back when it closes;
//  - the small windows (force limits, inclination speed) commit on save.
// Every window is pictured into VELKOR_TEST_OUTPUT when it is set.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/finestre_attrezzo_wiring.h"
#include "app/servizi_programma.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/traduzioni.h"
#include "peers/attesa.h"
#include "peers/pianta_pali_peer.h"
#include "piledriver/pianta_pali.h"
#include "piledriver/qt/finestre_pianta_pali_dialog.h"
#include "tools/pick_lists.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

template <class T>
T* figlio(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromLatin1(nome));
}

using testpeers::attendi;

// Runs `azione` once the modal window named `nome` shows.
void suFinestra(const QString& nome, std::function<void(QWidget*)> azione)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, nome, azione = std::move(azione)] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w->objectName() != nome)
            return;
        t->stop();
        t->deleteLater();
        azione(w);
    });
    t->start();
}

// The same for a window known by one of its controls.
void suFinestraCon(const char* controllo, std::function<void(QWidget*)> azione)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, controllo, azione = std::move(azione)] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w->findChild<QWidget*>(QString::fromLatin1(controllo)) == nullptr)
            return;
        t->stop();
        t->deleteLater();
        azione(w);
    });
    t->start();
}

void foto(QWidget* w, const std::string& nome)
{
    const char* out = std::getenv("VELKOR_TEST_OUTPUT");
    if (out == nullptr || *out == '\0')
        return;
    std::filesystem::create_directories(out);
    w->grab().save(QString::fromStdString((std::filesystem::path(out) / (nome + ".png")).string()));
}

std::vector<std::unique_ptr<TDatiAttrezzo>> piantapali()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Zantrel Pali";
    t->DevAttrezzatura[0] = "Zantrel Pali";
    t->DevAttrezzatura[1] = "Scheda Centramento";
    t->PiantaPaliDev.Indirizzo1 = "192.168.1.201";
    tutti.push_back(std::move(t));
    return tutti;
}

class FinestrePaliProgramma : public ::testing::Test {
protected:
    void SetUp() override { avvia(piantapali()); }
    void avvia(std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi)
    {
        if (prova_) {
            EXPECT_TRUE(prova_->Termina());
        }
        prova_.reset();
        prova_ = std::make_unique<test::ServiziInProva>(
            "finestre_pali", 6,
            "[LanBoards]\r\n192.168.1.201=" + scheda_.address() + "\r\n192.168.1.202=" + scheda2_.address() + "\r\n",
            std::move(attrezzi), test::OpzioniProva{.Lettera = 'F', .Passi = {}});
        ASSERT_TRUE(prova_->S.PiantaPali);
        ASSERT_TRUE(attendi([this] { return prova_->S.PiantaPali->ThreadAttivo(); }));
    }
    void TearDown() override
    {
        if (prova_) {
            EXPECT_TRUE(prova_->Termina());
        }
    }
    const TPiantaPaliDev& dev()
    {
        corrente_ = prova_->App->Attrezzo->Corrente();
        return corrente_->PiantaPaliDev;
    }

    testpeers::SchedaLanPeer scheda_;
    testpeers::SchedaLanPeer scheda2_;
    std::unique_ptr<test::ServiziInProva> prova_;
    std::shared_ptr<const TDatiAttrezzo> corrente_;
};

TEST_F(FinestrePaliProgramma, TheToolWindowsSlotOpensThePlanterWindowWhoseChangesReachTheToolFile)
{
    TPiantaPali& ctl = *prova_->S.PiantaPali;
    ASSERT_TRUE(prova_->Hooks.F_SetCampitor);
    // The implement's name is one the tool window offers.
    ListePick().SostituisciLista(ListaPick::Attrezzature, std::vector<std::string>{"Zantrel Pali"});
    const std::uint64_t avvii = ctl.Avvii();
    std::uint64_t avviiDopoFinestra = 0;
    bool pali = false, indicatori = false;

    suFinestra(QStringLiteral("FinCampitor"), [&](QWidget* campitor) {
        suFinestra(QStringLiteral("FinPiantaPali"), [&](QWidget* w) {
            pali = true;
            EXPECT_EQ(figlio<QLabel>(w, "LbPageTitle")->text(), QStringLiteral("Zantrel Pali"));
            EXPECT_EQ(figlio<QLabel>(w, "LbIcoPiantaPaliPorta1")->text(), QStringLiteral("IP Address"));
            EXPECT_TRUE(figlio<QComboBox>(w, "CbPiantaPaliIndirizzo1")->isVisibleTo(w));
            EXPECT_FALSE(figlio<QComboBox>(w, "CbPiantaPaliPorta1")->isVisibleTo(w)) << "a LAN machine";
            EXPECT_EQ(ctl.Avvii(), avvii) << "opening restarts nothing";
            foto(w, "FinPiantaPali");
            figlio<QPushButton>(w, "ImgActPiantaPaliSchedaProporzionale")->click();
            auto* ind2 = figlio<QComboBox>(w, "CbPiantaPaliIndirizzo2");
            ind2->setCurrentIndex(2); // 192.168.1.202
            emit ind2->activated(2);
            figlio<QPushButton>(w, "ImgPageDx")->click();
            foto(w, "FinPiantaPali_centramento");
            figlio<QPushButton>(w, "ImgOK")->click();
        });
        figlio<QPushButton>(campitor, "ImgSetDeviceTool_1")->click();
        avviiDopoFinestra = ctl.Avvii();

        suFinestra(QStringLiteral("FinPiantaPaliDevice"), [&](QWidget* w) {
            indicatori = true;
            foto(w, "FinPiantaPaliDevice");
            figlio<QPushButton>(w, "ImgActPiantaPaliDeviceBolla")->click();
            figlio<QPushButton>(w, "ImgOK")->click();
        });
        figlio<QPushButton>(campitor, "ImgSetDeviceTool_2")->click();
        figlio<QPushButton>(campitor, "ImgOK")->click();
    });
    prova_->Hooks.F_SetCampitor();
    ListePick().SostituisciLista(ListaPick::Attrezzature, std::vector<std::string>{});
    ASSERT_TRUE(pali);
    EXPECT_TRUE(indicatori);
    // One restart, for the address, run by the window on this (the window)
    // thread while its handler ran.
    EXPECT_EQ(avviiDopoFinestra, avvii + 1);
    EXPECT_TRUE(ctl.ThreadAttivo());

    EXPECT_TRUE(dev().SchedaProporzionale);
    EXPECT_EQ(dev().Indirizzo2, "192.168.1.202");
    EXPECT_TRUE(corrente_->PiantaPaliDeviceDev.BollaAttiva);

    TAttrezzo letto;
    ToolFileLoadList(prova_->App->Programma.DirDrv, letto);
    ASSERT_EQ(letto.Count(), 1);
    const TPiantaPaliDev& f = letto.Corrente()->PiantaPaliDev;
    EXPECT_TRUE(f.SchedaProporzionale);
    EXPECT_EQ(f.Indirizzo2, "192.168.1.202");
    EXPECT_TRUE(letto.Corrente()->PiantaPaliDeviceDev.BollaAttiva);
}

TEST_F(FinestrePaliProgramma, ACalibrationPagesChangeSurvivesThePlanterWindowsOK)
{
    // A two-board LAN screw planter with the bubble page.
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Pervosk Viti";
    t->DevAttrezzatura[0] = "Pervosk Viti";
    t->PiantaPaliDev.Indirizzo1 = "192.168.1.201";
    t->PiantaPaliDev.Indirizzo2 = "192.168.1.202";
    tutti.push_back(std::move(t));
    avvia(std::move(tutti));
    ASSERT_TRUE(prova_->S.PiantaPali->Stato().Cfg.ModBolla);

    bool pali = false, calibrazione = false;
    suFinestra(QStringLiteral("FinPiantaPali"), [&](QWidget* w) {
        pali = true;
        figlio<QPushButton>(w, "ImgPageDx")->click();
        EXPECT_EQ(figlio<QLabel>(w, "LbPageNum")->text(), QStringLiteral("2 / 5"));
        foto(w, "FinPiantaPali_bolla");
        // The bubble's calibration page, changed there and left.
        suFinestraCon("BtInv0", [&](QWidget* c) {
            calibrazione = true;
            foto(c, "FinPiantaPali_calibrazione");
            figlio<QPushButton>(c, "BtInv0")->click(); // horizontal: X
            figlio<QPushButton>(c, "ImgEsci")->click();
        });
        figlio<QPushButton>(w, "ImgSetPiantaPaliBolla")->click();
        // Then a change of the window's own, and OK.
        auto* bolla = figlio<QComboBox>(w, "CbPiantaPaliIndirBolla");
        ASSERT_EQ(bolla->count(), 3);
        emit bolla->activated(2);
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    EXPECT_TRUE(prova_->S.Famiglie.ApriFinestra(FinestraDispositivo::PiantaPali, nullptr));
    ASSERT_TRUE(pali);
    ASSERT_TRUE(calibrazione);
    EXPECT_TRUE(dev().InvBollaDX) << "the calibration page's change survived the window's OK";
    EXPECT_EQ(dev().IndirBolla, "192.168.1.202");
}

TEST_F(FinestrePaliProgramma, TheOutputTestDrivesTheBoardOnlyWhileHeld)
{
    TPiantaPali& ctl = *prova_->S.PiantaPali;
    ctl.PiantaPaliInvertiAutomatico(1); // the centring on
    ASSERT_TRUE(ctl.Automatico(GruppoAuto::Pos));
    const auto ultimo = [this] { return scheda_.Comandi().empty() ? std::string() : scheda_.Comandi().back(); };
    const auto neutro = [&] { return testpeers::TuttiNeutri(ultimo()); };

    bool vista = false;
    suFinestra(QStringLiteral("FinPiantaPaliFinestra"), [&](QWidget* w) {
        vista = true;
        EXPECT_FALSE(ctl.Automatico(GruppoAuto::Pos)) << "the automatics are off while testing";
        EXPECT_EQ(w->windowTitle(), QStringLiteral("CENTERING POINT PARAMETERS"));
        auto* img1 = figlio<QPushButton>(w, "Img_1");
        ASSERT_TRUE(img1->isVisibleTo(w));
        EXPECT_EQ(img1->text(), QStringLiteral("PosSx"));
        figlio<QPushButton>(w, "ImgInverti1")->click();
        EXPECT_EQ(img1->text(), QStringLiteral("PosDx")) << "the edited inversion names the output";
        figlio<QPushButton>(w, "ImgInverti1")->click();
        EXPECT_TRUE(attendi(neutro));
        emit img1->pressed();
        EXPECT_EQ(ctl.StatoTest(), "PosSx");
        EXPECT_TRUE(attendi([&] { return !neutro(); })) << ultimo();
        // Still driven past the controller's own second: the window repeats
        // the request while the button is held.
        const auto fine = std::chrono::steady_clock::now() + 1200ms;
        while (std::chrono::steady_clock::now() < fine) {
            QApplication::processEvents();
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(ctl.StatoTest(), "PosSx");
        foto(w, "FinPiantaPaliFinestra");
        emit img1->released();
        EXPECT_EQ(ctl.StatoTest(), "");
        EXPECT_TRUE(attendi(neutro)) << ultimo();
        figlio<QPushButton>(w, "ImgAnnulla")->click();
    });
    auto finestre = ControlloreFinestreDi(ctl);
    F_PiantaPaliFinestra(*prova_->App->Attrezzo, *finestre, " Centering point parameters ", 1);
    ASSERT_TRUE(vista);
    EXPECT_TRUE(ctl.Automatico(GruppoAuto::Pos)) << "put back when the window closed";
}

TEST_F(FinestrePaliProgramma, TheSmallWindowsCommitOnSave)
{
    TAttrezzo& attrezzo = *prova_->App->Attrezzo;
    bool limiti = false, incl = false;
    suFinestra(QStringLiteral("FinPiantaPaliFinLimiti"), [&](QWidget* w) {
        limiti = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Pulses x Secondo"));
        EXPECT_EQ(w->size(), QSize(312, 296));
        foto(w, "FinPiantaPaliFinLimiti");
        figlio<QPushButton>(w, "ImgLimite1Max2UpMedium")->click(); // 30 -> 40
        figlio<QPushButton>(w, "ImgSalva")->click();
    });
    F_PiantaPaliFinLimiti(attrezzo, 2, 1, false, false);
    suFinestra(QStringLiteral("FinPiantaPaliFinInclTrac"), [&](QWidget* w) {
        incl = true;
        EXPECT_FALSE(figlio<QWidget>(w, "FrmSpeedVal")->isVisibleTo(w));
        figlio<QPushButton>(w, "ImgSpeedOK")->click();
        EXPECT_TRUE(figlio<QWidget>(w, "FrmSpeedVal")->isVisibleTo(w));
        figlio<QPushButton>(w, "ImgSpeedValDownSmall")->click();
        foto(w, "FinPiantaPaliFinInclTrac");
        figlio<QPushButton>(w, "ImgSalva")->click();
    });
    F_PiantaPaliFinInclTrac(attrezzo);
    ASSERT_TRUE(limiti);
    ASSERT_TRUE(incl);
    EXPECT_EQ(dev().LimitePropMaxPos[2][0], 40);
    EXPECT_TRUE(dev().InclTracSpeedOK);
    EXPECT_NEAR(dev().InclTracSpeedVal, 4.9, 1e-9);
}

} // namespace
} // namespace velkor
