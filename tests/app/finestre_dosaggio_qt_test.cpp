// labels: tools windows
//
// The dosing window and the nozzle description editor on their own,
// off-screen: the section-line page of a LAN sprayer box scrolls its strip
// of twelve sections within the room of eight and edits the numbers behind
// its labels; the editor of a type with nine descriptions lays them out on
// two window widths reached with the forward key. Rendered to
// VELKOR_TEST_OUTPUT when it is set.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/support/qt_app.h"
#include "core/attrezzo.h"
#include "core/traduzioni.h"
#include "tools/qt/fin_gest_dosaggio_dialog.h"
#include "tools/qt/fin_gest_ugelli_dialog.h"

namespace velkor {
namespace {

// Finds a descendant widget by its object name and type. It gives nullptr when the name is absent
// or the widget is of another type. The tests below use the result unchecked, so a renamed widget
// crashes the test instead of failing one expectation.
template <class T>
T* figlio(QWidget* w, const QString& nome)
{
    return w->findChild<T*>(nome);
}

// Renders the widget as it stands at the call, so the calls sit right after the state they
// picture. Without the environment variable, or with it empty, it does nothing and the checks run
// the same.
void salvaFoto(QWidget* w, const std::string& nome)
{
    const char* out = std::getenv("VELKOR_TEST_OUTPUT");
    if (out == nullptr || *out == '\0')
        return;
    std::filesystem::create_directories(out);
    w->grab().save(QString::fromStdString((std::filesystem::path(out) / (nome + ".png")).string()));
}

TEST(FinGestDosaggioQt, TheSectionStripScrollsAndEditsItsNumbers)
{
    Trad_LoadGestDosaggio(ListaTraduzioni());
    TAttrezzo lista;
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    v.push_back(std::make_unique<TDatiAttrezzo>());
    v.back()->GestioneSezioniDev.Indir = "192.168.1.203";
    // The list takes ownership of the one tool. The test reads the edits back through Corrente(),
    // so that tool must be the current one.
    lista.Sostituisci(std::move(v), 0);
    std::vector<std::string> riavvii;
    DipendenzeFinDosaggio d;
    // The dialog works on the list through a plain pointer. The list and the vectors the callbacks
    // capture by reference are declared before the window, so they outlive it.
    d.Attrezzo = &lista;
    d.Tipi = [] {
        TipiSezioni t;
        t.Imposta(TipoSezioni::Sprayer1, true);
        return t;
    };
    // Stop and start only leave a trace here, which lets the test see whether opening the window
    // restarted the link.
    d.Ferma = [&riavvii] { riavvii.push_back("ferma"); };
    d.Avvia = [&riavvii] { riavvii.push_back("avvia"); };
    d.ListaSeriali = [](std::vector<std::string>& r, const std::string&) {
        r = {"COM1: - Serial port"};
        return 0;
    };
    d.SezioniTotali = [] { return 12; };
    InterazioniDosaggio i;
    std::vector<double> chiesti;
    // Takes the place of the number entry: it records the value offered, checks the limits and
    // answers 42 at once, so the result can be checked straight after the click.
    i.Valore = [&chiesti](double v, const EditorDosaggio& e, QWidget*) {
        chiesti.push_back(v);
        EXPECT_EQ(e.Min, 0);
        EXPECT_EQ(e.Max, 99);
        return 42.0;
    };

    TFinGestDosaggioDialog w(d, i);
    w.show();
    EXPECT_TRUE(riavvii.empty()) << "the stored address is one of the five";
    EXPECT_EQ(figlio<QLabel>(&w, QStringLiteral("LbPorta"))->text(), QStringLiteral("IP Address"));
    EXPECT_TRUE(figlio<QComboBox>(&w, QStringLiteral("CbIndir"))->isVisible());
    EXPECT_FALSE(figlio<QComboBox>(&w, QStringLiteral("CbPorta"))->isVisible());
    EXPECT_EQ(figlio<QComboBox>(&w, QStringLiteral("CbIndir"))->currentText(), QStringLiteral("192.168.1.203"));

    figlio<QPushButton>(&w, QStringLiteral("ImgPageDx"))->click();
    EXPECT_EQ(figlio<QStackedWidget>(&w, QStringLiteral("PGDosaggio"))->currentIndex(), 1);
    EXPECT_EQ(figlio<QLabel>(&w, QStringLiteral("LbPageNum"))->text(), QStringLiteral("2 / 2"));
    auto colonna = [&w](int n) { return figlio<QPushButton>(&w, QStringLiteral("LbSezN_%1").arg(n)); };
    // Isolates the columns not hidden. isVisible() stays true for a widget merely moved out of
    // view or clipped, so this list is right only if the window really hides the columns outside
    // the room.
    auto mostrate = [&] {
        std::vector<int> m;
        for (int n = 1; n <= 12; ++n)
            if (colonna(n)->isVisible())
                m.push_back(n);
        return m;
    };
    EXPECT_EQ(mostrate(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(figlio<QPushButton>(&w, QStringLiteral("LbLineaP"))->isVisible());
    EXPECT_FALSE(figlio<QPushButton>(&w, QStringLiteral("LbLineaP1"))->isVisible());
    // In a tool left at its defaults section n carries the number n + 2: 5 for section 3 here, 12
    // for section 10 below.
    EXPECT_EQ(figlio<QLabel>(&w, QStringLiteral("LbSezOut_3"))->text(), QStringLiteral("5"));
    salvaFoto(&w, "FinGestDosaggio_page2");

    auto* destra = figlio<QPushButton>(&w, QStringLiteral("ImgStrisciaDx"));
    // Twelve sections in a room of eight leave 12 - 8 = 4 steps, so the fourth touch already
    // reaches sections 5 to 12.
    for (int k = 0; k < 5; ++k)
        destra->click();
    EXPECT_EQ(mostrate(), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12})) << "the fifth touch changes nothing";
    EXPECT_EQ(colonna(5)->x(), colonna(6)->x() - StrisciaSezioni::kPassoColonne);

    colonna(10)->click();
    figlio<QPushButton>(&w, QStringLiteral("LbLineaG"))->click();
    // The values offered are the stored ones, in the order of the clicks: 12 for section 10, then
    // 1 for the G line.
    EXPECT_EQ(chiesti, (std::vector<double>{12, 1}));
    // Sections count from 1 on the labels and from 0 in the array, so section 10 is entry 9.
    EXPECT_EQ(lista.Corrente()->GestioneSezioniDev.SezDosageN[9], 42);
    EXPECT_EQ(lista.Corrente()->GestioneSezioniDev.SezDosageG, 42);
    EXPECT_EQ(figlio<QLabel>(&w, QStringLiteral("LbSezOut_10"))->text(), QStringLiteral("42"));
    EXPECT_EQ(figlio<QPushButton>(&w, QStringLiteral("LbLineaG"))->text(), QStringLiteral("G: 42"));
}

TEST(FinSettaggiUgelliQt, NineDescriptionsOnTwoWindowWidths)
{
    Trad_LoadGestDosaggio(ListaTraduzioni());
    RUgelloTipo tipo;
    tipo.Nome = "Teejet XR";
    // The usual tip colours (0x00BBGGRR), white text on the dark ones.
    const std::int32_t colori[] = {0x0080FF, 0x00C000, 0x00FFFF, 0x0000FF, 0x13458B,
                                   0x808080, 0xFFFFFF, 0xE6D8AD, 0x800080};
    for (int k = 1; k <= 9; ++k) {
        RUgelloDescr d;
        d.Nome1 = "0" + std::to_string(k);
        d.Nome2 = "Size " + std::to_string(k);
        d.Colore = colori[k - 1];
        d.FontBianco = k == 4 || k == 5 || k == 9;
        // The flow grows with k to give each description its own values: the third one of
        // description 9 is 0.14 * 9 = 1.26, the text expected in EdLMin_9_3.
        d.ListaValori = {{2.0, 0.1 * k}, {3.0, 0.12 * k}, {4.0, 0.14 * k}};
        tipo.ListaDescr.push_back(d);
    }
    TTabellaUgelli tabella;
    // The table gets a copy, so tipo stays as the reference for the comparison after the cancel.
    tabella.Pubblica({tipo});
    const auto dir = std::filesystem::temp_directory_path() / ("velkor_ugelli_qt_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    TFinSettaggiUgelliDialog w(tabella, 0, dir);
    w.show();
    auto* pannelli = figlio<QWidget>(&w, QStringLiteral("PnPannelli"));
    auto* vista = figlio<QWidget>(&w, QStringLiteral("PnVista"));
    auto* indietro = figlio<QPushButton>(&w, QStringLiteral("ImgIndietro"));
    auto* avanti = figlio<QPushButton>(&w, QStringLiteral("ImgAvanti"));
    EXPECT_FALSE(indietro->isVisible());
    EXPECT_TRUE(avanti->isVisible());
    // Description 9: first row, fifth column, on the second window width.
    auto* nona = figlio<QWidget>(&w, QStringLiteral("PnDescr_9"));
    auto* ottava = figlio<QWidget>(&w, QStringLiteral("PnDescr_8"));
    EXPECT_EQ(nona->y(), 0);
    // Descriptions fill two rows of four before moving to the next width: 8 ends the second row,
    // and 9 starts again at the top, beyond the visible width.
    EXPECT_GT(ottava->y(), 0);
    EXPECT_GE(nona->x(), vista->width());
    EXPECT_EQ(figlio<QLineEdit>(&w, QStringLiteral("EdLMin_9_3"))->text(), QStringLiteral("1.26"));
    salvaFoto(&w, "FinSettaggiUgelli_page1");
    avanti->click();
    // Paging slides the whole panel left inside the view by exactly one view width.
    EXPECT_EQ(pannelli->x(), -vista->width());
    EXPECT_TRUE(indietro->isVisible());
    EXPECT_FALSE(avanti->isVisible());
    salvaFoto(&w, "FinSettaggiUgelli_page2");

    // Cancel changes nothing.
    figlio<QLineEdit>(&w, QStringLiteral("EdBar_9_1"))->setText(QStringLiteral("9.9"));
    figlio<QPushButton>(&w, QStringLiteral("ImgAnnulla"))->click();
    EXPECT_EQ((*tabella.Tipi())[0], tipo);
    // The folder was created for this test and nothing was put in it, so the file could only come
    // from the editor.
    EXPECT_FALSE(std::filesystem::exists(dir / "NOZZLES.INF"));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace velkor
