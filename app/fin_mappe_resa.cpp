/*
 * Builds the modal windows that edit the current implement's humidity probe and yield map
 * settings, and shows calibration progress in them. Port, baud rate and page controls write
 * straight to the implement through ModificaCorrente, while the sensor table works on a copy that
 * is taken over only on Save. Calibration buttons just pass a state number to the yield map
 * object. Results come back through AggiornaFinestreMappeDiResa, which queues them to the window
 * thread. There they reach whichever windows are open through file-level pointers and a refresh
 * callback, set just before exec and cleared after it.
 */
#include "app/fin_mappe_resa.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/attrezzo.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "devices/dsp_mappe_resa.h"
#include "platform/numbers.h"
#include "positioning/liste_porte.h"

namespace velkor {

// Named: the folder is compiled as one unit in the sanitizer builds.
namespace fin_mappe_resa {

QString qMr(const std::string& s) { return QString::fromStdString(s); }

std::string trMr(const char* codice, const char* inglese) { return TestoOppure(codice, inglese); }

const char* kStileMr = "QDialog { background: #c0c0c0; } QLabel, QComboBox, QPushButton, QSpinBox, QCheckBox "
                     "{ font-size: 20px; } QPushButton { min-height: 44px; }";

// Olive while the device stops and starts, green once it runs, then back.
void riavviaMr(QDialog& f, const std::function<void()>& r)
{
    const QString stile = f.styleSheet();
    f.setStyleSheet(stile + " QDialog { background: olive; }");
    // Draws the olive at once. r() runs on this thread, so a normal update would wait in the event
    // loop until the restart was over and never be seen.
    f.repaint();
    if (r)
        r();
    // The colour rule is appended after the base style because, between rules of equal weight, the
    // later one wins.
    f.setStyleSheet(stile + " QDialog { background: green; }");
    QPointer<QDialog> p(&f);
    QTimer::singleShot(500, &f, [p, stile] {
        if (p)
            p->setStyleSheet(stile);
    });
}

// The port list and the baud rates; a stored port missing from the list
// is replaced (the second entry when the first is "COM1") and the device
// restarted.
template <class Dev>
void righePortaMr(QDialog& f, QGridLayout* g, int riga, const DipendenzeFinMappeResa& d, Dev TDatiAttrezzo::*campo)
{
    auto* porta = new QComboBox(&f);
    porta->setObjectName("Porta");
    auto* baud = new QComboBox(&f);
    baud->setObjectName("BaudRate");
    g->addWidget(new QLabel(qMr(trMr("StrPort", "Port")), &f), riga, 0);
    g->addWidget(porta, riga, 1);
    g->addWidget(baud, riga, 2);
    const auto t = d.Attrezzo->Corrente();
    std::vector<std::string> righe;
    // Without a port lister the index is -1 and the list stays empty; nothing is stored then and
    // the box shows no selection.
    int i = d.Porte ? d.Porte(righe, (t.get()->*campo).Porta) : -1;
    if (i < 0 && !righe.empty()) {
        // With "COM1" and "COM3" listed the choice is index 1; with "COM1" alone, or a list that
        // starts with another port, it is index 0.
        i = righe.size() >= 2 && NomePortaDaVoce(righe[0]) == "COM1" ? 1 : 0;
        const std::string nome = NomePortaDaVoce(righe[static_cast<std::size_t>(i)]);
        // Stored before the restart, so that the device comes up on the new port.
        d.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) { (a.*campo).Porta = nome; });
        if (d.Riavvia)
            d.Riavvia();
    }
    for (const auto& r : righe)
        porta->addItem(qMr(r));
    porta->setCurrentIndex(i);
    std::vector<std::string> velocita;
    OttieniListaBaudRate(velocita);
    for (const auto& v : velocita)
        baud->addItem(qMr(v));
    // The box is not editable, so a rate missing from the list selects nothing new and the first
    // entry stays shown. The stored rate changes only when the user picks one.
    baud->setCurrentText(QString::number((t.get()->*campo).BaudRate));
    // activated fires on a user's choice only, so filling the boxes above restarts nothing. d is
    // captured by value because the handler runs after this function has returned; the dialog
    // outlives the handler, being its context object.
    QObject::connect(porta, &QComboBox::activated, &f, [&f, d, campo, porta](int) {
        const std::string nome = NomePortaDaVoce(porta->currentText().toStdString());
        d.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) { (a.*campo).Porta = nome; });
        riavviaMr(f, d.Riavvia);
    });
    QObject::connect(baud, &QComboBox::activated, &f, [&f, d, campo, baud](int) {
        const int v = baud->currentText().toInt();
        d.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) { (a.*campo).BaudRate = v; });
        riavviaMr(f, d.Riavvia);
    });
}

// Touched on the window thread only, so they need no lock. A QPointer turns null when its widget
// is destroyed, which lets a late update find out that the window has gone.
QPointer<QDialog> finCalibrazioneMr;
QPointer<QLabel> lineaPercentualeMr;
QPointer<QLabel> lineaAreaMr;
std::function<void()> aggiornaSettaggiMr; // the open settings window's refresh (window thread)

// The window does no calibration itself: each button hands a number to ImpostaTaratura, 5 for
// Reset, 3 for Cancel, 2 for OK, and 4 or 1 in turn for Stop and Play. All but Stop also close it.
// IniziaTaratura is called by the opener beforehand.
void F_CalibrazioneMappeDiResaMr(TDspMappeDiResaMietitrebbia& mappa, QWidget* parent)
{
    QDialog f(parent);
    f.setWindowTitle(qMr(trMr("StrCalibration", "Calibration")));
    f.setFixedSize(408, 400);
    f.setStyleSheet(kStileMr);
    auto* v = new QVBoxLayout(&f);
    auto* percentuale = new QLabel("0 %", &f);
    percentuale->setObjectName("Percentuale");
    auto* area = new QLabel("0 m.", &f);
    area->setObjectName("Area");
    v->addWidget(percentuale);
    v->addWidget(area);
    auto* reset = new QPushButton("Reset", &f);
    reset->setObjectName("Reset");
    auto* stop = new QPushButton("Stop", &f);
    stop->setObjectName("StopPlay");
    auto* annulla = new QPushButton(qMr(trMr("StrPandrelAnnulla", "Cancel")), &f);
    annulla->setObjectName("Annulla");
    auto* ok = new QPushButton("OK", &f);
    ok->setObjectName("OK");
    for (auto* b : {reset, stop, annulla, ok})
        v->addWidget(b);
    QObject::connect(reset, &QPushButton::clicked, &f, [&] {
        mappa.ImpostaTaratura(5);
        f.accept();
    });
    QObject::connect(stop, &QPushButton::clicked, &f, [&] {
        // The current state decides, not the button's text: from 4 it goes to 1, from anything
        // else to 4. The text then names what the next click will do.
        const std::int32_t nuovo = mappa.ForzTaratura() == 4 ? 1 : 4;
        mappa.ImpostaTaratura(nuovo);
        stop->setText(nuovo == 4 ? "Play" : "Stop");
    });
    QObject::connect(annulla, &QPushButton::clicked, &f, [&] {
        mappa.ImpostaTaratura(3);
        f.reject();
    });
    QObject::connect(ok, &QPushButton::clicked, &f, [&] {
        mappa.ImpostaTaratura(2);
        f.accept();
    });
    // Published before exec, because queued updates arrive in the event loop that exec runs. The
    // dialog lives on the stack, so the pointer is cleared as soon as exec returns; the label
    // pointers clear themselves when the dialog is destroyed.
    finCalibrazioneMr = &f;
    lineaPercentualeMr = percentuale;
    lineaAreaMr = area;
    f.exec();
    finCalibrazioneMr = nullptr;
}

} // namespace fin_mappe_resa

using namespace fin_mappe_resa;

// Rounds up in integer arithmetic: 23 sensors give 4 columns, min(26 / 4, 5) = 5 rows and 42 / 20
// = 2 pages; 7 sensors give 4 columns, 2 rows and 1 page. Zero or a negative count leaves all
// three at 0.
GrigliaSensori GrigliaTabellaSensori(int sensori)
{
    GrigliaSensori g;
    if (sensori <= 0)
        return g;
    g.Colonne = std::min(sensori, 4);
    g.Righe = std::min((sensori + 3) / 4, 5);
    g.Pagine = (sensori + 19) / 20;
    return g;
}

// i counts from 0 over all pages, and the row is made relative to its page. With 23 sensors, i =
// 22 is on page 1, column 22 % 4 = 2, row 22 / 4 - 1 * 5 = 0. This works because Righe is 5
// whenever there is a second page.
CellaSensore PosizioneCella(int i, const GrigliaSensori& g)
{
    CellaSensore c;
    // An empty grid has no columns, and the divisions below would divide by zero.
    if (g.Colonne <= 0)
        return c;
    c.Pagina = i / (4 * 5);
    c.Colonna = i % g.Colonne;
    c.Riga = i / g.Colonne - c.Pagina * g.Righe;
    return c;
}

std::string EtichettaQuintali(const TDspMappeDiResaMietitrebbiaDev& dev)
{
    return std::to_string(dev.TotQuintals) + " (" + platform::formatFixed(QuintaliScarico(dev), 0) + ")";
}

std::string EtichettaCalibrazione(const TDspMappeDiResaMietitrebbiaDev& dev, int n)
{
    return trMr("StrCalibration", "Calibration") + " " + std::to_string(n) + " - " +
           (AreaCalibrata(dev, n) ? "OK" : "NO");
}

void AggiornaFinestreMappeDiResa(const EsitoCalibrazione& e)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The call returns before the lambda runs, so e is captured by value; the caller's object may
    // be gone by then. Widgets may be touched only on the window thread, hence the queue.
    QMetaObject::invokeMethod(
        app,
        [e] {
            // Tested when the update runs, not when it is queued: the user may have closed the
            // window in between.
            if (finCalibrazioneMr) {
                if (e.Percentuale && lineaPercentualeMr)
                    lineaPercentualeMr->setText(qMr(*e.Percentuale));
                if (e.Area && lineaAreaMr)
                    lineaAreaMr->setText(qMr(*e.Area));
                if (e.ChiudiCalibrazione)
                    finCalibrazioneMr->accept();
            }
            // Does not depend on the calibration window: a finished calibration refreshes the
            // settings even when that window is already closed.
            if (e.Terminata && aggiornaSettaggiMr)
                aggiornaSettaggiMr();
        },
        Qt::QueuedConnection);
}

void F_SetDspMappeDiResaSensoreUmidita(const DipendenzeFinMappeResa& d, QWidget* parent)
{
    // Nothing to edit without a current implement, and the code below dereferences it without
    // further tests.
    if (!d.Attrezzo || !d.Attrezzo->Corrente())
        return;
    QDialog f(parent, Qt::FramelessWindowHint);
    f.setObjectName("FinDspMappeDiResaSensoreUmidita");
    f.setFixedSize(800, 600);
    f.setStyleSheet(kStileMr);
    auto* v = new QVBoxLayout(&f);
    auto* titolo = new QLabel(qMr(d.Attrezzo->Corrente()->Attrezzatura), &f);
    titolo->setStyleSheet("font-size: 26px; font-weight: bold;");
    v->addWidget(titolo);
    auto* g = new QGridLayout;
    // The member pointer tells the shared port row which device of the implement to edit. Choices
    // are stored as they are made, so OK merely closes the window.
    righePortaMr(f, g, 0, d, &TDatiAttrezzo::DspMappeDiResaSensoreUmiditaDev);
    v->addLayout(g);
    v->addStretch();
    auto* ok = new QPushButton("OK", &f);
    ok->setObjectName("OK");
    QObject::connect(ok, &QPushButton::clicked, &f, &QDialog::accept);
    v->addWidget(ok);
    f.exec();
}

bool F_SettaggiMappeDiResa(TDspMappeDiResaMietitrebbiaDev& dev, QWidget* parent)
{
    QDialog f(parent);
    f.setWindowTitle(qMr(trMr("StrSetting", "Setting")));
    f.setStyleSheet("QDialog { background: white; }");
    // The wait cursor covers the building of three boxes per sensor. It must be restored before
    // exec, or it would stay over the open window; no return may come between the two calls.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int n = static_cast<int>(dev.ListaSensori.size());
    const GrigliaSensori g = GrigliaTabellaSensori(n);
    auto* v = new QVBoxLayout(&f);
    auto* pagine = new QStackedWidget(&f);
    std::vector<QGridLayout*> griglie;
    // At least one page is made even for zero sensors, so the stack is never empty.
    for (int p = 0; p < std::max(g.Pagine, 1); ++p) {
        auto* w = new QWidget(pagine);
        griglie.push_back(new QGridLayout(w));
        pagine->addWidget(w);
    }
    // One entry per sensor in the order of ListaSensori, each holding address, number and reverse
    // boxes in that order. The save loop at the end relies on both orders.
    std::vector<std::array<QComboBox*, 3>> liste;
    for (int i = 0; i < n; ++i) {
        const CellaSensore c = PosizioneCella(i, g);
        const auto& s = dev.ListaSensori[static_cast<std::size_t>(i)];
        auto* cella = new QHBoxLayout;
        std::array<QComboBox*, 3> tre{};
        const char* nomi[] = {"Indirizzo", "Numero", "Inverti"};
        const char* etichette[] = {"Ind ", "Num ", "Rev "};
        const int massimi[] = {15, 8, 1};
        const int valori[] = {s.Indirizzo, s.Numero, s.Inverti ? 1 : 0};
        for (int k = 0; k < 3; ++k) {
            auto* l = new QLabel(QString(etichette[k]) + QString::number(i + 1));
            l->setObjectName(QString("LB%1MappeDiResa_%2").arg(nomi[k]).arg(i + 1));
            auto* cb = new QComboBox;
            cb->setObjectName(QString("CB%1MappeDiResa_%2").arg(nomi[k]).arg(i + 1));
            // Addresses offered run from 1 to 15, numbers from 1 to 8, and the reverse flag is 0
            // or 1; only the flag starts at 0.
            for (int x = k == 2 ? 0 : 1; x <= massimi[k]; ++x)
                cb->addItem(QString::number(x));
            // A value not in the list shows as no selection (and is kept).
            cb->setCurrentIndex(cb->findText(QString::number(valori[k])));
            cella->addWidget(l);
            cella->addWidget(cb);
            tre[static_cast<std::size_t>(k)] = cb;
        }
        liste.push_back(tre);
        // The labels and boxes were made without a parent; adding their layout to the page's grid
        // gives them the page as parent, which then owns them.
        griglie[static_cast<std::size_t>(c.Pagina)]->addLayout(cella, c.Riga, c.Colonna);
    }
    v->addWidget(pagine);
    auto* riga = new QHBoxLayout;
    auto* indietro = new QPushButton("<", &f);
    indietro->setObjectName("Indietro");
    auto* avanti = new QPushButton(">", &f);
    avanti->setObjectName("Avanti");
    // More than 20 sensors means more than one page.
    indietro->setVisible(n > 20);
    avanti->setVisible(n > 20);
    // Stops at the first and last page, unlike the settings window's arrows, which wrap round.
    QObject::connect(indietro, &QPushButton::clicked, &f,
                     [pagine] { pagine->setCurrentIndex(std::max(pagine->currentIndex() - 1, 0)); });
    QObject::connect(avanti, &QPushButton::clicked, &f, [pagine] {
        pagine->setCurrentIndex(std::min(pagine->currentIndex() + 1, pagine->count() - 1));
    });
    auto* salva = new QPushButton(qMr(trMr("StrPandrelSalva", "Save")), &f);
    salva->setObjectName("Salva");
    auto* annulla = new QPushButton(qMr(trMr("StrPandrelAnnulla", "Cancel")), &f);
    annulla->setObjectName("Annulla");
    QObject::connect(salva, &QPushButton::clicked, &f, &QDialog::accept);
    QObject::connect(annulla, &QPushButton::clicked, &f, &QDialog::reject);
    for (auto* b : {indietro, avanti, annulla, salva})
        riga->addWidget(b);
    v->addLayout(riga);
    QApplication::restoreOverrideCursor();
    if (f.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < n; ++i) {
        auto& s = dev.ListaSensori[static_cast<std::size_t>(i)];
        const auto& tre = liste[static_cast<std::size_t>(i)];
        // Index -1 means the stored value was not offered. An address of 20, for example, shows as
        // blank and stays 20; reading the empty text would turn it into 0.
        if (tre[0]->currentIndex() >= 0)
            s.Indirizzo = tre[0]->currentText().toInt();
        if (tre[1]->currentIndex() >= 0)
            s.Numero = tre[1]->currentText().toInt();
        if (tre[2]->currentIndex() >= 0)
            s.Inverti = tre[2]->currentText().toInt() == 1;
    }
    return true;
}

void F_SetDspMappeDiResaMietitrebbia(const DipendenzeFinMappeResa& d, TDspMappeDiResaMietitrebbia& mappa,
                                     bool sondaAttiva, QWidget* parent)
{
    if (!d.Attrezzo || !d.Attrezzo->Corrente())
        return;
    TAttrezzo& attrezzo = *d.Attrezzo;
    // Returns a fresh copy of the yield map settings on each call, so callers see the latest
    // stored values and cannot change them through it. Writing goes through modifica.
    const auto dev = [&attrezzo] { return attrezzo.Corrente()->DspMappeDiResaMietitrebbiaDev; };
    const auto modifica = [&attrezzo](const std::function<void(TDspMappeDiResaMietitrebbiaDev&)>& m) {
        attrezzo.ModificaCorrente([&m](TDatiAttrezzo& a) { m(a.DspMappeDiResaMietitrebbiaDev); });
    };
    QDialog f(parent, Qt::FramelessWindowHint);
    f.setObjectName("FinDspMappeDiResaMietitrebbia");
    f.setFixedSize(800, 600);
    f.setStyleSheet(kStileMr);
    auto* v = new QVBoxLayout(&f);
    auto* testa = new QHBoxLayout;
    auto* posizione = new QLabel(&f);
    posizione->setObjectName("Pagina");
    auto* titolo = new QLabel(qMr(attrezzo.Corrente()->Attrezzatura), &f);
    titolo->setStyleSheet("font-size: 26px; font-weight: bold;");
    testa->addWidget(posizione);
    testa->addWidget(titolo, 1);
    v->addLayout(testa);
    auto* pagine = new QStackedWidget(&f);
    auto* corpo = new QHBoxLayout;
    auto* sx = new QPushButton("<", &f);
    sx->setObjectName("ImgPageSx");
    auto* dx = new QPushButton(">", &f);
    dx->setObjectName("ImgPageDx");
    corpo->addWidget(sx);
    corpo->addWidget(pagine, 1);
    corpo->addWidget(dx);
    v->addLayout(corpo);

    // First page.
    auto* p1 = new QWidget(pagine);
    auto* g = new QGridLayout(p1);
    righePortaMr(f, g, 0, d, &TDatiAttrezzo::DspMappeDiResaMietitrebbiaDev);
    // Adds a label and a spin box on one grid row. The ranges for Min and Max are only starting
    // ones; aggiorna narrows them to each other.
    const auto intero = [&](int riga, const char* nome, const std::string& etichetta, int minimo, int massimo) {
        auto* l = new QLabel(qMr(etichetta), p1);
        auto* s = new QSpinBox(p1);
        s->setObjectName(nome);
        s->setRange(minimo, massimo);
        g->addWidget(l, riga, 0);
        g->addWidget(s, riga, 1);
        return s;
    };
    auto* contenitori = intero(1, "NumContainers", trMr("StrContainersNumber", "Containers number"), 1, 100);
    auto* quintali = intero(2, "TotQuintals", trMr("StrQuintalsTotal", "Quintals total"), 0, 10000);
    auto* etichettaQuintali = new QLabel(p1);
    etichettaQuintali->setObjectName("EtichettaQuintali");
    g->addWidget(etichettaQuintali, 2, 2);
    auto* minimo = intero(3, "QuintaliEttaroMin", "Q/Ha (Min)", 0, 100000);
    auto* massimo = intero(4, "QuintaliEttaroMax", "Q/Ha (Max)", 0, 100000);
    auto* umidita = new QCheckBox(qMr(trMr("StrUmiditySensor", "Umidity sensor")), p1);
    umidita->setObjectName("UsaUmidita");
    umidita->setVisible(!sondaAttiva);
    g->addWidget(umidita, 5, 0, 1, 2);
    auto* tabella = new QPushButton(qMr(trMr("StrSetting", "Setting")), p1);
    tabella->setObjectName("Setting");
    g->addWidget(tabella, 6, 0, 1, 2);
    pagine->addWidget(p1);

    // Second page: the six calibrations.
    auto* p2 = new QWidget(pagine);
    auto* g2 = new QGridLayout(p2);
    std::vector<QLabel*> calibrazioni;
    for (int n = 1; n <= 6; ++n) {
        auto* l = new QLabel(p2);
        l->setObjectName(QString("Calibrazione_%1").arg(n));
        auto* b = new QPushButton(QString("[%1]").arg(n), p2);
        b->setObjectName(QString("ImgCalcolatrice_%1").arg(n));
        g2->addWidget(l, n - 1, 0);
        g2->addWidget(b, n - 1, 1);
        calibrazioni.push_back(l);
        // n is captured by value, since the loop variable is gone when the button is clicked. The
        // calibration is started first, so the window's buttons act on number n.
        QObject::connect(b, &QPushButton::clicked, &f, [&mappa, &f, n] {
            mappa.IniziaTaratura(n);
            F_CalibrazioneMappeDiResaMr(mappa, &f);
        });
    }
    pagine->addWidget(p2);

    // True while aggiorna fills the controls. setValue, setRange and setChecked emit the same
    // signals as a user's edit; without the flag a refresh would write values back and call itself
    // again.
    bool inAggiornamento = false;
    const auto aggiorna = [&] {
        inAggiornamento = true;
        const TDspMappeDiResaMietitrebbiaDev r = dev();
        posizione->setText(QString("%1 / %2").arg(pagine->currentIndex() + 1).arg(pagine->count()));
        contenitori->setValue(r.NumContainers);
        quintali->setValue(r.TotQuintals);
        etichettaQuintali->setText(qMr(EtichettaQuintali(r)));
        // Each limit bounds the other, keeping Min at or below Max: with 20 and 80 stored, Min
        // accepts 0 to 80 and Max 20 to 100000. The range is set before the value, since a spin
        // box clamps to the range it has at that moment.
        minimo->setRange(0, r.QuintaliEttaroMax);
        minimo->setValue(r.QuintaliEttaroMin);
        massimo->setRange(r.QuintaliEttaroMin, 100000);
        massimo->setValue(r.QuintaliEttaroMax);
        umidita->setChecked(r.UsaUmidita);
        for (int n = 1; n <= 6; ++n)
            calibrazioni[static_cast<std::size_t>(n - 1)]->setText(qMr(EtichettaCalibrazione(r, n)));
        inAggiornamento = false;
    };
    // Ties a spin box to one field. campo is a parameter and must be copied into the handler; the
    // other captures are locals that live until exec returns.
    const auto cambia = [&](QSpinBox* s, std::int32_t TDspMappeDiResaMietitrebbiaDev::*campo) {
        QObject::connect(s, &QSpinBox::valueChanged, &f, [&, campo](int x) {
            if (inAggiornamento)
                return;
            modifica([&](TDspMappeDiResaMietitrebbiaDev& r) { r.*campo = x; });
            // A full refresh, because one field can change the other limit's range or the quintals
            // label.
            aggiorna();
        });
    };
    cambia(contenitori, &TDspMappeDiResaMietitrebbiaDev::NumContainers);
    cambia(quintali, &TDspMappeDiResaMietitrebbiaDev::TotQuintals);
    cambia(minimo, &TDspMappeDiResaMietitrebbiaDev::QuintaliEttaroMin);
    cambia(massimo, &TDspMappeDiResaMietitrebbiaDev::QuintaliEttaroMax);
    QObject::connect(umidita, &QCheckBox::toggled, &f, [&](bool si) {
        // No refresh here: no other control on the page depends on this option.
        if (!inAggiornamento)
            modifica([si](TDspMappeDiResaMietitrebbiaDev& r) { r.UsaUmidita = si; });
    });
    QObject::connect(tabella, &QPushButton::clicked, &f, [&] {
        // The table edits a copy, so Cancel leaves the implement untouched. On Save only the
        // sensor list is taken from it and the other fields stay as currently stored.
        TDspMappeDiResaMietitrebbiaDev r = dev();
        if (F_SettaggiMappeDiResa(r, &f))
            modifica([&r](TDspMappeDiResaMietitrebbiaDev& x) { x.ListaSensori = r.ListaSensori; });
        // Saved or not: a restart, which also reads a new sensor bar file.
        riavviaMr(f, d.Riavvia);
        aggiorna();
    });
    QObject::connect(sx, &QPushButton::clicked, &f, [&] {
        // Adding count - 1 steps back without a negative operand: from page 0 of 2, (0 + 2 - 1) %
        // 2 gives page 1. The refresh then updates the page number.
        pagine->setCurrentIndex((pagine->currentIndex() + pagine->count() - 1) % pagine->count());
        aggiorna();
    });
    QObject::connect(dx, &QPushButton::clicked, &f, [&] {
        pagine->setCurrentIndex((pagine->currentIndex() + 1) % pagine->count());
        aggiorna();
    });
    auto* ok = new QPushButton("OK", &f);
    ok->setObjectName("OK");
    QObject::connect(ok, &QPushButton::clicked, &f, &QDialog::accept);
    v->addWidget(ok);
    aggiorna();
    // The calibration step ends a calibration through here.
    aggiornaSettaggiMr = [&] {
        mappa.ImpostaTaratura(0);
        aggiorna();
    };
    f.exec();
    aggiornaSettaggiMr = {};
}

void Trad_LoadMappeDiResa(Traduzioni& t)
{
    // The English texts match the fallbacks given to trMr above; change them together.
    t.Trad_AddVoice("StrContainersNumber", "Containers number");
    t.Trad_AddVoice("StrQuintalsTotal", "Quintals total");
    t.Trad_AddVoice("StrUmiditySensor", "Umidity sensor");
    t.Trad_AddVoice("StrSetting", "Setting");
    t.Trad_AddVoice("StrCalibration", "Calibration");
}

} // namespace velkor
