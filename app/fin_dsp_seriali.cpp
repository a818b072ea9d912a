/*
 * Builds one modal settings window whose rows depend on the device kind and edit the current
 * tool's record directly. Each F_SetDsp function goes through apri, which runs the dialog; its
 * constructor adds the rows with aggiungiTesto, aggiungiIntero and aggiungiLunghezza, each tying a
 * control to an accessor for its field. Writes pass through modifica, and aggiorna then reloads
 * the buttons, the port and the drawings from the record. The shared state modificato_ holds back
 * the restart for a changed address until a page is turned, OK is pressed or the window has
 * closed.
 */
#include "app/fin_dsp_seriali.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/attrezzo.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_scegli_elemento.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "devices/dsp_vendemmiatrice.h"
#include "devices/qt/calibrazione_canali_dialog.h"
#include "platform/numbers.h"
#include "tools/pagine_dispositivo.h"
#include "tools/qt/pagine_dispositivo.h"
#include "tools/scelta_porta.h"

namespace velkor {
// Named: the shell is compiled as one unit in the sanitizer builds.
namespace fin_dsp_seriali {

// The kind decides the record, the title and the rows. Vendemmiatrice is the one with several
// pages and with lengths that depend on each other.
enum class Tipo { Caterpillar, ControlloPiombo, ControlloSemi, Distanziometro, ScannerMietitrebbia, Vendemmiatrice };

QString testo(std::string_view codice) { return QString::fromStdString(Trad_Fai(codice)); }

// The device's port and speed in a tool.
CampiPorta campi(Tipo t, TDatiAttrezzo& a)
{
    // The pointers aim into the tool passed in, so they hold only as long as that tool does. Taken
    // from a copy, such as the one letto returns, they would change the copy alone.
    switch (t) {
    case Tipo::Caterpillar:
        return {&a.DspCaterpillarDev.Porta, nullptr, &a.DspCaterpillarDev.BaudRate};
    case Tipo::ControlloPiombo:
        return {&a.DspControlloPiomboDev.Porta, nullptr, &a.DspControlloPiomboDev.BaudRate};
    case Tipo::ControlloSemi:
        return {&a.DspControlloSemiDev.Porta, nullptr, &a.DspControlloSemiDev.BaudRate};
    case Tipo::Distanziometro:
        return {&a.DspDistanziometroDev.Porta, nullptr, &a.DspDistanziometroDev.BaudRate};
    case Tipo::ScannerMietitrebbia:
        return {&a.DspScannerMietitrebbiaDev.Porta, nullptr, &a.DspScannerMietitrebbiaDev.BaudRate};
    case Tipo::Vendemmiatrice:
        return {&a.DspVendemmiatriceDev.Porta, nullptr, &a.DspVendemmiatriceDev.BaudRate};
    }
    return {};
}

// The title also names the window object: the constructor drops its spaces, so "Controllo Semi"
// gives TFinDspControlloSemi. A new title therefore changes the name by which the window can be
// looked up.
const char* titolo(Tipo t)
{
    switch (t) {
    case Tipo::Caterpillar:
        return "Caterpillar";
    case Tipo::ControlloPiombo:
        return "Controllo Piombo";
    case Tipo::ControlloSemi:
        return "Controllo Semi";
    case Tipo::Distanziometro:
        return "Distanziometro";
    case Tipo::ScannerMietitrebbia:
        return "Scanner Mietitrebbia";
    case Tipo::Vendemmiatrice:
        return "Vendemmiatrice";
    }
    return "";
}

// A bin section: the top width in blue, the bottom in green, the sloping
// side in red and the length (drawn in depth) in orange, as the value boxes
// beside it are framed.
class DisegnoCassone final : public QWidget {
public:
    explicit DisegnoCassone(QWidget* parent) : QWidget(parent) { setFixedSize(260, 200); }
    void Larghezze(double alto, double basso)
    {
        alto_ = alto;
        basso_ = basso;
        update();
    }

protected:
    // The widths choose between two fixed shapes and are not drawn to scale. A top of 2.0 over a
    // bottom of 0.8 is centred, as 2.0 > 1.6, and the bottom line runs from x 75 to 145; a top of
    // 1.5 over 0.8 leans, with the bottom from x 20 to 130. Before the first call of Larghezze
    // both are zero, which gives the leaning shape.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred when the top is more than twice the bottom, else leaning
        // to the left as a bin seen from its side.
        const bool centrato = alto_ > 2.0 * basso_;
        const QPointF a(20, 40), b(200, 40);
        const double rientro = centrato ? 55.0 : 0.0;
        const QPointF c(200 - (centrato ? rientro : 70.0), 170), d(20 + rientro, 170);
        p.setPen(QPen(QColor(0, 0, 255), 4));
        p.drawLine(a, b);
        p.setPen(QPen(QColor(0, 160, 0), 4));
        p.drawLine(d, c);
        p.setPen(QPen(QColor(255, 0, 0), 4));
        p.drawLine(b, c);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(a, d);
        p.setPen(QPen(QColor(255, 140, 0), 4));
        p.drawLine(b, QPointF(245, 10));
    }

private:
    double alto_ = 0.0;
    double basso_ = 0.0;
};

// Keeps no record of its own between actions: each control reads the tool anew and writes straight
// back, so a value changed by one control is seen by the limits and labels of the others.
class TFinDspSerialeDialog final : public QDialog {
public:
    TFinDspSerialeDialog(Tipo tipo, DipendenzeFinDsp d, QWidget* parent);
    bool IndirizzoCambiato() const { return modificato_ == 2; }
    void RiavviaSeCambiato();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TDatiAttrezzo letto() const;
    // The tool pointer is not tested here. That holds because apri opens no window without one.
    void modifica(const std::function<void(TDatiAttrezzo&)>& f) { d_.Attrezzo->ModificaCorrente(f); }
    void riavvia() { scelta_->Riavvia(true, true); }
    void aggiorna();
    void colore(std::optional<std::uint32_t> c);

    QLineEdit* aggiungiTesto(QGridLayout* g, int riga, const QString& etichetta, const QString& nome, int lunghezza,
                             std::function<std::string*(TDatiAttrezzo&)> campo, bool indirizzo);
    QPushButton* aggiungiIntero(QGridLayout* g, int riga, const QString& nome,
                                std::function<QString(std::int32_t)> etichetta,
                                std::function<std::int32_t*(TDatiAttrezzo&)> campo,
                                std::function<std::pair<std::int32_t, std::int32_t>(const TDatiAttrezzo&)> limiti,
                                bool zero, bool riavviaDopo);
    QPushButton* aggiungiLunghezza(QGridLayout* g, int riga, int colonna, const QString& nome, double TDspVendemmiatriceDev::*campo,
                                   bool destro, const QColor& cornice);
    QWidget* paginaCassone(bool destro);

    Tipo tipo_;
    DipendenzeFinDsp d_;
    GiroPagine giro_;
    // porta_ is built on the object held here. Members are destroyed in reverse order, so keeping
    // this one declared first lets the view go before what it shows.
    std::unique_ptr<SceltaPortaIndirizzo> scelta_;
    std::unique_ptr<PagineDispositivo> pagine_;
    std::unique_ptr<VistaPortaIndirizzo> porta_;
    int modificato_ = 0; // 0 loading, 1 loaded, 2 an address changed (restart pending)
    // Filled by aggiungiIntero and aggiungiLunghezza and run by aggiorna. The text fields are not
    // in it: they are filled once when made, and from then on hold what the user types.
    std::vector<std::function<void()>> mostra_; // each control's refresh
    QLabel* rifiutato_ = nullptr;
    // Index 0 is the left bin and 1 the right one; both stay null for every kind but the
    // harvester.
    std::array<DisegnoCassone*, 2> disegni_{};
};

// The order of the steps counts: scelta_ is made before the view porta_ that uses it, the rows
// before the first aggiorna that refreshes them, and modificato_ leaves 0 only when all is filled.
TFinDspSerialeDialog::TFinDspSerialeDialog(Tipo tipo, DipendenzeFinDsp d, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), tipo_(tipo), d_(std::move(d)),
      giro_(tipo == Tipo::Vendemmiatrice ? 4 : 1)
{
    setObjectName(QStringLiteral("TFinDsp%1").arg(QString::fromLatin1(titolo(tipo)).remove(QLatin1Char(' '))));
    setWindowTitle(QString::fromLatin1(titolo(tipo)));
    setModal(true);
    setFixedSize(800, 600);
    setAutoFillBackground(true);
    colore(std::nullopt);
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        move(schermo->geometry().center() - rect().center());

    DipendenzeSceltaPorta sp;
    sp.Attrezzo = d_.Attrezzo;
    sp.Campi = [tipo](TDatiAttrezzo& a) { return campi(tipo, a); };
    sp.Ferma = d_.Ferma;
    sp.Avvia = d_.Avvia;
    sp.Colore = [this](std::optional<std::uint32_t> c) { colore(c); };
    sp.ListaSeriali = d_.ListaSeriali;
    // A speed list left without a choice restarts the device all the same.
    sp.RiavviaSeAnnullato = true;
    scelta_ = std::make_unique<SceltaPortaIndirizzo>(std::move(sp));

    pagine_ = std::make_unique<PagineDispositivo>(this, QStringLiteral("PcDsp"), QString::fromStdString(TestoOppure("StrOK", "OK")), giro_, [this] {
        // Turning a page first applies a changed address.
        RiavviaSeCambiato();
        // The refusal text belongs to a length on the page being left, so it goes when the page
        // turns. The label exists only for the harvester and is made after this callback, hence
        // the null test.
        if (rifiutato_)
            rifiutato_->clear();
        aggiorna();
    });
    // OK: a changed address is applied (a restart) before the window closes.
    QObject::disconnect(pagine_->Ok, &QPushButton::clicked, this, &QDialog::accept);
    // Slots run in the order they were connected, so a direct connection of Ok to accept left in
    // place would hide the window before the restart. The colour shown during the stop and start
    // would then not be seen.
    connect(pagine_->Ok, &QPushButton::clicked, this, [this] {
        RiavviaSeCambiato();
        accept();
    });
    // One page: no arrows and no counter.
    if (tipo != Tipo::Vendemmiatrice) {
        for (const char* n : {"ImgPageSx", "ImgPageDx"})
            if (auto* b = findChild<QPushButton*>(QLatin1String(n)))
                b->hide();
        pagine_->LbPageNum->hide();
    }

    auto velocita = d_.Velocita;
    if (!velocita)
        velocita = [](const std::string& attuale, const std::vector<std::string>& voci, QWidget* p) {
            // The chosen string is wrapped as it comes, so this fallback never answers nullopt, as
            // a chooser given by the caller may.
            const std::string v = F_ScegliElemento(attuale, voci, false, false, p);
            return std::optional<std::string>(v);
        };
    auto* primo = pagine_->NuovaPagina();
    auto* g = new QGridLayout(primo);
    porta_ = std::make_unique<VistaPortaIndirizzo>(
        primo, *scelta_, NomiPortaIndirizzo{QStringLiteral("CbPorta"), QString(), QStringLiteral("ImgSetBaudRate")},
        velocita, [this] { aggiorna(); });
    auto* lbPorta = new QLabel(testo("StrPort"), primo);
    lbPorta->setObjectName(QStringLiteral("LbPorta"));
    g->addWidget(lbPorta, 0, 0);
    g->addWidget(porta_->Porta, 0, 1);
    g->addWidget(porta_->BaudRate, 0, 2);
    g->setColumnStretch(1, 1);

    const QString cm = testo("StrCommand");
    // Row 0 holds the port and the speed, so each kind's own rows start at 1. The last argument of
    // aggiungiTesto says whether the field is an address: true leaves a restart pending, false
    // only writes the record.
    switch (tipo) {
    case Tipo::Caterpillar: {
        aggiungiTesto(g, 1, cm, QStringLiteral("EdCmd"), 2, [](TDatiAttrezzo& a) { return &a.DspCaterpillarDev.Cmd; },
                      false);
        auto* cal = new QPushButton(testo("StrCalibration"), primo);
        cal->setObjectName(QStringLiteral("ImgCalibrazione"));
        cal->setMinimumHeight(60);
        g->addWidget(cal, 2, 0, 1, 3);
        connect(cal, &QPushButton::clicked, this, [this] {
            if (d_.Attrezzo)
                F_SettaggiDspCalibrazione(*d_.Attrezzo, 11, this);
            aggiorna();
        });
        break;
    }
    case Tipo::ControlloPiombo:
        aggiungiTesto(g, 1, cm, QStringLiteral("EdCmd"), 3,
                      [](TDatiAttrezzo& a) { return &a.DspControlloPiomboDev.Cmd; }, false);
        aggiungiIntero(
            g, 2, QStringLiteral("ImgLimiteBlocco"),
            [](std::int32_t v) { return testo("StrStopsLeadTip") + QLatin1Char(' ') + QString::number(v) + " cm"; },
            [](TDatiAttrezzo& a) { return &a.DspControlloPiomboDev.LimiteBlocco; },
            [](const TDatiAttrezzo&) { return std::pair<std::int32_t, std::int32_t>(0, 1000); }, true, false);
        break;
    case Tipo::ControlloSemi:
        aggiungiTesto(g, 1, cm, QStringLiteral("EdCmd"), 2, [](TDatiAttrezzo& a) { return &a.DspControlloSemiDev.Cmd; },
                      false);
        // The board keeps one record per sensor, made at its start.
        aggiungiIntero(
            g, 2, QStringLiteral("ImgNumAlarms"),
            [](std::int32_t v) { return testo("StrAlarmsNumber") + ": " + QString::number(v); },
            [](TDatiAttrezzo& a) { return &a.DspControlloSemiDev.NumAlarms; },
            [](const TDatiAttrezzo&) { return std::pair<std::int32_t, std::int32_t>(1, 1000); }, false, true);
        break;
    case Tipo::Distanziometro:
        aggiungiTesto(g, 1, cm, QStringLiteral("EdChr"), 2, [](TDatiAttrezzo& a) { return &a.DspDistanziometroDev.Chr; },
                      true);
        break;
    case Tipo::ScannerMietitrebbia:
        aggiungiTesto(g, 1, cm, QStringLiteral("EdCmdScan"), 2,
                      [](TDatiAttrezzo& a) { return &a.DspScannerMietitrebbiaDev.CmdScan; }, false);
        aggiungiTesto(g, 2, testo("StrUmiditySensor"), QStringLiteral("EdCmdSens"), 2,
                      [](TDatiAttrezzo& a) { return &a.DspScannerMietitrebbiaDev.CmdSens; }, false);
        // The two area limits bound each other, and each is read at the click. With a minimum of
        // 200 and a maximum of 600, this button takes 0 to 600 and the next one 200 to 1000, so
        // limits that start in order stay in order.
        aggiungiIntero(
            g, 3, QStringLiteral("ImgAreaMin"), [](std::int32_t v) { return QStringLiteral("Min: %1").arg(v); },
            [](TDatiAttrezzo& a) { return &a.DspScannerMietitrebbiaDev.AreaMin; },
            [](const TDatiAttrezzo& a) {
                return std::pair<std::int32_t, std::int32_t>(0, a.DspScannerMietitrebbiaDev.AreaMax);
            },
            false, false);
        aggiungiIntero(
            g, 4, QStringLiteral("ImgAreaMax"), [](std::int32_t v) { return QStringLiteral("Max: %1").arg(v); },
            [](TDatiAttrezzo& a) { return &a.DspScannerMietitrebbiaDev.AreaMax; },
            [](const TDatiAttrezzo& a) {
                return std::pair<std::int32_t, std::int32_t>(a.DspScannerMietitrebbiaDev.AreaMin, 1000);
            },
            false, false);
        break;
    // The harvester fills the four pages given to giro_ in the constructor: port and addresses,
    // heights, left bin, right bin. A page added or taken away here needs that number changed too.
    case Tipo::Vendemmiatrice: {
        aggiungiTesto(g, 1, cm + " (SX)", QStringLiteral("EdChrDistSx"), 2,
                      [](TDatiAttrezzo& a) { return &a.DspVendemmiatriceDev.ChrDistSx; }, true);
        aggiungiTesto(g, 2, cm + " (DX)", QStringLiteral("EdChrDistDx"), 2,
                      [](TDatiAttrezzo& a) { return &a.DspVendemmiatriceDev.ChrDistDx; }, true);
        // The heights: the bins' heights and the empty measurements, each
        // with a button taking the meter's last distance.
        auto* altezze = pagine_->NuovaPagina();
        auto* ga = new QGridLayout(altezze);
        ga->addWidget(new QLabel(testo("StrTraysHeight"), altezze), 0, 0, 1, 2);
        // The invalid QColor leaves the height buttons without a frame. Frames are kept for the
        // bin pages, where their colours match the lines of the drawing.
        aggiungiLunghezza(ga, 1, 0, QStringLiteral("ImgMisH1Sx"), &TDspVendemmiatriceDev::MisH1Sx, false, QColor());
        aggiungiLunghezza(ga, 1, 1, QStringLiteral("ImgMisH1Dx"), &TDspVendemmiatriceDev::MisH1Dx, true, QColor());
        ga->addWidget(new QLabel(testo("StrEmptyMeasurement"), altezze), 2, 0, 1, 2);
        aggiungiLunghezza(ga, 3, 0, QStringLiteral("ImgMisH2Sx"), &TDspVendemmiatriceDev::MisH2Sx, false, QColor());
        aggiungiLunghezza(ga, 3, 1, QStringLiteral("ImgMisH2Dx"), &TDspVendemmiatriceDev::MisH2Dx, true, QColor());
        for (const bool destro : {false, true}) {
            auto* mis = new QPushButton(QString::fromUtf8("\u2193 ") + (destro ? "DX" : "SX"), altezze);
            mis->setObjectName(destro ? QStringLiteral("ImgMisuraDx") : QStringLiteral("ImgMisuraSx"));
            mis->setMinimumHeight(50);
            ga->addWidget(mis, 4, destro ? 1 : 0);
            connect(mis, &QPushButton::clicked, this, [this, destro] {
                if (!d_.MisSch)
                    return;
                const double v = d_.MisSch(destro);
                // The distance is fetched before the edit begins, then tried on a copy of the
                // record. The copy is stored only when RicalcoloCassoni accepts it, so a distance
                // that does not fit leaves all the bin's values as they were.
                modifica([&](TDatiAttrezzo& a) {
                    TDspVendemmiatriceDev r = a.DspVendemmiatriceDev;
                    (destro ? r.MisH2Dx : r.MisH2Sx) = v;
                    if (RicalcoloCassoni(r, destro))
                        a.DspVendemmiatriceDev = r;
                });
                aggiorna();
            });
        }
        // A refused length is said under the pages.
        rifiutato_ = new QLabel(this);
        rifiutato_->setObjectName(QStringLiteral("LbRifiutato"));
        rifiutato_->setStyleSheet(QStringLiteral("color: red"));
        if (auto* v = qobject_cast<QVBoxLayout*>(layout()))
            v->insertWidget(2, rifiutato_);
        paginaCassone(false);
        paginaCassone(true);
        // On opening the bins' heights follow from their sides.
        modifica([](TDatiAttrezzo& a) { RicalcoloCassoni(a.DspVendemmiatriceDev, std::nullopt); });
        break;
    }
    }
    // The stretch goes to a row past the last one used, which takes up the spare height and keeps
    // the rows together at the top.
    g->setRowStretch(g->rowCount(), 1);

    // modificato_ is still 0 during the fill, so a text change signalled while loading is not
    // written back and cannot ask for a restart.
    scelta_->Riempi(false);
    modificato_ = 1;
    aggiorna();
}

// Gives a copy, so writing to the result changes nothing in the tool; edits must go through
// modifica. With no current tool a default record comes back, and the controls show its values.
TDatiAttrezzo TFinDspSerialeDialog::letto() const
{
    const auto t = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    return t ? *t : TDatiAttrezzo{};
}

// The low byte is red: 0x000080FF gives red 255, green 128, blue 0. No value brings back the plain
// grey, which is how the constructor sets the window at first.
void TFinDspSerialeDialog::colore(std::optional<std::uint32_t> c)
{
    // 0x00BBGGRR, as the tool window's cue.
    const QColor q = c ? QColor(static_cast<int>(*c & 0xFF), static_cast<int>((*c >> 8) & 0xFF),
                                static_cast<int>((*c >> 16) & 0xFF))
                       : QColor(192, 192, 192);
    QPalette p = palette();
    p.setColor(QPalette::Window, q);
    setPalette(p);
    // Unlike update, repaint draws at once and does not wait for the event loop, so the colour is
    // visible even if the stop or start that follows holds this thread.
    repaint();
}

// aggiungiTesto installs this on each text field. The press is passed on after the keyboard is
// asked for, so the field still takes the focus and places its cursor.
bool TFinDspSerialeDialog::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && qobject_cast<QLineEdit*>(o) && d_.MostraTastiera)
        d_.MostraTastiera();
    return QDialog::eventFilter(o, e);
}

// The state returns to 1 before the restart, so a second call does nothing. Several addresses
// edited on a page cost one restart, and the call apri makes after the window closes is harmless
// when OK has already applied the change.
void TFinDspSerialeDialog::RiavviaSeCambiato()
{
    if (modificato_ != 2)
        return;
    modificato_ = 1;
    riavvia();
}

// campo finds the field in whatever tool it is given, so the same accessor reads from a copy when
// the row is filled and writes to the real tool later. Each keystroke is stored: typing "A1"
// writes "A" and then "A1". That is why an address only marks the restart as pending, where
// restarting here would do so once per character.
QLineEdit* TFinDspSerialeDialog::aggiungiTesto(QGridLayout* g, int riga, const QString& etichetta, const QString& nome,
                                               int lunghezza, std::function<std::string*(TDatiAttrezzo&)> campo,
                                               bool indirizzo)
{
    auto* lb = new QLabel(etichetta, g->parentWidget());
    // The label takes the field's name with its first two letters replaced: EdCmd gives LbCmd.
    // Names passed in must keep a two-letter prefix.
    lb->setObjectName(QStringLiteral("Lb") + nome.mid(2));
    auto* ed = new QLineEdit(g->parentWidget());
    ed->setObjectName(nome);
    ed->setMaxLength(lunghezza);
    ed->setMinimumHeight(44);
    ed->setMaximumWidth(160);
    ed->installEventFilter(this);
    TDatiAttrezzo t = letto();
    // Set before the signal is connected, so filling the field writes nothing. A stored text
    // longer than lunghezza is cut in the field only; the record keeps it whole until the user
    // edits.
    ed->setText(QString::fromStdString(*campo(t)));
    g->addWidget(lb, riga, 0);
    g->addWidget(ed, riga, 1);
    connect(ed, &QLineEdit::textChanged, this, [this, campo, indirizzo](const QString& v) {
        if (modificato_ == 0)
            return; // being filled
        const std::string s = v.toStdString();
        modifica([&](TDatiAttrezzo& a) { *campo(a) = s; });
        if (indirizzo)
            modificato_ = 2; // the meters read their address at the start
    });
    return ed;
}

// The button shows the value through etichetta and opens an editor when pressed. limiti is a
// function because a range may depend on other fields of the same record. zero is handed to the
// program's own editor and plays no part when d_.Valore is set.
QPushButton* TFinDspSerialeDialog::aggiungiIntero(
    QGridLayout* g, int riga, const QString& nome, std::function<QString(std::int32_t)> etichetta,
    std::function<std::int32_t*(TDatiAttrezzo&)> campo,
    std::function<std::pair<std::int32_t, std::int32_t>(const TDatiAttrezzo&)> limiti, bool zero, bool riavviaDopo)
{
    auto* b = new QPushButton(g->parentWidget());
    b->setObjectName(nome);
    b->setMinimumHeight(60);
    g->addWidget(b, riga, 0, 1, 3);
    mostra_.push_back([this, b, etichetta, campo] {
        TDatiAttrezzo t = letto();
        b->setText(etichetta(*campo(t)));
    });
    connect(b, &QPushButton::clicked, this, [this, campo, limiti, zero, riavviaDopo] {
        TDatiAttrezzo t = letto();
        const std::int32_t v = *campo(t);
        const auto [lo, hi] = limiti(t);
        // Starting from the old value makes a cancelled d_.Valore count as no change.
        std::int32_t nuovo = v;
        if (d_.Valore) {
            // std::clamp needs its low end not above its high one, hence the max: with lo 700 and
            // hi 600 the range becomes 700 to 700 and the answer 700. The cast drops decimals
            // before the clamp, so 12.9 becomes 12.
            if (const auto r = d_.Valore(v, lo, hi, 0, this))
                nuovo = std::clamp(static_cast<std::int32_t>(*r), lo, std::max(lo, hi));
        } else
            nuovo = F_AggiornaValoreIntero(v, lo, hi, 1, 10, 100, zero, false, false, this);
        // An unchanged value is neither written nor followed by a restart, so opening the editor
        // and confirming does not interrupt the device.
        if (nuovo != v) {
            modifica([&](TDatiAttrezzo& a) { *campo(a) = nuovo; });
            if (riavviaDopo)
                riavvia();
        }
        aggiorna();
    });
    return b;
}

// The pointer to member lets one function serve the twelve lengths of both bins. destro must name
// the same side as campo, since it picks the opposite width for the limits and the side that is
// recalculated.
QPushButton* TFinDspSerialeDialog::aggiungiLunghezza(QGridLayout* g, int riga, int colonna, const QString& nome,
                                                     double TDspVendemmiatriceDev::*campo, bool destro,
                                                     const QColor& cornice)
{
    auto* b = new QPushButton(g->parentWidget());
    b->setObjectName(nome);
    b->setMinimumHeight(50);
    if (cornice.isValid())
        b->setStyleSheet(QStringLiteral("border: 4px solid %1").arg(cornice.name()));
    g->addWidget(b, riga, colonna);
    mostra_.push_back([this, b, campo] {
        b->setText(QString::fromStdString(platform::formatFixed(letto().DspVendemmiatriceDev.*campo, 2)));
    });
    connect(b, &QPushButton::clicked, this, [this, campo, destro] {
        const TDspVendemmiatriceDev r = letto().DspVendemmiatriceDev;
        const double v = r.*campo;
        // The top width stays above the bottom one, the bottom below the top.
        double lo = 0.0;
        // With a top width of 1.80 and a bottom of 1.20, the top is edited between 1.20 and 10 and
        // the bottom between 0 and 1.80. The other lengths keep the full 0 to 10.
        double hi = 10.0;
        if (campo == &TDspVendemmiatriceDev::MisL1Sx || campo == &TDspVendemmiatriceDev::MisL1Dx)
            lo = destro ? r.MisL2Dx : r.MisL2Sx;
        if (campo == &TDspVendemmiatriceDev::MisL2Sx || campo == &TDspVendemmiatriceDev::MisL2Dx)
            hi = destro ? r.MisL1Dx : r.MisL1Sx;
        double nuovo = v;
        if (d_.Valore) {
            if (const auto x = d_.Valore(v, lo, hi, 2, this))
                nuovo = std::clamp(*x, lo, std::max(lo, hi));
        } else
            nuovo = F_AggiornaValoreDouble(v, lo, hi, 0.01, 0.1, 1.0, 2, false, false, false, this);
        if (nuovo != v) {
            bool accettato = false;
            // The lengths of a bin depend on each other, so the new one is tried on a copy and
            // stored together with what RicalcoloCassoni makes of it, or not at all. accettato is
            // set inside the function and read after it, so modifica has to run it before
            // returning.
            modifica([&](TDatiAttrezzo& a) {
                TDspVendemmiatriceDev n = a.DspVendemmiatriceDev;
                n.*campo = nuovo;
                accettato = RicalcoloCassoni(n, destro);
                if (accettato)
                    a.DspVendemmiatriceDev = n;
            });
            // An accepted value also clears the message of an earlier refusal.
            if (rifiutato_)
                rifiutato_->setText(accettato ? QString() : testo("StrBinSideTooShort"));
        }
        aggiorna();
    });
    return b;
}

// The drawing spans rows 1 to 4, beside the four length buttons placed in the same rows.
QWidget* TFinDspSerialeDialog::paginaCassone(bool destro)
{
    auto* p = pagine_->NuovaPagina();
    auto* g = new QGridLayout(p);
    auto* t = new QLabel(testo("StrTrayMeasure") + (destro ? " (DX)" : " (SX)"), p);
    t->setObjectName(destro ? QStringLiteral("LbTrayDx") : QStringLiteral("LbTraySx"));
    g->addWidget(t, 0, 0, 1, 2);
    auto* disegno = new DisegnoCassone(p);
    disegni_[destro ? 1 : 0] = disegno;
    g->addWidget(disegno, 1, 0, 4, 1);
    using D = TDspVendemmiatriceDev;
    // This table and cornici run in step with the rows: for the right bin, i = 1 gives MisL2Dx,
    // the green frame and the name ImgMisL2Dx. The colours repeat those of DisegnoCassone, so a
    // change of order or colour has to be made in both.
    const std::pair<double D::*, double D::*> l[] = {
        {&D::MisL1Sx, &D::MisL1Dx}, {&D::MisL2Sx, &D::MisL2Dx}, {&D::MisL3Sx, &D::MisL3Dx}, {&D::MisL4Sx, &D::MisL4Dx}};
    const QColor cornici[] = {QColor(0, 0, 255), QColor(0, 160, 0), QColor(255, 0, 0), QColor(255, 140, 0)};
    const QString lato = destro ? QStringLiteral("Dx") : QStringLiteral("Sx");
    for (int i = 0; i < 4; ++i)
        aggiungiLunghezza(g, 1 + i, 1, QStringLiteral("ImgMisL%1%2").arg(i + 1).arg(lato),
                          destro ? l[i].second : l[i].first, destro, cornici[i]);
    return p;
}

// Called after each button edit and page turn, as one changed value can alter several controls:
// recalculating a bin may move lengths other than the one edited.
void TFinDspSerialeDialog::aggiorna()
{
    porta_->Mostra(true, false);
    for (const auto& m : mostra_)
        m();
    const TDatiAttrezzo t = letto();
    const TDspVendemmiatriceDev& v = t.DspVendemmiatriceDev;
    // Testing the left drawing alone is enough because the constructor makes both bin pages
    // together; with only one of them the second call would go through a null pointer.
    if (disegni_[0] != nullptr) {
        disegni_[0]->Larghezze(v.MisL1Sx, v.MisL2Sx);
        disegni_[1]->Larghezze(v.MisL1Dx, v.MisL2Dx);
    }
    // The title shows the implement's name.
    pagine_->Mostra(QString::fromStdString(t.Attrezzatura));
}

// Returns only when the window has closed. The dialog is a local object, so it outlives exec and
// can still apply a pending address afterwards.
void apri(Tipo t, DipendenzeFinDsp d, QWidget* parent)
{
    if (!d.Attrezzo)
        return;
    TFinDspSerialeDialog f(t, std::move(d), parent);
    f.exec();
    // Closed another way than OK: the changed address still takes effect.
    f.RiavviaSeCambiato();
}

} // namespace fin_dsp_seriali

// This and the five functions below differ only in the kind. d is taken by value and moved down
// into the dialog, so its callbacks last as long as the window, while the tool it points to
// remains the caller's to keep alive.
void F_SetDspCaterpillar(DipendenzeFinDsp d, QWidget* parent)
{
    fin_dsp_seriali::apri(fin_dsp_seriali::Tipo::Caterpillar, std::move(d), parent);
}
void F_SetDspControlloPiombo(DipendenzeFinDsp d, QWidget* parent)
{
    fin_dsp_seriali::apri(fin_dsp_seriali::Tipo::ControlloPiombo, std::move(d), parent);
}
void F_SetDspControlloSemi(DipendenzeFinDsp d, QWidget* parent)
{
    fin_dsp_seriali::apri(fin_dsp_seriali::Tipo::ControlloSemi, std::move(d), parent);
}
void F_SetDspDistanziometro(DipendenzeFinDsp d, QWidget* parent)
{
    fin_dsp_seriali::apri(fin_dsp_seriali::Tipo::Distanziometro, std::move(d), parent);
}
void F_SetDspScannerMietitrebbia(DipendenzeFinDsp d, QWidget* parent)
{
    fin_dsp_seriali::apri(fin_dsp_seriali::Tipo::ScannerMietitrebbia, std::move(d), parent);
}
void F_SetDspVendemmiatrice(DipendenzeFinDsp d, QWidget* parent)
{
    fin_dsp_seriali::apri(fin_dsp_seriali::Tipo::Vendemmiatrice, std::move(d), parent);
}

// The keys are those testo asks for while a window is built, so a key renamed there must be
// renamed here as well. StrOK is not among them, as the constructor passes its own text beside
// that key.
void Trad_LoadDspSeriali(Traduzioni& t)
{
    t.Trad_AddVoice("StrPort", "Port");
    t.Trad_AddVoice("StrCommand", "Command");
    t.Trad_AddVoice("StrCalibration", "Calibration");
    t.Trad_AddVoice("StrAlarmsNumber", "Alarms number");
    t.Trad_AddVoice("StrStopsLeadTip", "Stops the lead when the tip goes down");
    t.Trad_AddVoice("StrUmiditySensor", "Umidity sensor");
    t.Trad_AddVoice("StrTraysHeight", "Trays height");
    t.Trad_AddVoice("StrEmptyMeasurement", "Empty measurement");
    t.Trad_AddVoice("StrTrayMeasure", "Tray measure");
    t.Trad_AddVoice("StrBinSideTooShort", "The side is too short for the two widths: value refused");
}

} // namespace velkor
