// labels: tilt
//
// The calibration windows off-screen: the raw-value page stores a step at
// once and shows the live reading against the bubble; the steering-angle
// sensor page stores nothing when cancelled and its four values on Save.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/support/qt_app.h"
#include "core/attrezzo.h"
#include "positioning/qt/calibrazione_inclinometri_dialog.h"

namespace velkor {
namespace {

template <class T>
T* figlio(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromLatin1(nome));
}

class Finestre : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::make_unique<TDatiAttrezzo>());
        attrezzo_.Sostituisci(std::move(tutti), 0);
    }
    // Runs `azione` on the modal window once it shows.
    void suFinestra(std::function<void(QWidget*)> azione)
    {
        QTimer::singleShot(0, [this, azione = std::move(azione)] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            visto_ = true;
            azione(w);
        });
    }

    TAttrezzo attrezzo_;
    bool visto_ = false;
};

TEST_F(Finestre, RawPageStoresEachStepAtOnce)
{
    suFinestra([this](QWidget* w) {
        QLabel* lettura = figlio<QLabel>(w, "LbLettura0");
        ASSERT_NE(lettura, nullptr);
        EXPECT_EQ(lettura->text(), QStringLiteral("1000"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Bubble Manager - Move on horizontal floor"));
        figlio<QPushButton>(w, "BtBollaSu2_0")->click(); // +1000
        EXPECT_EQ(attrezzo_.Corrente()->InclinometroDev.BollaDX, 26000);
        EXPECT_EQ(lettura->text(), QStringLiteral("0"));
        EXPECT_EQ(figlio<QLabel>(w, "LbBolla0")->text(), QStringLiteral("26000"));
        EXPECT_EQ(figlio<QPushButton>(w, "BtCanale0"), nullptr) << "no channel on the implement inclinometer";
        figlio<QPushButton>(w, "ImgEsci")->click();
    });
    F_SettaggiInclinometri(attrezzo_, 11, [] { return LettureAssi{{26000, true}, {0, false}}; });
    EXPECT_TRUE(visto_);
}

TEST_F(Finestre, SensorPageStoresOnlyOnSave)
{
    const TGuidaAutomaticaDev prima = attrezzo_.Corrente()->GuidaAutomaticaDev;
    auto premi = [](QWidget* w) {
        figlio<QPushButton>(w, "BtRotSu2")->click(); // +100
        figlio<QPushButton>(w, "ImgCaptureMax")->click();
        EXPECT_EQ(figlio<QLabel>(w, "LbRot")->text(), QStringLiteral("1700"));
    };
    suFinestra([&](QWidget* w) {
        premi(w);
        figlio<QPushButton>(w, "ImgAnnulla")->click();
    });
    EXPECT_FALSE(F_SettaggiSensoreAngolare(attrezzo_, 0, [] { return 3000; }));
    EXPECT_EQ(attrezzo_.Corrente()->GuidaAutomaticaDev, prima) << "a cancelled page leaves the old values";

    visto_ = false;
    suFinestra([&](QWidget* w) {
        premi(w);
        figlio<QPushButton>(w, "ImgSalva")->click();
    });
    EXPECT_TRUE(F_SettaggiSensoreAngolare(attrezzo_, 0, [] { return 3000; }));
    EXPECT_TRUE(visto_);
    const TGuidaAutomaticaDev& g = attrezzo_.Corrente()->GuidaAutomaticaDev;
    EXPECT_EQ(g.VolUsbMedio[0], 1700);
    EXPECT_EQ(g.VolUsbMinimo[0], 500);
    EXPECT_EQ(g.VolUsbMassimo[0], 3000) << "captured from the live reading";
}

} // namespace
} // namespace velkor
