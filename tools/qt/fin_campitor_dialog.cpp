/*
 * Builds an eight-page modal settings window by hand and keeps it in step with the model in
 * modello_. Control runs in a loop: a click asks the operator through a callback in i_, hands the
 * answer to the model, then calls aggiorna(), which rewrites the widgets from the model's state,
 * so the widgets hold no settings of their own. The model's restart callbacks are wrapped so that
 * they run on a worker thread while a local event loop keeps the window painting. Construction
 * order matters: the page stack comes before the pages, the pages before the alignment frame that
 * covers them, and the model's Mostra() before the first aggiorna().
 */
#include "tools/qt/fin_campitor_dialog.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <thread>

#include "core/attrezzo.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_scegli_elemento.h"
#include "core/qt/finestre_piccole_qt.h"
#include "core/traduzioni.h"

namespace velkor {

namespace {

QString qtesto(const std::string& s) { return QString::fromStdString(s); }
QString tradQt(std::string_view codice) { return QString::fromStdString(Trad_Fai(codice)); }

// The low byte of the integer is red, the next green, the third blue, and name() writes them as
// #rrggbb. For example 0x00E1FF gives red 255, green 225, blue 0, so "#ffe100"; the top byte is
// ignored.
QString coloreCss(std::int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).name();
}

// Fixed notation with a dot as separator whatever the locale: 1.5 with three decimals gives
// "1.500".
QString numeroCampitor(double v, int decimali) { return QString::number(v, 'f', decimali); }

// The parent owns the button, so callers may drop the pointer. The minimum height is only a
// default; the arrows, the footer and the frame buttons override it with setFixedSize.
QPushButton* bottoneCampitor(QWidget* parent, const char* nome, const QString& testo)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumHeight(44);
    return b;
}

// The object name may be empty, as for the row letters. It matters where style sheets or findChild
// look a widget up by name.
QLabel* etichettaCampitor(QWidget* parent, const char* nome, const QString& testo = QString())
{
    auto* l = new QLabel(testo, parent);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// The box starts empty; aggiorna() writes its text, either through valori_ or directly for
// LbSections.
QLabel* valoreBox(QWidget* parent, const char* nome)
{
    QLabel* l = etichettaCampitor(parent, nome);
    l->setStyleSheet(QStringLiteral("background-color: %1; padding: 4px").arg(coloreCss(kColoreInfoBk)));
    l->setMinimumWidth(160);
    return l;
}

} // namespace

// conRiavviiInSfondo runs while the members are still being initialised, before occupato_ and the
// widget pointers exist. It may therefore capture this in the wrappers but must not read or write
// those members itself.
TFinCampitorDialog::TFinCampitorDialog(DipendenzeFinCampitor d, InterazioniCampitor i, QWidget* parent)
    : QDialog(parent), i_(std::move(i)), modello_(conRiavviiInSfondo(std::move(d)))
{
    setObjectName(QStringLiteral("FinCampitor"));
    setModal(true);
    setFixedSize(800, 600);
    // Only the four callbacks that return an answer get a default here, so handlers call them
    // without a test. The others may stay empty and are tested before each call.
    if (!i_.ScegliElemento)
        i_.ScegliElemento = [](const std::string& a, const std::vector<std::string>& r, QWidget* p) {
            return F_ScegliElemento(a, r, false, false, p);
        };
    if (!i_.ScegliPosizione)
        i_.ScegliPosizione = [](int a, const std::vector<std::string>& r, QWidget* p) {
            return F_ScegliPosizione(a, r, true, false, p);
        };
    if (!i_.Domanda)
        i_.Domanda = [](const std::string& t, int h, bool sx, QWidget* p) { return F_MostraScelta(t, 640, h, sx, false, p); };
    // The editor's limits, its three step sizes and its decimals all come from the EditorCampo of
    // the field, so a new field needs no change here.
    if (!i_.Valore)
        i_.Valore = [](double v, const EditorCampo& e, QWidget* p) {
            return F_AggiornaValoreDouble(v, e.Min, e.Max, e.Passi[0], e.Passi[1], e.Passi[2], e.Decimali, e.Zero,
                                          e.Segno, false, p);
        };

    LbPageNum = etichettaCampitor(this, "LbPageNum");
    LbPageTitle = etichettaCampitor(this, "LbPageTitle");
    // This enlarged copy of the title's font is also used further down for the text of the
    // alignment frame.
    QFont grande = LbPageTitle->font();
    grande.setPointSize(16);
    grande.setBold(true);
    LbPageTitle->setFont(grande);
    LbPageNum->setFont(grande);
    auto* sx = bottoneCampitor(this, "ImgPageSx", QStringLiteral("<"));
    auto* dx = bottoneCampitor(this, "ImgPageDx", QStringLiteral(">"));
    sx->setFixedSize(60, 120);
    dx->setFixedSize(60, 120);
    PGCampitor = new QStackedWidget(this);
    PGCampitor->setObjectName(QStringLiteral("PGCampitor"));
    ImgToolNumDel = bottoneCampitor(this, "ImgToolNumDel", QStringLiteral("−"));
    EdToolNum = bottoneCampitor(this, "EdToolNum", QString());
    ImgToolNumAdd = bottoneCampitor(this, "ImgToolNumAdd", QStringLiteral("+"));
    auto* ok = bottoneCampitor(this, "ImgOK", QStringLiteral("OK"));
    for (QPushButton* b : {ImgToolNumDel, ImgToolNumAdd, ok})
        b->setFixedSize(80, 80);
    EdToolNum->setMinimumWidth(160);

    auto* testa = new QHBoxLayout;
    testa->addWidget(LbPageNum);
    testa->addSpacing(20);
    testa->addWidget(LbPageTitle, 1);
    auto* centro = new QHBoxLayout;
    centro->addWidget(sx);
    centro->addWidget(PGCampitor, 1);
    centro->addWidget(dx);
    auto* piede = new QHBoxLayout;
    piede->addStretch(1);
    piede->addWidget(ImgToolNumDel);
    piede->addWidget(EdToolNum);
    piede->addWidget(ImgToolNumAdd);
    piede->addStretch(1);
    piede->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(testa);
    layout->addLayout(centro, 1);
    layout->addLayout(piede);

    // Needs PGCampitor to exist already, and must finish before aggiorna(), which dereferences the
    // widgets created there.
    costruisciPagine();

    // The alignment frame, over the pages.
    FrmCalibrazione = new QFrame(this);
    FrmCalibrazione->setObjectName(QStringLiteral("FrmCalibrazione"));
    // The frame is in no layout, so its place is set by hand, which works because the window size
    // is fixed. With 800 by 600 it measures 792 by 592, and the text label inside becomes 752 by
    // 452, leaving a strip below for the two buttons.
    FrmCalibrazione->setGeometry(4, 4, width() - 8, height() - 8);
    FrmCalibrazione->setStyleSheet(QStringLiteral("QFrame#FrmCalibrazione { background-color: silver; } QLabel { color: white; }"));
    LbTesto = etichettaCampitor(FrmCalibrazione, "LbTesto");
    LbTesto->setWordWrap(true);
    LbTesto->setAlignment(Qt::AlignCenter);
    LbTesto->setFont(grande);
    LbTesto->setGeometry(20, 20, FrmCalibrazione->width() - 40, FrmCalibrazione->height() - 140);
    FrmImgOK = bottoneCampitor(FrmCalibrazione, "FrmImgOK", QStringLiteral("OK"));
    FrmImgCancel = bottoneCampitor(FrmCalibrazione, "FrmImgCancel", QStringLiteral("X"));
    for (QPushButton* b : {FrmImgOK, FrmImgCancel})
        b->setFixedSize(TFinCampitor::kAltezzaImmagine, TFinCampitor::kAltezzaImmagine);
    FrmCalibrazione->hide();

    connect(sx, &QPushButton::clicked, this, [this] {
        modello_.GiraPagina(-1);
        aggiorna();
    });
    connect(dx, &QPushButton::clicked, this, [this] {
        modello_.GiraPagina(1);
        aggiorna();
    });
    // The chooser's result goes to the model unfiltered, including whatever it returns when the
    // operator changes nothing. Its index refers to the list from VociConfigurazioni, so both must
    // keep the same order.
    connect(EdToolNum, &QPushButton::clicked, this, [this] {
        const int scelta = i_.ScegliPosizione(modello_.IndiceCorrente(), modello_.VociConfigurazioni(), this);
        modello_.ConfigurazioneScelta(scelta);
        aggiorna();
    });
    // A negative answer returns before the model is touched, so nothing needs undoing.
    connect(ImgToolNumAdd, &QPushButton::clicked, this, [this] {
        if (!i_.Domanda(Trad_Fai("StrAddNewSetting"), 132, false, this))
            return;
        modello_.Aggiungi();
        aggiorna();
    });
    connect(ImgToolNumDel, &QPushButton::clicked, this, [this] {
        // An empty result means there is no deletion to ask about, and the short circuit then
        // keeps q from being dereferenced. Centrato is negated because Domanda expects a flag for
        // left alignment.
        const auto q = modello_.DomandaEliminazione();
        if (!q || !i_.Domanda(q->Testo, q->Altezza, !q->Centrato, this))
            return;
        modello_.Elimina();
        aggiorna();
    });
    // Conferma runs only on this path. Escape or closing the window ends the dialog through
    // reject() without calling it.
    connect(ok, &QPushButton::clicked, this, [this] {
        modello_.Conferma();
        accept();
    });
    // The frame is hidden before the model and the outside callback run, but aggiorna() has the
    // last word: if the model then says the frame is visible, perhaps with a new text, it is shown
    // again. An empty code means there is nothing to pass on.
    connect(FrmImgOK, &QPushButton::clicked, this, [this] {
        FrmCalibrazione->hide();
        const std::string c = modello_.CorniceOk();
        if (!c.empty() && i_.PulsanteAllineamento)
            i_.PulsanteAllineamento(c);
        aggiorna();
    });
    connect(FrmImgCancel, &QPushButton::clicked, this, [this] {
        FrmCalibrazione->hide();
        const std::string c = modello_.CorniceCancel();
        if (!c.empty() && i_.PulsanteAllineamento)
            i_.PulsanteAllineamento(c);
    });

    // Mostra goes first so that aggiorna() reads the state it leaves; with no current
    // configuration aggiorna() would return without filling anything.
    modello_.Mostra();
    aggiorna();
}

DipendenzeFinCampitor TFinCampitorDialog::conRiavviiInSfondo(DipendenzeFinCampitor d)
{
    // An empty callback is left empty, so a test for it in the model still gives the same result.
    // The original is copied into the wrapper because d is moved away. The inner lambda can
    // capture by reference since inSfondo does not return until the work is done.
    if (auto agg = d.AggAntennaGPS)
        d.AggAntennaGPS = [this, agg](int canale) { inSfondo([&] { agg(canale); }, true); };
    // The colour follows the first flag: a call with ferma set shows olive even if avvia is set
    // too, otherwise green.
    if (auto riavvia = d.RiavviaDispositivi)
        d.RiavviaDispositivi = [this, riavvia](bool ferma, bool avvia) {
            inSfondo([&] { riavvia(ferma, avvia); }, ferma);
        };
    return d;
}

// The restart runs on a worker; the window keeps painting, disabled, in
// the colour of the phase, until it ends.
void TFinCampitorDialog::inSfondo(const std::function<void()>& lavoro, bool ferma)
{
    // A wrapped call that arrives while another is in progress runs inline on its caller's thread.
    // It starts no second worker or nested wait, and leaves the saved style sheet of the outer
    // call alone.
    if (occupato_) {
        lavoro();
        return;
    }
    occupato_ = true;
    // Kept so the phase colour can be taken off again without losing a style sheet set earlier.
    const QString prima = styleSheet();
    setStyleSheet(QStringLiteral("QDialog#FinCampitor { background-color: %1; }")
                      .arg(ferma ? QStringLiteral("olive") : QStringLiteral("green")));
    setEnabled(false);
    // The flag and the loop are used by reference from the worker, so they must outlive it; the
    // join below guarantees that.
    std::atomic<bool> fatto{false};
    QEventLoop attesa;
    // The work runs outside the window thread, so it must not touch widgets. It must not let an
    // exception escape either, since that would terminate the process.
    std::thread t([&] {
        lavoro();
        fatto.store(true);
        // Queued, because a direct quit() sent before exec() has started would be lost. A queued
        // one waits in the window thread's event queue and ends the loop as soon as it runs.
        QMetaObject::invokeMethod(&attesa, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // If the worker has already finished, the wait is skipped. If it finishes between this test
    // and exec(), the queued quit still ends the loop. User input is held back, but painting,
    // timers and queued calls go on.
    if (!fatto.load())
        attesa.exec(QEventLoop::ExcludeUserInputEvents);
    // Must precede the end of this scope: destroying a joinable thread terminates the process, and
    // the worker may still be inside the invokeMethod call on attesa. After it, whatever the work
    // wrote is visible to this thread.
    t.join();
    setEnabled(true);
    setStyleSheet(prima);
    occupato_ = false;
}

// Builds one row of letter, value box and edit button, plus a GPS button when calcola is set, and
// registers the box in valori_ so that aggiorna() fills it. The widgets are returned so that a
// caller can hide the whole row; most pages need no such handle and ignore them.
std::vector<QWidget*> TFinCampitorDialog::rigaValore(QWidget* pagina, int riga, const char* lettera, CampoCampitor c, const char* nome,
                                    bool calcola)
{
    // The cast is unchecked, so the page must come from the nuova lambda, which gives it a grid
    // layout.
    auto* g = static_cast<QGridLayout*>(pagina->layout());
    auto* num = etichettaCampitor(pagina, "", QString::fromLatin1(lettera));
    num->setStyleSheet(QStringLiteral("color: green; font-weight: bold"));
    QLabel* v = valoreBox(pagina, nome);
    // Skips the two-letter prefix of the label's name: "LbAntSteerDist" gives
    // "ImgSetAntSteerDist". A name passed here must therefore have at least two characters.
    const std::string set = std::string("ImgSet") + (nome + 2);
    auto* b = bottoneCampitor(pagina, set.c_str(), QStringLiteral("…"));
    g->addWidget(num, riga, 0);
    g->addWidget(v, riga, 1);
    g->addWidget(b, riga, 2);
    valori_.emplace_back(c, v);
    std::vector<QWidget*> widgetRiga{num, v, b};
    // Captures the field by value because the handler runs long after this method has returned.
    // The editor starts from the model's value, not from the displayed text, which is rounded and
    // for one field has its sign changed.
    connect(b, &QPushButton::clicked, this, [this, c] {
        const double v = i_.Valore(modello_.Valore(c), EditorDi(c), this);
        modello_.ImpostaValore(c, v);
        aggiorna();
    });
    if (calcola) {
        const std::string calc = std::string("ImgCalc") + (nome + 2);
        auto* k = bottoneCampitor(pagina, calc.c_str(), QStringLiteral("GPS"));
        g->addWidget(k, riga, 3);
        // The GPSAlignAdjAzim field does not calculate at once: it puts a question in the
        // alignment frame with one code for each button, and aggiorna() brings the frame up. The
        // other fields with this button go straight to CalcolaDaLetture.
        connect(k, &QPushButton::clicked, this, [this, c] {
            if (c == CampoCampitor::GPSAlignAdjAzim)
                modello_.MostraCornice(Trad_Fai("StrAdjustGPSHeading?"), "HEADING_INIZIA", "ANNULLA");
            else
                modello_.CalcolaDaLetture(c);
            aggiorna();
        });
        widgetRiga.push_back(k);
    }
    return widgetRiga;
}

// Pages are appended to the stack in the order of the nuova() calls, and aggiorna() casts
// PaginaCampitor straight to the stack index. Adding or moving a page here means keeping the enum
// in the same order, or the title and the page shown would disagree.
void TFinCampitorDialog::costruisciPagine()
{
    auto nuova = [this] {
        auto* p = new QWidget;
        auto* g = new QGridLayout(p);
        // The value column takes the spare width. Row 20 lies below every row in use and takes the
        // spare height, which pushes the rows to the top; a page with more rows would need a
        // higher number.
        g->setColumnStretch(1, 1);
        g->setRowStretch(20, 1);
        PGCampitor->addWidget(p);
        return p;
    };
    // Adds one device box with its settings button. Boxes count from 1 and are fixed places on the
    // page, stored at box - 1; the device slot behind a box is asked of the model at each use, so
    // it may change while the widgets stay.
    auto slot = [this](QWidget* p, int riga, bool trattore, int box) {
        const std::string nome = std::string(trattore ? "EdDeviceTractor_" : "EdDeviceTool_") + std::to_string(box);
        auto* b = bottoneCampitor(p, nome.c_str(), QString());
        const std::string set = std::string(trattore ? "ImgSetDeviceTractor_" : "ImgSetDeviceTool_") + std::to_string(box);
        auto* s = bottoneCampitor(p, set.c_str(), QStringLiteral("…"));
        static_cast<QGridLayout*>(p->layout())->addWidget(b, riga, 1);
        static_cast<QGridLayout*>(p->layout())->addWidget(s, riga, 2);
        (trattore ? EdDeviceTractor : EdDeviceTool)[box - 1] = b;
        connect(b, &QPushButton::clicked, this, [this, trattore, box] { sceltaDispositivo(trattore, box); });
        connect(s, &QPushButton::clicked, this, [this, trattore, box] {
            // One box can lead to several settings windows, opened one after the other from a list
            // fetched once before the loop. The refresh comes after the last of them.
            for (FinestraDispositivo f : modello_.FinestreDelBox(trattore, box))
                if (i_.ApriFinestra)
                    i_.ApriFinestra(f, this);
            aggiorna();
        });
    };

    // 1. Tractor.
    QWidget* p1 = nuova();
    EdToolName = bottoneCampitor(p1, "EdToolName", QString());
    auto* selName = bottoneCampitor(p1, "ImgSelToolName", QStringLiteral("…"));
    static_cast<QGridLayout*>(p1->layout())->addWidget(etichettaCampitor(p1, "", QStringLiteral("A")), 0, 0);
    static_cast<QGridLayout*>(p1->layout())->addWidget(EdToolName, 0, 1);
    static_cast<QGridLayout*>(p1->layout())->addWidget(selName, 0, 2);
    rigaValore(p1, 1, "B", CampoCampitor::GPSDistAsseSterzo, "LbAntSteerDist");
    slot(p1, 2, true, 1);
    slot(p1, 3, true, 2);
    // Without a current configuration the chooser starts with an empty selection instead of
    // dereferencing t.
    connect(EdToolName, &QPushButton::clicked, this, [this] {
        const auto t = modello_.Corrente();
        const std::string v = i_.ScegliElemento(t ? t->Macchina : "", modello_.NomiMacchine(), this);
        modello_.MacchinaScelta(v);
        aggiorna();
    });
    // The reload follows at once, so ModificaLista must return only when the editing is over. It
    // also takes place when no list editor was supplied.
    connect(selName, &QPushButton::clicked, this, [this] {
        if (i_.ModificaLista)
            i_.ModificaLista("TL_NAME", this);
        modello_.CaricaTutto();
        aggiorna();
    });

    // 2. Implement.
    QWidget* p2 = nuova();
    auto* g2 = static_cast<QGridLayout*>(p2->layout());
    EdToolType = bottoneCampitor(p2, "EdToolType", QString());
    auto* selType = bottoneCampitor(p2, "ImgSelToolType", QStringLiteral("…"));
    g2->addWidget(etichettaCampitor(p2, "", QStringLiteral("A")), 0, 0);
    g2->addWidget(EdToolType, 0, 1);
    g2->addWidget(selType, 0, 2);
    // Kept because aggiorna() shows or hides this row as a whole.
    rigaDistanzaLavoro_ = rigaValore(p2, 1, "B", CampoCampitor::GPSDistPtLavoro, "LbAntDistPtWork");
    LbSections = valoreBox(p2, "LbSections");
    auto* setSez = bottoneCampitor(p2, "ImgSetSections", QStringLiteral("…"));
    auto* letteraC = etichettaCampitor(p2, "", QStringLiteral("C"));
    // This row has its own editor instead of a numeric field, so it is put together by hand and
    // stays out of valori_. The three widgets are collected to be hidden together.
    rigaSezioni_ = {letteraC, LbSections, setSez};
    g2->addWidget(letteraC, 2, 0);
    g2->addWidget(LbSections, 2, 1);
    g2->addWidget(setSez, 2, 2);
    slot(p2, 3, false, 1);
    slot(p2, 4, false, 2);
    auto* su = bottoneCampitor(p2, "ImgUpDeviceTool", QStringLiteral("▲"));
    auto* giu = bottoneCampitor(p2, "ImgDnDeviceTool", QStringLiteral("▼"));
    g2->addWidget(su, 3, 3);
    g2->addWidget(giu, 4, 3);
    // The boxes themselves do not move: aggiorna() asks SlotDelBox again for each one, and text,
    // placeholder number and colour follow the answer.
    connect(su, &QPushButton::clicked, this, [this] {
        modello_.Scorri(false, -1);
        aggiorna();
    });
    connect(giu, &QPushButton::clicked, this, [this] {
        modello_.Scorri(false, 1);
        aggiorna();
    });
    connect(EdToolType, &QPushButton::clicked, this, [this] {
        const auto t = modello_.Corrente();
        const std::string v = i_.ScegliElemento(t ? t->Attrezzatura : "", modello_.TipiAttrezzo(), this);
        modello_.AttrezzaturaScelta(v);
        aggiorna();
    });
    connect(selType, &QPushButton::clicked, this, [this] {
        if (i_.ModificaLista)
            i_.ModificaLista("TL_TYPE", this);
        modello_.CaricaTutto();
        aggiorna();
    });
    // The section editor returns no value here; the row is simply read again from the current
    // configuration.
    connect(setSez, &QPushButton::clicked, this, [this] {
        if (i_.CreaSezioni)
            i_.CreaSezioni(this);
        aggiorna();
    });

    // 3. Receivers.
    QWidget* p3 = nuova();
    auto* g3 = static_cast<QGridLayout*>(p3->layout());
    CbGPSModel = new QComboBox(p3);
    CbGPSModel->setObjectName(QStringLiteral("CbGPSModel"));
    g3->addWidget(etichettaCampitor(p3, "", QStringLiteral("A")), 0, 0);
    g3->addWidget(CbGPSModel, 0, 1, 1, 2);
    // The array counts ports from 0 and the model from 1, hence r + 1 in each call. The combos are
    // "CbGPSPort1" to "CbGPSPort3", in grid rows 1 to 3.
    for (int r = 0; r < 3; ++r) {
        CbGPSPort[r] = new QComboBox(p3);
        CbGPSPort[r]->setObjectName(QStringLiteral("CbGPSPort%1").arg(r + 1));
        g3->addWidget(CbGPSPort[r], 1 + r, 1, 1, 2);
        connect(CbGPSPort[r], &QComboBox::activated, this, [this, r](int riga) {
            modello_.PortaCambiata(r + 1, riga);
            aggiorna();
        });
    }
    g3->addWidget(etichettaCampitor(p3, "", QStringLiteral("B")), 1, 0);
    // aggiorna() finds this label by its object name and uses the result without a test, so the
    // name must stay the same in both places.
    g3->addWidget(etichettaCampitor(p3, "LbIcoGPSFrequency"), 4, 0);
    CbGPSFrequency = new QComboBox(p3);
    CbGPSFrequency->setObjectName(QStringLiteral("CbGPSFrequency"));
    // Filled once, since the table is constant. The row number is what the model receives and
    // returns, so the items must stay in table order.
    for (std::int32_t f : TFinCampitor::kFrequenze)
        CbGPSFrequency->addItem(QString::number(f));
    g3->addWidget(CbGPSFrequency, 4, 1, 1, 2);
    LbGPSPosizione = etichettaCampitor(p3, "ImgIcoGPSPosTractor");
    auto* pos = bottoneCampitor(p3, "ImgIcoGPSPosTool", QStringLiteral("⇄"));
    g3->addWidget(LbGPSPosizione, 5, 1);
    g3->addWidget(pos, 5, 2);
    // The activated signal comes only from a choice by the operator, not from setCurrentIndex, so
    // the refill in aggiorna() cannot call this handler again.
    connect(CbGPSModel, &QComboBox::activated, this, [this](int riga) {
        modello_.ModelloCambiato(riga);
        aggiorna();
    });
    connect(CbGPSFrequency, &QComboBox::activated, this, [this](int riga) {
        modello_.FrequenzaCambiata(riga);
        aggiorna();
    });
    connect(pos, &QPushButton::clicked, this, [this] {
        modello_.PosizioneGPSClick();
        aggiorna();
    });

    // 4. Master/Slave.
    QWidget* p4 = nuova();
    auto* quarto = bottoneCampitor(p4, "LbDescrAntAlignAdjAzim", QStringLiteral("M ↻"));
    rigaValore(p4, 0, "A", CampoCampitor::GPSAlignAdjAzim, "LbAntAlignAdjAzim", true);
    static_cast<QGridLayout*>(p4->layout())->addWidget(quarto, 0, 4);
    rigaValore(p4, 1, "B", CampoCampitor::GPSAlignAdjSlope, "LbAntAlignAdjSlope", true);
    ImgActAntApplyCorr = bottoneCampitor(p4, "ImgActAntApplyCorr", QString());
    // A checkable button flips by itself when clicked, before the handler runs. aggiorna() then
    // sets the checked state from the configuration, so the model decides what is shown.
    ImgActAntApplyCorr->setCheckable(true);
    static_cast<QGridLayout*>(p4->layout())->addWidget(ImgActAntApplyCorr, 2, 1, 1, 2);
    // The flag selects the set of values: false on this page, true for the same two actions on the
    // GPS3 page.
    connect(quarto, &QPushButton::clicked, this, [this] {
        modello_.QuartoDiGiroAzim(false);
        aggiorna();
    });
    connect(ImgActAntApplyCorr, &QPushButton::clicked, this, [this] {
        modello_.InvertiCorrezione(false);
        aggiorna();
    });

    // 5. Main antenna.
    QWidget* p5 = nuova();
    rigaValore(p5, 0, "A", CampoCampitor::GPSAltezzaAnt, "LbAntennaHeight");
    rigaValore(p5, 1, "D1", CampoCampitor::GPSDistLaterale, "LbAntSideOffset1", true);
    rigaValore(p5, 2, "D2", CampoCampitor::GPSDistAvanti, "LbAntSideOffset2");

    // 6. Second antenna.
    QWidget* p6 = nuova();
    rigaValore(p6, 0, "A", CampoCampitor::GPS2AltezzaAnt, "LbAntenna2Height");
    rigaValore(p6, 1, "D1", CampoCampitor::GPS2DistLaterale, "LbAnt2SideOffset1");
    rigaValore(p6, 2, "D2", CampoCampitor::GPS2DistAvanti, "LbAnt2SideOffset2");
    rigaValore(p6, 3, "C", CampoCampitor::GPS2DislOffset, "LbAnt2DislOffset", true);

    // 7. Excavator.
    QWidget* p7 = nuova();
    // The letters are captions only, so D1 and D2 can appear twice on this page; the enum value
    // ties each row to its field.
    rigaValore(p7, 0, "H1", CampoCampitor::AltezzaPunta, "LbEscavatoreAltezzaPunta");
    rigaValore(p7, 1, "H2", CampoCampitor::LunghezzaPunta, "LbEscavatoreLunghezzaPunta");
    rigaValore(p7, 2, "D1", CampoCampitor::DistPunta1, "LbEscavatoreDistPunta1");
    rigaValore(p7, 3, "D2", CampoCampitor::DistPunta2, "LbEscavatoreDistPunta2");
    rigaValore(p7, 4, "D1", CampoCampitor::DistPianta1, "LbEscavatoreDistPianta1");
    rigaValore(p7, 5, "D2", CampoCampitor::DistPianta2, "LbEscavatoreDistPianta2");

    // 8. Master 1/Master 3.
    QWidget* p8 = nuova();
    auto* quarto3 = bottoneCampitor(p8, "LbDescrAnt3AlignAdjAzim", QStringLiteral("M ↻"));
    rigaValore(p8, 0, "A", CampoCampitor::GPS3AlignAdjAzim, "LbAnt3AlignAdjAzim", true);
    static_cast<QGridLayout*>(p8->layout())->addWidget(quarto3, 0, 4);
    rigaValore(p8, 1, "B", CampoCampitor::GPS3AlignAdjSlope, "LbAnt3AlignAdjSlope", true);
    ImgActAnt3ApplyCorr = bottoneCampitor(p8, "ImgActAnt3ApplyCorr", QString());
    ImgActAnt3ApplyCorr->setCheckable(true);
    static_cast<QGridLayout*>(p8->layout())->addWidget(ImgActAnt3ApplyCorr, 2, 1, 1, 2);
    // Same handlers as on the Master/Slave page, with the flag set to true for the GPS3 values.
    connect(quarto3, &QPushButton::clicked, this, [this] {
        modello_.QuartoDiGiroAzim(true);
        aggiorna();
    });
    connect(ImgActAnt3ApplyCorr, &QPushButton::clicked, this, [this] {
        modello_.InvertiCorrezione(true);
        aggiorna();
    });
}

void TFinCampitorDialog::sceltaDispositivo(bool trattore, int box)
{
    const int slot = modello_.SlotDelBox(trattore, box);
    const auto t = modello_.Corrente();
    // A negative slot means the box has no device place behind it. The test also protects the
    // array accesses that follow.
    if (slot < 0 || !t)
        return;
    const std::string attuale = trattore ? t->DevMacchina[slot] : t->DevAttrezzatura[slot];
    const std::vector<std::string> voci = modello_.VociSlot(trattore, box);
    // Whatever follows a '$' is cut from the result: "ABC$255" becomes "ABC". With no '$', find
    // returns npos and substr keeps the whole name.
    const std::string scelta = i_.ScegliElemento(attuale, voci, this);
    // The chooser gives back the name without its colour.
    modello_.DispositivoScelto(trattore, box, scelta.substr(0, scelta.find('$')));
    aggiorna();
}

// Touches widgets directly, so it must be called on the window thread, unlike
// FinestraCalibrazione.
void TFinCampitorDialog::AggiornamentoDispositivi()
{
    modello_.AggiornamentoDispositivi();
    aggiorna();
}

void TFinCampitorDialog::FinestraCalibrazione(const std::string& testo, const std::string& ok, const std::string& cancel)
{
    // The texts are copied into the queued call because the caller's strings may be gone when it
    // runs, and the guarded pointer covers a window destroyed in between. The window must still
    // exist at the moment of the call itself. Queued calls are also delivered during the wait in
    // inSfondo, so the frame can appear while a restart is running.
    QPointer<TFinCampitorDialog> io(this);
    QMetaObject::invokeMethod(
        this,
        [io, testo, ok, cancel] {
            if (!io)
                return;
            io->modello_.MostraCornice(testo, ok, cancel);
            io->aggiorna();
        },
        Qt::QueuedConnection);
}

// Copies the model's state to the widgets, never the other way, so it can be called again at any
// time. Every handler that changes what is displayed relies on it.
void TFinCampitorDialog::aggiorna()
{
    const auto t = modello_.Corrente();
    // With no current configuration the widgets, the alignment frame included, stay as they were.
    if (!t)
        return;
    const PaginaCampitor attiva = modello_.PaginaAttiva();
    PGCampitor->setCurrentIndex(static_cast<int>(attiva));
    LbPageNum->setText(qtesto(modello_.TestoNumeroPagina()));
    LbPageTitle->setText(qtesto(modello_.TitoloPagina(attiva)));
    EdToolNum->setText(qtesto(modello_.TestoContatore()));
    EdToolNum->setEnabled(modello_.ContatoreAbilitato());

    // Pages 1 and 2.
    auto nome = [](QPushButton* b, const std::string& v, const QString& segnaposto) {
        b->setText(v.empty() ? segnaposto : qtesto(v));
        QFont f = b->font();
        f.setItalic(v.empty());
        b->setFont(f);
        b->setStyleSheet(v.empty() ? QStringLiteral("color: gray") : QString());
    };
    nome(EdToolName, t->Macchina, tradQt("StrSelect") + " " + tradQt("StrTractor"));
    nome(EdToolType, t->Attrezzatura, tradQt("StrSelect") + " " + tradQt("StrTool"));
    LbSections->setText(qtesto(TestoSezioni(t->LargMax, t->Sections)));
    for (int box = 1; box <= 2; ++box) {
        for (bool trattore : {true, false}) {
            QPushButton* b = (trattore ? EdDeviceTractor : EdDeviceTool)[box - 1];
            // A negative slot is treated as an empty device and is never used as an index.
            const int slot = modello_.SlotDelBox(trattore, box);
            const std::string dev = slot < 0 ? "" : (trattore ? t->DevMacchina[slot] : t->DevAttrezzatura[slot]);
            // Slots count from 0 but are shown from 1: slot 2 reads as number 3.
            const QString segnaposto = tradQt("StrDevice") + " " + tradQt(trattore ? "StrTractor" : "StrTool") + " " +
                                       QString::number(slot + 1);
            b->setText(dev.empty() ? segnaposto : qtesto(NomeDispositivoVisibile(dev)));
            // The colour is asked with the stored device string, not with the shortened name shown
            // on the button.
            const std::int32_t c = modello_.ColoreSlot(trattore, dev);
            b->setStyleSheet(QStringLiteral("background-color: %1; %2")
                                 .arg(coloreCss(c), dev.empty() ? QStringLiteral("color: gray; font-style: italic")
                                                                : QString()));
        }
    }
    for (QWidget* w : rigaDistanzaLavoro_)
        w->setVisible(modello_.RigaDistanzaLavoroVisibile());
    for (QWidget* w : rigaSezioni_)
        w->setVisible(modello_.RigaSezioniVisibile());

    // Page 3.
    {
        // Clearing and refilling would emit index changes for intermediate states; the blocker
        // silences them until the end of this block.
        const QSignalBlocker b0(CbGPSModel);
        CbGPSModel->clear();
        // The number shown starts at 1, while the row given to ModelloCambiato starts at 0: the
        // entry "1) ..." is row 0.
        for (std::size_t i = 0; i < modello_.Modelli().size(); ++i)
            CbGPSModel->addItem(QStringLiteral("%1) %2").arg(i + 1).arg(qtesto(modello_.Modelli()[i])));
        CbGPSModel->setCurrentIndex(modello_.ModelloScelto());
        for (int r = 0; r < 3; ++r) {
            const QSignalBlocker b(CbGPSPort[r]);
            CbGPSPort[r]->clear();
            for (const std::string& v : modello_.Porte(r + 1))
                CbGPSPort[r]->addItem(qtesto(v));
            // An index of -1 leaves the combo with nothing selected. The row later passed to
            // PortaCambiata refers to the list just loaded.
            CbGPSPort[r]->setCurrentIndex(modello_.PortaScelta(r + 1));
        }
        CbGPSPort[1]->setVisible(modello_.Porta2Visibile());
        CbGPSPort[2]->setVisible(modello_.Porta3Visibile());
        const QSignalBlocker bf(CbGPSFrequency);
        CbGPSFrequency->setCurrentIndex(modello_.FrequenzaScelta());
        findChild<QLabel*>(QStringLiteral("LbIcoGPSFrequency"))->setText(tradQt("StrFrequency"));
        // The two conditions are joined before the choice: either a forced implement position or
        // the position in the last state is enough to show the implement.
        LbGPSPosizione->setText(t->GPSForceTool || modello_.UltimoStato().PosizioneAttrezzo ? tradQt("StrTool")
                                                                                            : tradQt("StrTractor"));
    }

    // Pages 4 to 8.
    for (const auto& [c, l] : valori_) {
        const EditorCampo e = EditorDi(c);
        double v = modello_.Valore(c);
        // Only the display changes sign: a stored 1.5 reads "-1.5°", while the row's editor opens
        // with 1.5.
        if (c == CampoCampitor::GPSAlignAdjSlope)
            v = -v; // the correction as applied
        // Angles are shown with one decimal whatever the editor's precision; lengths use the
        // editor's decimals, so 1.5 with two decimals reads "1.50 m".
        l->setText(numeroCampitor(v, e.Gradi ? 1 : e.Decimali) + (e.Gradi ? QStringLiteral("°") : QStringLiteral(" m")));
    }
    // setChecked does not emit clicked, so this cannot trigger InvertiCorrezione again.
    ImgActAntApplyCorr->setChecked(t->GPSApplyCorr);
    ImgActAntApplyCorr->setText(tradQt("StrApplyLongitudinalCorrection"));
    ImgActAnt3ApplyCorr->setChecked(t->GPS3ApplyCorr);
    ImgActAnt3ApplyCorr->setText(tradQt("StrApplyCrossCorrection"));

    // The alignment frame.
    if (modello_.CorniceVisibile()) {
        LbTesto->setText(qtesto(modello_.TestoCornice()));
        // The button codes decide which of the two buttons appear and where they stand across the
        // frame's width. The height is fixed here: both sit 8 pixels above the frame's lower edge.
        const DisposizioneCornice d = DisponiCornice(FrmCalibrazione->width(), TFinCampitor::kAltezzaImmagine,
                                                     modello_.CodiceOk(), modello_.CodiceCancel());
        const int top = FrmCalibrazione->height() - TFinCampitor::kAltezzaImmagine - 8;
        FrmImgOK->setVisible(d.OkVisibile);
        FrmImgCancel->setVisible(d.CancelVisibile);
        FrmImgOK->move(d.OkLeft, top);
        FrmImgCancel->move(d.CancelLeft, top);
        FrmCalibrazione->show();
        // Keeps the frame above the pages and the footer, which are its siblings in the same
        // window.
        FrmCalibrazione->raise();
    } else {
        FrmCalibrazione->hide();
    }
}

int F_SetCampitor(DipendenzeFinCampitor d, InterazioniCampitor i, const std::function<void(TFinCampitorDialog*)>& apri,
                  QWidget* parent)
{
    // The window lives on the stack, so the pointer given to apri is valid only until this
    // function returns.
    TFinCampitorDialog w(std::move(d), std::move(i), parent);
    // Called before exec(), so a frame requested from here on is queued and appears once the event
    // loop runs.
    if (apri)
        apri(&w);
    const int r = w.exec();
    // Tells the outside to drop the pointer while the window still exists. The result returned is
    // QDialog::Accepted after OK and Rejected otherwise.
    if (apri)
        apri(nullptr);
    return r;
}

} // namespace velkor
