/*
 * Runs the dosing settings window and the flow-meter calibration dialog on top of models that hold
 * the values. In the dosing window a click asks the operator for a value, hands it to the model
 * and ends in aggiorna(), which redraws the controls from the model, so the widgets keep no state
 * of their own. The calibration dialog runs modally inside the dosing window, which holds a
 * pointer to it in taratura_ while it is open. Calls from the controller link are queued to the
 * window thread and reach the dialog through that pointer.
 */
#include "tools/qt/fin_gest_dosaggio_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/attrezzo.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_scegli_elemento.h"
#include "core/traduzioni.h"
#include "tools/qt/pagine_dispositivo.h"

namespace velkor {

namespace {

QString qDosaggio(const std::string& s) { return QString::fromStdString(s); }
QString tradDosaggio(std::string_view codice) { return QString::fromStdString(Trad_Fai(codice)); }

QPushButton* tastoDosaggio(QWidget* parent, const QString& nome, const QString& testo = QString())
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setMinimumHeight(44);
    return b;
}

QLabel* etichettaDosaggio(QWidget* parent, const QString& nome, const QString& testo = QString())
{
    auto* l = new QLabel(testo, parent);
    l->setObjectName(nome);
    return l;
}

// Turns a 0x00BBGGRR value into the "#rrggbb" text a style sheet takes. The low byte is red:
// 0x00FF8000 has red 00, green 80 and blue FF, and gives "#0080ff".
QString coloreDosaggio(std::uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF))
        .name();
}

constexpr int kLarghezzaFrecciaDosaggio = 48;

} // namespace

// ---- the value editor and chooser of both windows

InterazioniDosaggio ConInterazioniPredefinite(InterazioniDosaggio i)
{
    // Members the caller has set are kept. MostraTastiera has no default here and stays empty when
    // it comes in empty.
    if (!i.Valore)
        i.Valore = [](double v, const EditorDosaggio& e, QWidget* p) -> double {
            // Integer fields go through the integer editor. The start value is rounded, not
            // truncated, so a stored 2.9999999 opens as 3 and not as 2; the limits and steps are
            // plainly cast and should be whole numbers.
            if (e.Intero)
                return F_AggiornaValoreIntero(static_cast<std::int32_t>(std::nearbyint(v)),
                                              static_cast<std::int32_t>(e.Min), static_cast<std::int32_t>(e.Max),
                                              static_cast<std::int32_t>(e.Passi[0]),
                                              static_cast<std::int32_t>(e.Passi[1]),
                                              static_cast<std::int32_t>(e.Passi[2]), e.Zero, false, false, p);
            return F_AggiornaValoreDouble(v, e.Min, e.Max, e.Passi[0], e.Passi[1], e.Passi[2], e.Decimali, e.Zero,
                                          false, false, p);
        };
    if (!i.ScegliElemento)
        i.ScegliElemento = [](const std::string& a, const std::vector<std::string>& r, QWidget* p) {
            return F_ScegliElemento(a, r, false, false, p);
        };
    return i;
}

// ---- the calibration dialog

TFinCalibrazioneFlussometroDialog::TFinCalibrazioneFlussometroDialog(const DipendenzeFinDosaggio& d,
                                                                     InterazioniDosaggio i, QWidget* parent)
    : QDialog(parent), modello_(d), i_(ConInterazioniPredefinite(std::move(i)))
{
    setObjectName(QStringLiteral("FinCalibrazioneFlussometro"));
    setModal(true);
    setWindowTitle(qDosaggio(modello_.Titolo()));
    auto* titolo = etichettaDosaggio(this, QStringLiteral("LbTitolo"), qDosaggio(modello_.Titolo()));
    LbTaratura = etichettaDosaggio(this, QStringLiteral("LbTaratura"), qDosaggio(modello_.Testo()));
    QFont grande = LbTaratura->font();
    grande.setPointSize(18);
    grande.setBold(true);
    LbTaratura->setFont(grande);
    titolo->setFont(grande);
    LbTaratura->setAlignment(Qt::AlignCenter);
    LbTaratura->setMinimumWidth(360);
    EdVolume = tastoDosaggio(this, QStringLiteral("EdVolume"), qDosaggio(modello_.Volume()));
    auto* ok = tastoDosaggio(this, QStringLiteral("ImgOK"), tradDosaggio("StrOK"));
    auto* annulla = tastoDosaggio(this, QStringLiteral("ImgCancel"), tradDosaggio("StrCancel"));
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(annulla);
    tasti->addStretch(1);
    tasti->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titolo);
    layout->addWidget(LbTaratura);
    layout->addWidget(EdVolume);
    layout->addLayout(tasti);

    connect(EdVolume, &QPushButton::clicked, this, [this] {
        const double attuale = modello_.Litri();
        const double v = i_.Valore(attuale, modello_.EditorVolume(), this);
        if (v == attuale)
            return; // cancelled, or the same volume: the counting goes on
        // The model takes the volume first and the button then shows the model's own text for it,
        // so the formatting stays in one place.
        modello_.VolumeScelto(v);
        EdVolume->setText(qDosaggio(modello_.Volume()));
    });
    // The model is confirmed before accept() ends the modal loop, so the result is in place when
    // F_CalibrazioneFlussometro returns. That function ignores the value of exec().
    connect(ok, &QPushButton::clicked, this, [this] {
        modello_.Conferma();
        accept();
    });
    connect(annulla, &QPushButton::clicked, this, &TFinCalibrazioneFlussometroDialog::reject);
}

// The text passes through the model and the label shows what modello_.Testo() returns, so label
// and model cannot drift apart.
void TFinCalibrazioneFlussometroDialog::TestoTaratura(const std::string& testo)
{
    modello_.TestoTaratura(testo);
    LbTaratura->setText(qDosaggio(modello_.Testo()));
}

// Qt also calls this virtual method for the Escape key and for closing the window, so overriding
// it makes those routes cancel the calibration in the model, just as the cancel button does.
void TFinCalibrazioneFlussometroDialog::reject()
{
    modello_.Annulla();
    QDialog::reject();
}

void F_CalibrazioneFlussometro(const DipendenzeFinDosaggio& d, const InterazioniDosaggio& i,
                               const std::function<void(TFinCalibrazioneFlussometroDialog*)>& aperta,
                               QWidget* parent)
{
    // The state is set before the dialog is built and shown, so the calibration is already
    // requested when the operator first sees the window.
    if (d.ImpostaTaratura)
        d.ImpostaTaratura(1);
    TFinCalibrazioneFlussometroDialog w(d, i, parent);
    if (aperta)
        aperta(&w);
    w.exec();
    // The caller must drop its pointer here, while w still exists. Without this call taratura_
    // would point to a destroyed dialog after the return, and the next queued text would use it.
    if (aperta)
        aperta(nullptr);
}

// ---- the dosing window

TFinGestDosaggioDialog::TFinGestDosaggioDialog(DipendenzeFinDosaggio d, InterazioniDosaggio i, QWidget* parent)
    : QDialog(parent), d_([&] {
          // The restart's colour cue is this window's.
          d.Colore = [this](std::optional<std::uint32_t> c) {
              // The QDialog selector keeps the colour on the window background and off the buttons
              // and labels; an empty optional removes the style again. repaint() draws at once
              // instead of waiting for the event loop.
              setStyleSheet(c ? QStringLiteral("QDialog { background-color: %1 }").arg(coloreDosaggio(*c)) : QString());
              repaint();
          };
          // d_ is declared before modello_ in the class and so is initialised first: the model is
          // built from dependencies that already carry this colour callback. Swapping the two
          // members would hand the model an unbuilt d_.
          return d;
      }()),
      i_(ConInterazioniPredefinite(std::move(i))), modello_(d_)
{
    setObjectName(QStringLiteral("FinGestDosaggio"));
    setModal(true);
    setFixedSize(800, 480);

    pagine_ = std::make_unique<PagineDispositivo>(this, QStringLiteral("PGDosaggio"), tradDosaggio("StrOK"),
                                                  modello_.Pagine(), [this] { aggiorna(); });
    PGDosaggio = pagine_->Pagine;

    // Page 1: dosing.
    auto* p1 = pagine_->NuovaPagina();
    auto* g1 = new QGridLayout(p1);
    LbPorta = etichettaDosaggio(p1, QStringLiteral("LbPorta"));
    // The chooser returns a plain string, so the optional made here is always filled; this window
    // has no separate signal for a cancelled choice. The widgets are made by porta_, and CbPorta,
    // CbIndir and ImgBaudRate just point to them for the layout.
    porta_ = std::make_unique<VistaPortaIndirizzo>(
        p1, modello_.Porte(),
        NomiPortaIndirizzo{QStringLiteral("CbPorta"), QStringLiteral("CbIndir"), QStringLiteral("ImgBaudRate")},
        [this](const std::string& attuale, const std::vector<std::string>& voci, QWidget* parent) {
            return std::optional<std::string>(i_.ScegliElemento(attuale, voci, parent));
        },
        [this] { aggiorna(); });
    CbPorta = porta_->Porta;
    CbIndir = porta_->Indirizzo;
    ImgBaudRate = porta_->BaudRate;
    EdImpLitro = tastoDosaggio(p1, QStringLiteral("EdImpLitro"));
    auto* calibra = tastoDosaggio(p1, QStringLiteral("ImgCalibrazione"), tradDosaggio("StrCalibration"));
    EdNozzleNumber = tastoDosaggio(p1, QStringLiteral("EdNozzleNumber"));
    EdNozzleSpacing = tastoDosaggio(p1, QStringLiteral("EdNozzleSpacing"));
    EdIdealSpraying = tastoDosaggio(p1, QStringLiteral("EdIdealSpraying"));
    // The port and address lists share one place; one shows.
    auto* porta = new QHBoxLayout;
    porta->addWidget(CbPorta, 1);
    porta->addWidget(CbIndir, 1);
    g1->addWidget(LbPorta, 0, 0);
    g1->addLayout(porta, 0, 1);
    g1->addWidget(ImgBaudRate, 0, 2);
    const std::pair<const char*, QPushButton*> righe[] = {
        {"StrFlowmeter", EdImpLitro},
        {"StrNozzleNumber", EdNozzleNumber},
        {"StrNozzleSpacing", EdNozzleSpacing},
        {"StrIdealSprayingVolume", EdIdealSpraying},
    };
    // Row 0 holds the port, so the values start at row 1. The flow meter is the first entry of
    // righe, which is why the calibration button goes to row 1, column 2, beside its value.
    int r = 1;
    for (const auto& [codice, tasto] : righe) {
        auto* l = etichettaDosaggio(p1, QStringLiteral("Lb_%1").arg(QString::fromLatin1(codice)));
        // The label is made without text and stored with its translation code. aggiorna() looks
        // the codes up again at each refresh, so a new caption must be added to this list or it
        // stays blank.
        didascalie_.emplace_back(l, QString::fromLatin1(codice));
        g1->addWidget(l, r, 0);
        g1->addWidget(tasto, r, 1);
        ++r;
    }
    g1->addWidget(calibra, 1, 2);

    // Page 2: section lines.
    auto* p2 = pagine_->NuovaPagina();
    auto* v2 = new QVBoxLayout(p2);
    auto* lineeRiga = new QHBoxLayout;
    auto* lbControl = etichettaDosaggio(p2, QStringLiteral("LbLineControl"));
    didascalie_.emplace_back(lbControl, QStringLiteral("StrLineControl"));
    lineeRiga->addWidget(lbControl);
    LbLineaG = tastoDosaggio(p2, QStringLiteral("LbLineaG"));
    LbLineaP = tastoDosaggio(p2, QStringLiteral("LbLineaP"));
    LbLineaP1 = tastoDosaggio(p2, QStringLiteral("LbLineaP1"));
    LbLineaP2 = tastoDosaggio(p2, QStringLiteral("LbLineaP2"));
    for (QPushButton* b : {LbLineaG, LbLineaP, LbLineaP1, LbLineaP2})
        lineeRiga->addWidget(b);
    v2->addLayout(lineeRiga);
    auto* lbSezioni = etichettaDosaggio(p2, QStringLiteral("LbLineSections"));
    didascalie_.emplace_back(lbSezioni, QStringLiteral("StrLineSections"));
    v2->addWidget(lbSezioni);
    // costruisciStriscia() adds its row to the page's existing layout, so v2 has to be set on p2
    // before this call.
    costruisciStriscia(p2);
    v2->addStretch(1);

    // Page 3: the automatic switches.
    auto* p3 = pagine_->NuovaPagina();
    auto* g3 = new QGridLayout(p3);
    const char* nomiAuto[] = {"StrGeneral", "StrSections", "StrProportional"};
    for (int k = 0; k < 3; ++k) {
        auto* l = etichettaDosaggio(p3, QStringLiteral("LbAuto_%1").arg(k + 1));
        didascalie_.emplace_back(l, QString::fromLatin1(nomiAuto[k]));
        ImgAuto[k] = tastoDosaggio(p3, QStringLiteral("ImgAuto_%1").arg(k + 1));
        ImgAuto[k]->setFixedSize(120, 60);
        g3->addWidget(l, k, 0);
        g3->addWidget(ImgAuto[k], k, 1);
        // k is captured by value, so each button keeps its own index; the same 0 to 2 index is
        // used by Auto(k) in aggiorna().
        connect(ImgAuto[k], &QPushButton::clicked, this, [this, k] {
            modello_.InvertiAuto(k);
            aggiorna();
        });
    }
    connect(calibra, &QPushButton::clicked, this, [this] {
        // The callback keeps taratura_ set while the calibration is open and null afterwards. The
        // call blocks until the dialog closes, and the refresh after it shows the flow-meter value
        // then in the model.
        F_CalibrazioneFlussometro(d_, i_, [this](TFinCalibrazioneFlussometroDialog* w) { taratura_ = w; }, this);
        aggiorna();
    });
    connect(EdImpLitro, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::ImpLitro); });
    connect(EdNozzleNumber, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::NumeroUgelli); });
    connect(EdNozzleSpacing, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::DistanzaUgelli); });
    connect(EdIdealSpraying, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::VolumeIdeale); });
    connect(LbLineaG, &QPushButton::clicked, this, [this] { editaLinea(LineaDosaggio::Generale, 0); });
    connect(LbLineaP, &QPushButton::clicked, this, [this] { editaLinea(LineaDosaggio::P, 0); });
    connect(LbLineaP1, &QPushButton::clicked, this, [this] { editaLinea(LineaDosaggio::P1, 0); });
    connect(LbLineaP2, &QPushButton::clicked, this, [this] { editaLinea(LineaDosaggio::P2, 0); });

    // The model is prepared before its sections are counted. The columns are created once, for the
    // count found here; later refreshes move, fill and hide them but do not add new ones.
    modello_.Mostra();
    // The strip's columns, one per section.
    for (int n = 1; n <= modello_.Striscia().Sezioni(); ++n) {
        auto* su = tastoDosaggio(striscia_, QStringLiteral("LbSezN_%1").arg(n), QString::number(n));
        auto* giu = etichettaDosaggio(striscia_, QStringLiteral("LbSezOut_%1").arg(n));
        giu->setAlignment(Qt::AlignCenter);
        giu->setStyleSheet(QStringLiteral("background-color: white; color: black"));
        colonne_.emplace_back(su, giu);
        // Sections are numbered from 1 while colonne_ starts at 0, so section n is entry n - 1.
        // The columns have no layout: they stay unplaced until aggiorna() sets their geometry.
        connect(su, &QPushButton::clicked, this, [this, n] { editaLinea(LineaDosaggio::Sezione, n); });
    }
    aggiorna();
}

void TFinGestDosaggioDialog::costruisciStriscia(QWidget* pagina)
{
    auto* riga = new QHBoxLayout;
    ImgStrisciaSx = tastoDosaggio(pagina, QStringLiteral("ImgStrisciaSx"), QStringLiteral("<"));
    ImgStrisciaDx = tastoDosaggio(pagina, QStringLiteral("ImgStrisciaDx"), QStringLiteral(">"));
    for (QPushButton* b : {ImgStrisciaSx, ImgStrisciaDx})
        b->setFixedSize(kLarghezzaFrecciaDosaggio, 2 * 60);
    // A plain child widget serves as the window onto the strip: Qt clips children to their parent,
    // so columns moved beyond its edges do not draw over the arrows. Its height of 120 takes the
    // two 60-pixel halves of a column.
    striscia_ = new QWidget(pagina);
    striscia_->setObjectName(QStringLiteral("PnStriscia"));
    // The room TFinGestDosaggio was made with: eight columns.
    striscia_->setFixedSize(8 * StrisciaSezioni::kPassoColonne + StrisciaSezioni::kSpazioColonne, 2 * 60);
    riga->addWidget(ImgStrisciaSx);
    riga->addWidget(striscia_);
    riga->addWidget(ImgStrisciaDx);
    riga->addStretch(1);
    // The cast is unchecked and relies on the page having a QVBoxLayout, as page 2 does.
    static_cast<QVBoxLayout*>(pagina->layout())->addLayout(riga);
    // The arrows only change the strip's position in the model; the columns move when aggiorna()
    // reads their new left edges.
    connect(ImgStrisciaSx, &QPushButton::clicked, this, [this] {
        modello_.Striscia().Sinistra();
        aggiorna();
    });
    connect(ImgStrisciaDx, &QPushButton::clicked, this, [this] {
        modello_.Striscia().Destra();
        aggiorna();
    });
}

// Edits one of the four page 1 values. The value is read before the editor opens and compared
// exactly with the answer, so an unchanged one is not written to the model. With no current
// implement nothing opens.
void TFinGestDosaggioDialog::editaValore(CampoDosaggio c)
{
    const auto t = modello_.Corrente();
    if (!t)
        return;
    const TGestioneSezioniDev& dev = t->GestioneSezioniDev;
    const double prima = ValoreDi(c, dev);
    const double v = i_.Valore(prima, EditorDi(c, dev), this);
    if (v != prima)
        modello_.Imposta(c, v);
    aggiorna();
}

void TFinGestDosaggioDialog::editaLinea(LineaDosaggio l, int n)
{
    const std::int32_t prima = modello_.Linea(l, n);
    const EditorDosaggio e{0, 99, {1, 0, 0}, 0, true, false};
    const double v = i_.Valore(prima, e, this);
    modello_.ImpostaLinea(l, n, static_cast<std::int32_t>(std::nearbyint(v)));
    aggiorna();
}

// Redraws the controls from the model, so handlers that change the model end by calling it. With
// no current implement it returns early and leaves the old contents on screen.
void TFinGestDosaggioDialog::aggiorna()
{
    const auto t = modello_.Corrente();
    if (!t)
        return;
    const TGestioneSezioniDev& dev = t->GestioneSezioniDev;
    setWindowTitle(qDosaggio(modello_.Titolo()));
    pagine_->Mostra(qDosaggio(modello_.Titolo()));
    for (auto& [l, codice] : didascalie_)
        l->setText(tradDosaggio(codice.toStdString()));

    LbPorta->setText(qDosaggio(modello_.EtichettaPorta()));
    porta_->Mostra(modello_.PortaVisibile(), modello_.IndirizzoVisibile());
    EdImpLitro->setText(qDosaggio(TestoDi(CampoDosaggio::ImpLitro, dev)));
    EdNozzleNumber->setText(qDosaggio(TestoDi(CampoDosaggio::NumeroUgelli, dev)));
    EdNozzleSpacing->setText(qDosaggio(TestoDi(CampoDosaggio::DistanzaUgelli, dev)));
    EdIdealSpraying->setText(qDosaggio(TestoDi(CampoDosaggio::VolumeIdeale, dev)));

    // The section-line page.
    LbLineaG->setText(QStringLiteral("G: %1").arg(modello_.Linea(LineaDosaggio::Generale)));
    LbLineaP->setText(QStringLiteral("P: %1").arg(modello_.Linea(LineaDosaggio::P)));
    LbLineaP1->setText(QStringLiteral("P1: %1").arg(modello_.Linea(LineaDosaggio::P1)));
    LbLineaP2->setText(QStringLiteral("P2: %1").arg(modello_.Linea(LineaDosaggio::P2)));
    // P, P1 and P2 can be hidden by the model; G has no such test and stays visible on its page.
    LbLineaP->setVisible(modello_.LineaVisibile(LineaDosaggio::P));
    LbLineaP1->setVisible(modello_.LineaVisibile(LineaDosaggio::P1));
    LbLineaP2->setVisible(modello_.LineaVisibile(LineaDosaggio::P2));
    const StrisciaSezioni& s = modello_.Striscia();
    ImgStrisciaSx->setVisible(s.FrecceVisibili());
    ImgStrisciaDx->setVisible(s.FrecceVisibili());
    for (int n = 1; n <= static_cast<int>(colonne_.size()); ++n) {
        auto [su, giu] = colonne_[static_cast<std::size_t>(n - 1)];
        // The left edge depends on the strip's position, so geometry is set anew at each refresh.
        // The button takes the upper half, from 0 to 60, and the line number the lower, from 60 to
        // 120. For n = 3 the pair is colonne_[2].
        const int x = s.Left(n);
        su->setGeometry(x, 0, StrisciaSezioni::kLarghezzaColonna, 60);
        giu->setGeometry(x, 60, StrisciaSezioni::kLarghezzaColonna, 60);
        giu->setText(QString::number(modello_.Linea(LineaDosaggio::Sezione, n)));
        su->setVisible(s.ColonnaVisibile(n));
        giu->setVisible(s.ColonnaVisibile(n));
    }

    for (int k = 0; k < 3; ++k) {
        const bool on = modello_.Auto(k);
        ImgAuto[k]->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
        ImgAuto[k]->setStyleSheet(on ? QStringLiteral("background-color: lime") : QStringLiteral("background-color: gray"));
    }
}

// The text is captured by value because the lambda runs later, when the caller's string may be
// gone. taratura_ is tested inside the lambda, on the window thread, since the dialog can close
// between the call and its delivery. The modal loop of the calibration dialog still delivers
// queued calls, so the text arrives while it is open.
void TFinGestDosaggioDialog::TestoTaratura(const std::string& testo)
{
    QMetaObject::invokeMethod(
        this,
        [this, testo] {
            if (taratura_)
                taratura_->TestoTaratura(testo);
        },
        Qt::QueuedConnection);
}

// This refreshes the dosing window behind the calibration dialog; it does not close that dialog.
// The refresh is queued because widgets may be touched only from the window thread.
void TFinGestDosaggioDialog::TerminaTaratura()
{
    QMetaObject::invokeMethod(
        this,
        [this] { aggiorna(); },
        Qt::QueuedConnection);
}

int F_SetGestDosaggio(DipendenzeFinDosaggio d, InterazioniDosaggio i, const std::function<void(FinestraTaratura*)>& apri,
                      QWidget* parent)
{
    TFinGestDosaggioDialog w(std::move(d), std::move(i), parent);
    if (apri)
        apri(&w);
    const int r = w.exec();
    // The link is told to forget the window before w is destroyed at the end of this function. The
    // pointer given through apri is valid just between the two calls.
    if (apri)
        apri(nullptr);
    return r;
}

} // namespace velkor
