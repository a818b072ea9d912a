/*
 * Builds the autosteer settings window as a stack of pages over one model, m_, which holds the
 * current page, the settings and the state of tests and calibration. Most clicks change m_ and
 * then call Aggiorna, which copies the model back into the widgets. Two timers cover what changes
 * without a click: Tmr_Testo polls the test and calibration texts, Tmr_Invio paces the continuous
 * motor test. The widgets must all exist before the first Aggiorna, and the destructor closes the
 * model however the window was left.
 */
#include "guidance/qt/guida_auto_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_scegli_elemento.h"
#include "core/suoni.h"
#include "guidance/guida_automatica.h"

namespace velkor {

namespace {

QString qsGuida(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// The callback given to m_ captures this while the dialog is still under construction. That works
// because colore touches only the palette of the QWidget base, which is built before m_, and none
// of the child widgets created below.
TFinGuidaAutoDialog::TFinGuidaAutoDialog(TAttrezzo& attrezzo, TGuidaAutomaticaGen& gen, SorgentePorte porte,
                                         QWidget* parent)
    : QDialog(parent), m_(attrezzo, gen, std::move(porte), [this](ColoreRiavvioGuida c) { colore(c); })
{
    setModal(true);
    setAutoFillBackground(true);
    setWindowTitle(qsGuida(TestoGuida("StrAutoGuide")));
    auto* v = new QVBoxLayout(this);
    auto* testa = new QGridLayout;
    auto* sx = bottone(this, "ImgPageSx", QStringLiteral("<"));
    auto* dx = bottone(this, "ImgPageDx", QStringLiteral(">"));
    LbPageNum = new QLabel(this);
    LbPageNum->setObjectName(QStringLiteral("LbPageNum"));
    LbPageTitle = new QLabel(this);
    LbPageTitle->setObjectName(QStringLiteral("LbPageTitle"));
    testa->addWidget(sx, 0, 0);
    testa->addWidget(LbPageNum, 0, 1);
    testa->addWidget(LbPageTitle, 0, 2);
    testa->addWidget(dx, 0, 3);
    v->addLayout(testa);
    Pagine = new QStackedWidget(this);
    v->addWidget(Pagine);
    connect(sx, &QPushButton::clicked, this, [this] {
        m_.PaginaPrecedente();
        Aggiorna();
    });
    connect(dx, &QPushButton::clicked, this, [this] {
        m_.PaginaSuccessiva();
        Aggiorna();
    });

    // Ports.
    {
        QWidget* p = pagina();
        auto* g = static_cast<QGridLayout*>(p->layout());
        // Pointers to the member pointers, so the loop can fill the three members. The index l (0
        // motor, 1 angular sensor, 2 inclinometer) is also what the model's port and baud calls
        // take, so Aggiorna must list the combos and buttons in the same order.
        QComboBox** liste[3] = {&CbPorta, &CbPortaSensAng, &CbPortaInclin};
        const char* nomi[3] = {"CbPorta", "CbPortaSensAng", "CbPortaInclin"};
        const char* etichette[3] = {"StrMotorControl", "StrAngularSensor", "StrInclinometer"};
        const char* baud[3] = {"ImgSetBaudRate", "ImgSetBaudRateSensAng", "ImgSetBaudRateInclin"};
        for (int l = 0; l < 3; ++l) {
            *liste[l] = new QComboBox(p);
            (*liste[l])->setObjectName(QString::fromLatin1(nomi[l]));
            g->addWidget(new QLabel(qsGuida(TestoGuida(etichette[l])), p), l, 0);
            g->addWidget(*liste[l], l, 1);
            QPushButton* b = bottone(p, baud[l], {});
            g->addWidget(b, l, 2);
            // The activated signal comes only from a user's choice, not from setCurrentIndex, so
            // the refill in Aggiorna can't call back into ScegliPorta.
            connect(*liste[l], &QComboBox::activated, this, [this, l](int i) {
                m_.ScegliPorta(l, i);
                Aggiorna();
            });
            connect(b, &QPushButton::clicked, this, [this, l, b] {
                std::vector<std::string> lista;
                for (int x : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
                    lista.push_back(std::to_string(x));
                const std::string attuale = std::to_string(m_.Baud(l));
                const std::string scelta = F_ScegliElemento(attuale, lista, false, false, this);
                // An unchanged choice leaves the model alone. The rates offered are plain decimal
                // texts, so stoi turns "19200" back into 19200.
                if (scelta != attuale)
                    m_.ImpostaBaud(l, std::stoi(scelta));
                (void)b;
                Aggiorna();
            });
        }
        CbTypeSensAng = new QComboBox(p);
        CbTypeSensAng->setObjectName(QStringLiteral("CbTypeSensAng"));
        CbTypeSensAng->addItems({QStringLiteral("Type A"), QStringLiteral("Type B")});
        g->addWidget(CbTypeSensAng, 3, 1);
        connect(CbTypeSensAng, &QComboBox::activated, this, [this](int i) {
            m_.ImpostaTipoSensore(i);
            Aggiorna();
        });
    }
    // General.
    {
        QWidget* p = pagina();
        valore(p, 0, "Pos (Min)", "VicinanzaMin");
        valore(p, 1, "Pos (Max)", "VicinanzaMax");
        valore(p, 2, "Dir", "VicinanzaDir");
    }
    // Motor force 1, with the tests.
    {
        QWidget* p = pagina();
        auto* g = static_cast<QGridLayout*>(p->layout());
        valore(p, 0, "Wait (Millisec.)", "MillisecAttesa");
        valore(p, 1, "Force (Min)", "ComMinimo");
        valore(p, 2, "Force (Max)", "ComMassimo");
        valore(p, 3, "Acceleration", "ComAccelerate");
        // One entry for each single test; the two flags go straight to TestSingolo, so "Min >"
        // calls TestSingolo(true, false). No Aggiorna follows, as Tmr_Testo shows the resulting
        // text on its next tick.
        struct Test {
            const char* nome;
            const char* testo;
            bool destra, massimo;
        } test[] = {{"ImgCalcForceComMinLeft", "Min <", false, false},
                    {"ImgCalcForceComMinRight", "Min >", true, false},
                    {"ImgCalcForceComMaxLeft", "Max <", false, true},
                    {"ImgCalcForceComMaxRight", "Max >", true, true}};
        int col = 0;
        for (const Test& t : test) {
            QPushButton* b = bottone(p, t.nome, QString::fromUtf8(t.testo));
            g->addWidget(b, 4, col++);
            const bool destra = t.destra, massimo = t.massimo;
            connect(b, &QPushButton::clicked, this, [this, destra, massimo] {
                VKSuona(101);
                m_.TestSingolo(destra, massimo);
            });
        }
        QPushButton* tmin = bottone(p, "ImgCalcForceComMinTimer", QStringLiteral("Min ~"));
        QPushButton* tmax = bottone(p, "ImgCalcForceComMaxTimer", QStringLiteral("Max ~"));
        g->addWidget(tmin, 5, 0);
        g->addWidget(tmax, 5, 1);
        for (auto [b, a] : {std::pair{tmin, 1}, std::pair{tmax, 2}}) {
            // A plain copy for the lambda, because capturing a structured binding directly is not
            // allowed before C++20.
            const int quale = a;
            connect(b, &QPushButton::clicked, this, [this, quale] {
                VKSuona(101);
                m_.TestTimer(quale);
                // TestTimer may leave a test running or none, so the timer follows ActiveTest
                // rather than the button. An interval of 0 sends the first tick as soon as the
                // event loop is free; later ones use the delay returned by TickInvio. Tmr_Invio is
                // created further down, which is fine because it is read only on a click.
                if (m_.ActiveTest() != 0)
                    Tmr_Invio->start(0);
                else
                    Tmr_Invio->stop();
                Aggiorna();
            });
        }
        LbForceMsgTest = new QLabel(p);
        LbForceMsgTest->setObjectName(QStringLiteral("LbForceMsgTest"));
        g->addWidget(LbForceMsgTest, 6, 0, 1, 4);
    }
    // Motor force 2.
    {
        QWidget* p = pagina();
        auto* g = static_cast<QGridLayout*>(p->layout());
        QPushButton* inv = bottone(p, "ImgComInverti", qsGuida(TestoGuida("StrReverse") + " Sx-Dx"));
        // A click already flips a checkable button by itself; Aggiorna then sets it from the
        // stored flag, so the model has the last word. The argument of CommutaInverti separates
        // the two reverse buttons: false here, true on the last page.
        inv->setCheckable(true);
        g->addWidget(inv, 0, 0, 1, 2);
        connect(inv, &QPushButton::clicked, this, [this] {
            m_.CommutaInverti(false);
            Aggiorna();
        });
        valore(p, 1, "(Min) km/h", "ComRidSpeedMin");
        valore(p, 2, "(Max) km/h", "ComRidSpeedMax");
        valore(p, 3, "Reduct command", "ComRidPercentage");
    }
    // Angular sensor 1, with the driving calibration.
    {
        QWidget* p = pagina();
        auto* g = static_cast<QGridLayout*>(p->layout());
        valore(p, 0, "Max Rot", "LimiteGradi");
        g->addWidget(new QLabel(qsGuida(TestoGuida("StrCalibration")), p), 1, 0);
        LbVolanteDritto = new QLabel(p);
        LbVolanteDritto->setObjectName(QStringLiteral("LbVolanteDritto"));
        g->addWidget(LbVolanteDritto, 1, 1);
        QPushButton* calc = bottone(p, "ImgCalcCalibrazione", QStringLiteral("100 m"));
        g->addWidget(calc, 2, 0);
        // Holds the calibration texts with its own OK and X buttons. Aggiorna shows it only while
        // PannelloTaratura is true.
        PnlCalibrazione = new QWidget(p);
        PnlCalibrazione->setObjectName(QStringLiteral("PnlCalibrazione"));
        auto* pg = new QGridLayout(PnlCalibrazione);
        LbTxt1Calibrazione = new QLabel(PnlCalibrazione);
        LbTxt1Calibrazione->setObjectName(QStringLiteral("LbTxt1Calibrazione"));
        LbTxt2Calibrazione = new QLabel(PnlCalibrazione);
        LbTxt2Calibrazione->setObjectName(QStringLiteral("LbTxt2Calibrazione"));
        QPushButton* ok = bottone(PnlCalibrazione, "ImgOkCalibrazione", QStringLiteral("OK"));
        QPushButton* no = bottone(PnlCalibrazione, "ImgCancelCalibrazione", QStringLiteral("X"));
        pg->addWidget(LbTxt1Calibrazione, 0, 0);
        pg->addWidget(LbTxt2Calibrazione, 1, 0);
        pg->addWidget(ok, 2, 0);
        pg->addWidget(no, 2, 1);
        g->addWidget(PnlCalibrazione, 3, 0, 1, 2);
        connect(calc, &QPushButton::clicked, this, [this] {
            m_.IniziaTaratura();
            Aggiorna();
        });
        connect(ok, &QPushButton::clicked, this, [this] {
            m_.OkTaratura();
            Aggiorna();
        });
        connect(no, &QPushButton::clicked, this, [this] {
            m_.AnnullaTaratura();
            Aggiorna();
        });
    }
    // Angular sensor 2.
    {
        QWidget* p = pagina();
        auto* g = static_cast<QGridLayout*>(p->layout());
        valore(p, 0, "(Min) km/h", "VolRidSpeedMin");
        valore(p, 1, "(Max) km/h", "VolRidSpeedMax");
        valore(p, 2, "Reduct rotation", "VolRidPercentage");
        QPushButton* inv = bottone(p, "ImgVolInverti", qsGuida(TestoGuida("StrReverse") + " Sx-Dx"));
        inv->setCheckable(true);
        g->addWidget(inv, 3, 0, 1, 2);
        connect(inv, &QPushButton::clicked, this, [this] {
            m_.CommutaInverti(true);
            Aggiorna();
        });
    }

    QPushButton* ok = bottone(this, "ImgOK", QStringLiteral("OK"));
    v->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_.OK();
        accept();
    });

    // Ten times a second, refreshes the texts that change without user input. The message label
    // appears only on the first motor force page and only when there is text to show.
    Tmr_Testo = new QTimer(this);
    Tmr_Testo->setInterval(100);
    connect(Tmr_Testo, &QTimer::timeout, this, [this] {
        const std::string t = m_.TestoTest();
        LbForceMsgTest->setText(qsGuida(t));
        LbForceMsgTest->setVisible(m_.Pagina() == PaginaGuida::ForzaMotore1 && !t.empty());
        const bool pannello = m_.PannelloTaratura();
        // The panel counts as visible only while its page is the current one. Aggiorna then hides
        // it, so this full refresh, which also refills the port lists, runs once and not on each
        // tick.
        if (PnlCalibrazione->isVisibleTo(this) && !pannello)
            Aggiorna(); // the thread ended the calibration
        if (pannello) {
            LbTxt1Calibrazione->setText(qsGuida(m_.TestoTaratura1()));
            LbTxt2Calibrazione->setText(qsGuida(m_.TestoTaratura2()));
        }
    });
    Tmr_Invio = new QTimer(this);
    connect(Tmr_Invio, &QTimer::timeout, this, [this] {
        // Each tick sends through the model and learns the wait before the next. The test may end
        // inside TickInvio, so ActiveTest is checked afterwards: at 0 the timer stops and the
        // window is refreshed. Otherwise the wait is at least 1 ms, since 0 would fire
        // continuously: 250 stays 250, 0 becomes 1.
        const int intervallo = m_.TickInvio();
        if (m_.ActiveTest() == 0) {
            Tmr_Invio->stop();
            Aggiorna();
            return;
        }
        Tmr_Invio->setInterval(std::max(intervallo, 1));
    });

    // The order matters: the model is opened first, then its state fills the widgets, and polling
    // starts last.
    m_.Mostra();
    Aggiorna();
    Tmr_Testo->start();
}

// Runs for OK, Esc and the window's close button alike. The child widgets and the palette still
// exist here, so a colour callback made during Chiudi would still find a live dialog.
TFinGuidaAutoDialog::~TFinGuidaAutoDialog() { m_.Chiudi(); }

// Adds an empty page to the stack. Its index is its creation order, and Aggiorna uses the
// PaginaGuida value as that index, so the blocks in the constructor must keep the order of the
// enum. The grid layout set here is what makes the static_cast to QGridLayout valid in the
// callers.
QWidget* TFinGuidaAutoDialog::pagina()
{
    auto* p = new QWidget(Pagine);
    new QGridLayout(p);
    Pagine->addWidget(p);
    return p;
}

QPushButton* TFinGuidaAutoDialog::bottone(QWidget* p, const char* nome, const QString& testo)
{
    auto* b = new QPushButton(testo, p);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// Adds a row with a label and a button that shows a setting and opens its editor. The name does
// three jobs: object name, key in Valori for Aggiorna, and key for finding the field in
// CampiGuida. With a name that matches no field, a click would only refresh the window.
void TFinGuidaAutoDialog::valore(QWidget* p, int riga, const char* etichetta, const char* nome)
{
    auto* g = static_cast<QGridLayout*>(p->layout());
    g->addWidget(new QLabel(QString::fromUtf8(etichetta), p), riga, 0);
    QPushButton* b = bottone(p, nome, {});
    g->addWidget(b, riga, 1);
    Valori[nome] = b;
    const std::string n = nome;
    connect(b, &QPushButton::clicked, this, [this, n] {
        // Limits, steps and the present value are read from one copy of the settings taken at the
        // click, not when the row was built.
        const TGuidaAutomaticaDev d = m_.Dev();
        for (const CampoGuida& c : CampiGuida(d)) {
            if (c.Nome != n)
                continue;
            const double v = ValoreCampo(d, n);
            // Real fields use the decimal editor. The others are cut to 32-bit integers first, so
            // 12.7 would open as 12, and the result is widened to double again for ImpostaValore.
            const double nuovo =
                c.Reale ? F_AggiornaValoreDouble(v, c.Min, c.Max, c.Small, c.Medium, c.Big, c.Decimali, c.Zero, false,
                                                 false, this)
                        : F_AggiornaValoreIntero(static_cast<std::int32_t>(v), static_cast<std::int32_t>(c.Min),
                                                 static_cast<std::int32_t>(c.Max), static_cast<std::int32_t>(c.Small),
                                                 static_cast<std::int32_t>(c.Medium),
                                                 static_cast<std::int32_t>(c.Big), c.Zero, false, false, this);
            m_.ImpostaValore(n, nuovo);
        }
        Aggiorna();
    });
}

void TFinGuidaAutoDialog::colore(ColoreRiavvioGuida c)
{
    QPalette pal = palette();
    // Any value other than the two named ones restores the normal background. It is read from a
    // temporary widget because this dialog's own palette may already hold olive or green.
    const QColor col = c == ColoreRiavvioGuida::Oliva   ? QColor(128, 128, 0)
                       : c == ColoreRiavvioGuida::Verde ? QColor(0, 128, 0)
                                                        : QWidget().palette().color(QPalette::Window);
    pal.setColor(QPalette::Window, col);
    setPalette(pal);
}

// Copies the whole model state into the widgets, those on hidden pages included. It changes only
// the display, so it can be called after any action.
void TFinGuidaAutoDialog::Aggiorna()
{
    const int n = static_cast<int>(m_.Pagina());
    Pagine->setCurrentIndex(n);
    // Pages count from 0 in the model and from 1 on screen, so index 2 is shown as 3.
    LbPageNum->setText(QStringLiteral("%1 / %2").arg(n + 1).arg(kPagineGuida));
    LbPageTitle->setText(qsGuida(TitoloPaginaGuida(m_.Pagina())));
    const TGuidaAutomaticaDev d = m_.Dev();
    QComboBox* liste[3] = {CbPorta, CbPortaSensAng, CbPortaInclin};
    for (int l = 0; l < 3; ++l) {
        // Clearing and refilling a combo emits index changes; the blocker silences them until the
        // end of this pass. The list is read again each time, and an index of -1 would leave
        // nothing selected.
        const QSignalBlocker blocco(liste[l]);
        liste[l]->clear();
        for (const std::string& r : m_.Porte(l))
            liste[l]->addItem(qsGuida(r));
        liste[l]->setCurrentIndex(m_.IndicePorta(l));
    }
    {
        const QSignalBlocker blocco(CbTypeSensAng);
        // Only the value 1 selects "Type B"; anything else is shown as "Type A".
        CbTypeSensAng->setCurrentIndex(d.TypeSensAng == 1 ? 1 : 0);
    }
    const char* baud[3] = {"ImgSetBaudRate", "ImgSetBaudRateSensAng", "ImgSetBaudRateInclin"};
    // These buttons have no member pointer and are found by object name, so the names must match
    // those given in the constructor.
    for (int l = 0; l < 3; ++l)
        if (auto* b = findChild<QPushButton*>(QString::fromLatin1(baud[l])))
            b->setText(QString::number(m_.Baud(l)));
    for (auto& [nome, b] : Valori)
        b->setText(qsGuida(TestoCampo(d, nome)));
    if (auto* b = findChild<QPushButton*>(QStringLiteral("ImgComInverti")))
        b->setChecked(d.ComInverti);
    if (auto* b = findChild<QPushButton*>(QStringLiteral("ImgVolInverti")))
        b->setChecked(d.VolInverti);
    LbVolanteDritto->setText(QString::number(VolanteDritto(d)));
    PnlCalibrazione->setVisible(m_.PannelloTaratura());
}

// The result of exec is not needed, since the OK button calls m_.OK() itself before closing. The
// window is a local object, so its destructor closes the model before this returns.
void F_SetGuidaAuto(TAttrezzo& attrezzo, TGuidaAutomaticaGen& gen, SorgentePorte porte, QWidget* parent)
{
    TFinGuidaAutoDialog w(attrezzo, gen, std::move(porte), parent);
    w.exec();
}

} // namespace velkor
