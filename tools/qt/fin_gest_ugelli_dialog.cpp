/*
 * Builds a five-page settings window for a nozzle controller and a separate editor for the
 * pressure and flow points of a nozzle type. In both, widgets send user input to a model object
 * and are redrawn from it: the window through aggiorna(), the editor through sposta() when its
 * panels scroll. Password and change code checks run one by one on a worker thread, which posts
 * the outcome back, so widgets are touched on the window thread alone. The two free functions at
 * the ends of the sections create each window on the stack and run it modally.
 */
#include "tools/qt/fin_gest_ugelli_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

#include "core/attrezzo.h"
#include "core/traduzioni.h"
#include "tools/qt/pagine_dispositivo.h"

namespace velkor {

namespace {

QString qUgelli(const std::string& s) { return QString::fromStdString(s); }
// The translation is looked up at the time of the call, so text set this way once, such as a
// button caption in the constructor, stays as it was, while aggiorna() looks the page captions up
// again at each refresh.
QString tradUgelli(std::string_view codice) { return QString::fromStdString(Trad_Fai(codice)); }

// The parent widget owns the button, so nothing here deletes it. The object name lets style sheets
// and findChild reach it. The height is only a minimum and callers may raise it, as page 2 does
// with 80.
QPushButton* tastoUgelli(QWidget* parent, const QString& nome, const QString& testo = QString())
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setMinimumHeight(44);
    return b;
}

QLabel* etichettaUgelli(QWidget* parent, const QString& nome, const QString& testo = QString())
{
    auto* l = new QLabel(testo, parent);
    l->setObjectName(nome);
    return l;
}

// 0x00BBGGRR as a style sheet colour.
QString coloreUgello(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).name(); }

// These two backgrounds tell the operator which lock page fields accept typing. resetBlocco() and
// cambioConsentito() set them together with the read-only flag, and the two must stay in step.
const QString kSfondoInput = QStringLiteral("background-color: white");
const QString kSfondoGrigio = QStringLiteral("background-color: lightgray");

} // namespace

// The checks of the lock page, one at a time in the order typed, off the
// window thread.
class ControlloSegretiUgelli {
public:
    using Lavoro = std::function<void()>;

    ControlloSegretiUgelli() : worker_([this](std::stop_token st) { esegui(st); }) {}
    // Stopping does not discard work: the wait in esegui() returns its predicate once a stop is
    // requested, so jobs still queued are run before the loop ends. The join therefore lasts as
    // long as the running job plus those behind it.
    ~ControlloSegretiUgelli()
    {
        worker_.request_stop();
        worker_.join();
    }

    // Called from the window thread. The lock covers only the push and is released before the
    // notify, so the woken worker does not at once block on a mutex still held here.
    void Metti(Lavoro l)
    {
        {
            std::lock_guard lock(m_);
            coda_.push_back(std::move(l));
        }
        cv_.notify_one();
    }

private:
    // Runs on the worker thread for the life of the object. Jobs are taken from the front, so they
    // finish in the order they were put in. A job must not let an exception out, as that would end
    // the program.
    void esegui(std::stop_token st)
    {
        for (;;) {
            Lavoro l;
            {
                std::unique_lock lock(m_);
                // The wait gives false only when a stop has been requested and the queue is empty.
                // Passing the stop token is what lets request_stop() wake a worker that sleeps on
                // an empty queue.
                if (!cv_.wait(lock, st, [this] { return !coda_.empty(); }))
                    return;
                l = std::move(coda_.front());
                coda_.pop_front();
            }
            // Run after the lock is gone: a slow job would otherwise hold up Metti(), and with it
            // the window thread on the next keystroke.
            l();
        }
    }

    // Guards coda_, which both threads touch.
    std::mutex m_;
    std::condition_variable_any cv_;
    std::deque<Lavoro> coda_;
    std::jthread worker_; // last: started once the rest is there
};

// The initialiser list relies on the member order in the class: d_ gets its Colore callback before
// modello_ is built from it, ugelli_ is resolved from null to the shared table before the model
// receives it, and controllo_ starts its thread last. The body builds the pages, connects them,
// and only then loads the model's state into them.
TFinGestUgelliDialog::TFinGestUgelliDialog(DipendenzeFinDosaggio d, InterazioniDosaggio i,
                                           std::filesystem::path dirDrv, TTabellaUgelli* ugelli,
                                           BackoffGate* gatePwd, BackoffGate* gateCodice, QWidget* parent)
    : QDialog(parent), d_([&] {
          // The colour has red in the low byte: 0x000000FF gives "#ff0000". An empty optional
          // removes the style sheet and so brings back the default background. The QDialog
          // selector keeps the rule off the child widgets.
          d.Colore = [this](std::optional<std::uint32_t> c) {
              setStyleSheet(c ? QStringLiteral("QDialog { background-color: %1 }")
                                    .arg(QColor(static_cast<int>(*c & 0xFF), static_cast<int>((*c >> 8) & 0xFF),
                                                static_cast<int>((*c >> 16) & 0xFF))
                                             .name())
                              : QString());
              // Paints at once instead of waiting for the event loop, so the colour shows even if
              // the caller keeps the window thread busy afterwards.
              repaint();
          };
          return d;
      }()),
      i_(ConInterazioniPredefinite(std::move(i))), dirDrv_(std::move(dirDrv)),
      ugelli_(ugelli ? ugelli : &ListaUgelli()), modello_(d_, ugelli_, gatePwd, gateCodice),
      controllo_(std::make_unique<ControlloSegretiUgelli>())
{
    setObjectName(QStringLiteral("FinGestUgelli"));
    setModal(true);
    setFixedSize(800, 480);

    // The frame shares the model's page state and calls aggiorna() through this callback, which is
    // how the title, the fields and the test page flag follow it.
    pagine_ = std::make_unique<PagineDispositivo>(this, QStringLiteral("PGUgelli"), tradUgelli("StrOK"),
                                                  modello_.Pagine(), [this] { aggiorna(); });
    PGUgelli = pagine_->Pagine;

    // Creates a caption without text and records it with its translation code. aggiorna() walks
    // didascalie_ to fill in the words, so a caption made without this helper would have to be
    // translated separately.
    auto didascalia = [this](QWidget* p, const char* codice) {
        auto* l = etichettaUgelli(p, QStringLiteral("Lb_%1").arg(QString::fromLatin1(codice)));
        didascalie_.emplace_back(l, QString::fromLatin1(codice));
        return l;
    };

    // Page 1: port and volumes.
    auto* p1 = pagine_->NuovaPagina();
    auto* g1 = new QGridLayout(p1);
    porta_ = std::make_unique<VistaPortaIndirizzo>(
        p1, modello_.Porte(), NomiPortaIndirizzo{QStringLiteral("CbPorta"), QString(), QStringLiteral("ImgBaudRate")},
        [this](const std::string& attuale, const std::vector<std::string>& voci, QWidget* parent) {
            // The chooser returns a plain string, so the optional handed back here is filled in
            // every case, whatever the operator did.
            return std::optional<std::string>(i_.ScegliElemento(attuale, voci, parent));
        },
        [this] { aggiorna(); });
    CbPorta = porta_->Porta;
    ImgBaudRate = porta_->BaudRate;
    // The value "fields" are buttons: pressing one opens an editor through editaValore(), and
    // aggiorna() writes the formatted value back as the button text. Nothing is typed into them
    // directly.
    EdIdealSpraying = tastoUgelli(p1, QStringLiteral("EdIdealSpraying"));
    EdLivelloAcqua = tastoUgelli(p1, QStringLiteral("EdLivelloAcqua"));
    g1->addWidget(didascalia(p1, "StrPort"), 0, 0);
    g1->addWidget(CbPorta, 0, 1);
    g1->addWidget(ImgBaudRate, 0, 2);
    g1->addWidget(didascalia(p1, "StrIdealSprayingVolume"), 1, 0);
    g1->addWidget(EdIdealSpraying, 1, 1);
    g1->addWidget(didascalia(p1, "StrTotalVolume"), 2, 0);
    g1->addWidget(EdLivelloAcqua, 2, 1);

    // Page 2: nozzle type and tips.
    auto* p2 = pagine_->NuovaPagina();
    auto* g2 = new QGridLayout(p2);
    EdTipoUgello = tastoUgelli(p2, QStringLiteral("EdTipoUgello"));
    ImgSetTipoUgello = tastoUgelli(p2, QStringLiteral("ImgSetTipoUgello"), QStringLiteral("…"));
    g2->addWidget(EdTipoUgello, 0, 0, 1, 3);
    g2->addWidget(ImgSetTipoUgello, 0, 3);
    // Positions are numbered 1 to 4 towards the model and in object names, but 0 to 3 in the
    // arrays and grid columns. The reference b writes the new button straight into the member
    // array.
    for (int k = 1; k <= 4; ++k) {
        QPushButton*& b = LbDescrUgello[static_cast<std::size_t>(k - 1)];
        b = tastoUgelli(p2, QStringLiteral("LbDescrUgello_%1").arg(k));
        b->setMinimumHeight(80);
        g2->addWidget(b, 1, k - 1);
        connect(b, &QPushButton::clicked, this, [this, k] {
            const std::vector<std::string> voci = modello_.VociDescrizione();
            // With nothing to choose from, the chooser is not opened and the model is left alone.
            if (voci.empty())
                return;
            const std::string scelta = i_.ScegliElemento(modello_.DescrizioneInScelta(k), voci, this);
            modello_.DescrizioneScelta(k, scelta);
            aggiorna();
        });
    }

    // Page 3: the test of one body.
    auto* p3 = pagine_->NuovaPagina();
    auto* g3 = new QGridLayout(p3);
    EdTestUgello = tastoUgelli(p3, QStringLiteral("EdTestUgello"));
    g3->addWidget(EdTestUgello, 0, 0, 1, 4);
    for (int k = 1; k <= 4; ++k) {
        const auto j = static_cast<std::size_t>(k - 1);
        LbTestNumero[j] = etichettaUgelli(p3, QStringLiteral("LbTestNumero_%1").arg(k), QString::number(k));
        LbTestStato[j] = etichettaUgelli(p3, QStringLiteral("LbTestStato_%1").arg(k));
        ImgTestStato[j] = tastoUgelli(p3, QStringLiteral("ImgTestStato_%1").arg(k), QStringLiteral("I/O"));
        for (QLabel* l : {LbTestNumero[j], LbTestStato[j]})
            l->setAlignment(Qt::AlignCenter);
        g3->addWidget(LbTestNumero[j], 1, k - 1);
        g3->addWidget(LbTestStato[j], 2, k - 1);
        g3->addWidget(ImgTestStato[j], 3, k - 1);
        // k is captured by value because the loop variable is gone by the time the button is
        // pressed. The toggle goes to the model first, and aggiorna() then shows the state the
        // model reports.
        connect(ImgTestStato[j], &QPushButton::clicked, this, [this, k] {
            modello_.InvertiTest(k);
            aggiorna();
        });
    }

    // Page 4: the lock.
    auto* p4 = pagine_->NuovaPagina();
    auto* g4 = new QGridLayout(p4);
    LbPassword = didascalia(p4, "StrPassword");
    LbChangeCode = didascalia(p4, "StrChangeCode");
    LbNewPassword = didascalia(p4, "StrNewPassword");
    EdPassword = new QLineEdit(p4);
    EdChangeCode = new QLineEdit(p4);
    EdNewPassword = new QLineEdit(p4);
    EdPassword->setObjectName(QStringLiteral("EdPassword"));
    EdChangeCode->setObjectName(QStringLiteral("EdChangeCode"));
    EdNewPassword->setObjectName(QStringLiteral("EdNewPassword"));
    for (QLineEdit* e : {EdPassword, EdChangeCode, EdNewPassword}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumHeight(44);
        // The filter is how eventFilter() sees presses on these fields and can bring up the
        // on-screen keyboard.
        e->installEventFilter(this);
    }
    ImgConfirm = tastoUgelli(p4, QStringLiteral("ImgConfirm"), tradUgelli("StrOK"));
    g4->addWidget(LbPassword, 0, 0);
    g4->addWidget(EdPassword, 0, 1);
    g4->addWidget(LbChangeCode, 1, 0);
    g4->addWidget(EdChangeCode, 1, 1);
    g4->addWidget(LbNewPassword, 2, 0);
    g4->addWidget(EdNewPassword, 2, 1);
    g4->addWidget(ImgConfirm, 2, 2);

    // Page 5: the machine.
    auto* p5 = pagine_->NuovaPagina();
    auto* g5 = new QGridLayout(p5);
    EdImpLitro = tastoUgelli(p5, QStringLiteral("EdImpLitro"));
    auto* calibra = tastoUgelli(p5, QStringLiteral("ImgCalibrazione"), tradUgelli("StrCalibration"));
    EdNozzleNumber = tastoUgelli(p5, QStringLiteral("EdNozzleNumber"));
    EdNozzleSpacing = tastoUgelli(p5, QStringLiteral("EdNozzleSpacing"));
    CbTipoNodo = new QComboBox(p5);
    CbTipoNodo->setObjectName(QStringLiteral("CbTipoNodo"));
    // The row number is the stored node type: the activated handler passes the row to the model,
    // and aggiorna() selects the row from dev.TipoNodo. The order of TipiNodo() must therefore
    // match the stored numbers.
    for (const std::string& t : TFinGestUgelli::TipiNodo())
        CbTipoNodo->addItem(qUgelli(t));
    g5->addWidget(didascalia(p5, "StrFlowmeter"), 0, 0);
    g5->addWidget(EdImpLitro, 0, 1);
    g5->addWidget(calibra, 0, 2);
    g5->addWidget(didascalia(p5, "StrNozzleNumber"), 1, 0);
    g5->addWidget(EdNozzleNumber, 1, 1);
    g5->addWidget(didascalia(p5, "StrNozzleSpacing"), 2, 0);
    g5->addWidget(EdNozzleSpacing, 2, 1);
    g5->addWidget(didascalia(p5, "StrNodeType"), 3, 0);
    g5->addWidget(CbTipoNodo, 3, 1);
    connect(EdIdealSpraying, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::VolumeIdeale); });
    connect(EdLivelloAcqua, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::LivelloAcqua); });
    connect(EdTestUgello, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::TestUgello); });
    connect(EdImpLitro, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::ImpLitro); });
    connect(EdNozzleNumber, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::NumeroUgelli); });
    connect(EdNozzleSpacing, &QPushButton::clicked, this, [this] { editaValore(CampoDosaggio::DistanzaUgelli); });
    // activated fires for a choice made by the operator and not for setCurrentIndex(), so a
    // refresh does not come back here as a new choice.
    connect(CbTipoNodo, &QComboBox::activated, this, [this](int riga) {
        modello_.TipoNodoScelto(riga);
        aggiorna();
    });
    connect(EdTipoUgello, &QPushButton::clicked, this, [this] {
        const auto t = modello_.Corrente();
        const std::vector<std::string> nomi = modello_.NomiTipi();
        if (!t || nomi.empty())
            return;
        modello_.TipoScelto(i_.ScegliElemento(t->GestioneSezioniDev.TipoUgello, nomi, this));
        aggiorna();
    });
    connect(ImgSetTipoUgello, &QPushButton::clicked, this, [this] {
        const int tipo = modello_.PosizioneTipo();
        // A negative position means there is no table entry to edit. Otherwise the call blocks
        // until the editor closes, so the refresh below already sees any saved descriptions.
        if (tipo >= 0)
            F_SettaggiUgelli(*ugelli_, tipo, dirDrv_, this);
        aggiorna();
    });
    connect(calibra, &QPushButton::clicked, this, [this] {
        // The callback stores the calibration window's pointer in taratura_ while this call is
        // blocked in the modal window. TestoTaratura() uses that pointer to pass incoming text on.
        F_CalibrazioneFlussometro(d_, i_, [this](TFinCalibrazioneFlussometroDialog* w) { taratura_ = w; }, this);
        aggiorna();
    });

    // The lock: each change checked on the worker, the answer queued back.
    connect(EdPassword, &QLineEdit::textChanged, this, [this](const QString& t) {
        // An empty field has nothing to check, and once the page is unlocked further typing costs
        // no more checks. Several checks may still be queued from before the unlock.
        if (t.isEmpty() || modello_.Sbloccato())
            return;
        // The text is copied into the job here, so the worker does not touch the widget. Only the
        // verification runs there; the outcome is applied to the model by the queued call on the
        // window thread.
        controllo_->Metti([this, testo = t.toStdString()] {
            const EsitoVerifica e = modello_.VerificaPassword(testo);
            QMetaObject::invokeMethod(
                this,
                [this, e] {
                    // Each keystroke may have queued its own check, so outcomes can arrive after
                    // the page is already unlocked. Comparing before and after refreshes the
                    // window only on the change from locked to unlocked.
                    const bool prima = modello_.Sbloccato();
                    modello_.EsitoPassword(e);
                    if (!prima && modello_.Sbloccato())
                        aggiorna();
                },
                Qt::QueuedConnection);
        });
    });
    connect(EdChangeCode, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Once the change is allowed, resetBlocco() has to run before codes are checked again. The
        // empty case also covers the clear() in resetBlocco(), which emits this signal.
        if (t.isEmpty() || modello_.CambioConsentito())
            return;
        controllo_->Metti([this, testo = t.toStdString()] {
            const EsitoVerifica e = modello_.VerificaCodice(testo);
            QMetaObject::invokeMethod(
                this,
                [this, e] {
                    // A reset since the check (the field emptied) drops it.
                    if (EdChangeCode->text().isEmpty() || e != EsitoVerifica::Accettata)
                        return;
                    // Reached only with an accepted code; other outcomes leave both the model and
                    // the fields as they are. The model is updated before the fields are switched
                    // over.
                    modello_.EsitoCodice(e);
                    cambioConsentito();
                },
                Qt::QueuedConnection);
        });
    });
    connect(ImgConfirm, &QPushButton::clicked, this, [this] {
        // The new password must be read before resetBlocco(), which clears the field. The page
        // goes back to its starting state on success and on failure alike, and the warning comes
        // after that, so the fields are already reset while it is open.
        const bool ok = modello_.ConfermaNuovaPassword(EdNewPassword->text().toStdString());
        resetBlocco();
        if (!ok)
            QMessageBox::warning(this, windowTitle(), tradUgelli("StrSaveError"));
    });

    // All widgets and connections exist by now, which aggiorna() needs because it writes to every
    // page. The model is prepared first, then the lock fields are put in their starting state,
    // then everything is drawn.
    modello_.Mostra();
    resetBlocco();
    aggiorna();
}

// Destroying the worker may block until its queued checks have run. Their outcomes are posted to
// this object, and Qt drops posted calls whose receiver is destroyed, so none of them runs on a
// dead window.
TFinGestUgelliDialog::~TFinGestUgelliDialog()
{
    paginaTest_.store(false);
    // The worker reads the model: it ends before anything else goes.
    controllo_.reset();
}

// The keyboard callback is optional and is tested before use. The event is passed on to the base
// class rather than consumed, so the press still gives the field focus and places the cursor.
bool TFinGestUgelliDialog::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && (o == EdPassword || o == EdChangeCode || o == EdNewPassword) &&
        i_.MostraTastiera)
        i_.MostraTastiera();
    return QDialog::eventFilter(o, e);
}

void TFinGestUgelliDialog::hideEvent(QHideEvent* e)
{
    // The link stops the test the moment the window goes.
    paginaTest_.store(false);
    QDialog::hideEvent(e);
}

// Puts the lock page in its first stage: password and change code can be typed, the new password
// is locked and the confirm button hidden. The model is reset first, so that it no longer allows a
// change when the fields reopen. cambioConsentito() is the reverse.
void TFinGestUgelliDialog::resetBlocco()
{
    modello_.ResetBlocco();
    for (QLineEdit* e : {EdPassword, EdChangeCode}) {
        e->setReadOnly(false);
        e->setStyleSheet(kSfondoInput);
    }
    for (QLabel* l : {LbPassword, LbChangeCode})
        l->setEnabled(true);
    EdChangeCode->clear();
    EdNewPassword->clear();
    EdNewPassword->setReadOnly(true);
    EdNewPassword->setStyleSheet(kSfondoGrigio);
    LbNewPassword->setEnabled(false);
    ImgConfirm->hide();
}

// Second stage of the lock page, entered after an accepted change code. Freezing the first two
// fields keeps the accepted entries from being altered while the new password is typed; only
// resetBlocco() opens them again.
void TFinGestUgelliDialog::cambioConsentito()
{
    for (QLineEdit* e : {EdPassword, EdChangeCode}) {
        e->setReadOnly(true);
        e->setStyleSheet(kSfondoGrigio);
    }
    for (QLabel* l : {LbPassword, LbChangeCode})
        l->setEnabled(false);
    EdNewPassword->setReadOnly(false);
    EdNewPassword->setStyleSheet(kSfondoInput);
    LbNewPassword->setEnabled(true);
    ImgConfirm->show();
}

// Shared by all the value buttons: the field identifier selects the current value, the editor
// settings and the target in the model. Without a current tool it does nothing.
void TFinGestUgelliDialog::editaValore(CampoDosaggio c)
{
    const auto t = modello_.Corrente();
    if (!t)
        return;
    const TGestioneSezioniDev& dev = t->GestioneSezioniDev;
    const double prima = ValoreDi(c, dev);
    const double v = i_.Valore(prima, EditorDi(c, dev), this);
    // Exact comparison: getting the same number back means no change, and the model is not asked
    // to set anything. Any difference, however small, is passed on.
    if (v != prima)
        modello_.Imposta(c, v);
    aggiorna();
}

// Redraws all five pages from the model, not just the visible one, so handlers can call it after
// any change without knowing what it affected. If there is no current tool it returns early and
// the widgets keep what they last showed.
void TFinGestUgelliDialog::aggiorna()
{
    const auto t = modello_.Corrente();
    if (!t)
        return;
    const TGestioneSezioniDev& dev = t->GestioneSezioniDev;
    const int pagina = modello_.Pagine().Attiva();
    const QString titolo = qUgelli(modello_.Titolo(pagina));
    setWindowTitle(titolo);
    pagine_->Mostra(titolo);
    // The flag is atomic so that PaginaTestUgelli() can be read from another thread. Testing
    // isVisible() keeps it false during the constructor's refresh, when the window is not on
    // screen yet, even if the test page is the active one.
    paginaTest_.store(isVisible() && modello_.PaginaTestAttiva());
    for (auto& [l, codice] : didascalie_)
        l->setText(tradUgelli(codice.toStdString()));

    porta_->Mostra(true, false);
    EdIdealSpraying->setText(qUgelli(TestoDi(CampoDosaggio::VolumeIdeale, dev)));
    EdLivelloAcqua->setText(qUgelli(TestoDi(CampoDosaggio::LivelloAcqua, dev)));

    EdTipoUgello->setText(qUgelli(dev.TipoUgello));
    for (int k = 1; k <= 4; ++k) {
        QPushButton* b = LbDescrUgello[static_cast<std::size_t>(k - 1)];
        if (const auto d = modello_.Descrizione(k)) {
            b->setText(qUgelli(d->Nome1 + "\n" + d->Nome2));
            // Blue sits in the third byte, so a stored 0x00FF0000 becomes "#0000ff". FontBianco
            // picks the text colour that goes with that background.
            b->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                 .arg(coloreUgello(d->Colore), d->FontBianco ? QStringLiteral("white")
                                                                             : QStringLiteral("black")));
            b->setVisible(modello_.PuntaVisibile(k));
        }
    }

    EdTestUgello->setText(qUgelli(TestoDi(CampoDosaggio::TestUgello, dev)));
    for (int k = 1; k <= 4; ++k) {
        const auto j = static_cast<std::size_t>(k - 1);
        LbTestStato[j]->setText(qUgelli(modello_.StatoTest(k)));
        // One answer governs the whole column, so number, state and toggle appear and vanish
        // together. Page 2 asks the same question for its description buttons.
        const bool v = modello_.PuntaVisibile(k);
        LbTestStato[j]->setVisible(v);
        LbTestNumero[j]->setVisible(v);
        ImgTestStato[j]->setVisible(v);
    }

    EdImpLitro->setText(qUgelli(TestoDi(CampoDosaggio::ImpLitro, dev)));
    EdNozzleNumber->setText(qUgelli(TestoDi(CampoDosaggio::NumeroUgelli, dev)));
    EdNozzleSpacing->setText(qUgelli(TestoDi(CampoDosaggio::DistanzaUgelli, dev)));
    {
        const QSignalBlocker a(CbTipoNodo);
        // The row is limited to 0 to 2 for display: a stored 7 shows row 2 and a stored -1 shows
        // row 0. The stored value itself is not changed by this.
        CbTipoNodo->setCurrentIndex(std::clamp(dev.TipoNodo, 0, 2));
    }
}

// May be called from any thread: the text is copied and delivered through the window's event loop.
// taratura_ is tested when the call is delivered, not when it is posted, since the calibration
// window may open or close in between.
void TFinGestUgelliDialog::TestoTaratura(const std::string& testo)
{
    QMetaObject::invokeMethod(
        this,
        [this, testo] {
            if (taratura_)
                taratura_->TestoTaratura(testo);
        },
        Qt::QueuedConnection);
}

// Queued in the same way, so the refresh runs on the window thread after any text posted earlier
// from the same thread.
void TFinGestUgelliDialog::TerminaTaratura()
{
    QMetaObject::invokeMethod(
        this,
        [this] { aggiorna(); },
        Qt::QueuedConnection);
}

// The three null arguments select the default table and gates. The window lives on the stack, so
// it is gone when this returns the dialog result.
int F_SetGestUgelli(DipendenzeFinDosaggio d, InterazioniDosaggio i, const std::filesystem::path& dirDrv,
                    const std::function<void(FinestraTaratura*)>& apri, QWidget* parent, bool dallaMappa)
{
    TFinGestUgelliDialog w(std::move(d), std::move(i), dirDrv, nullptr, nullptr, nullptr, parent);
    if (dallaMappa && parent != nullptr) {
        const QWidget* principale = parent->window();
        // The width is already known before the window is shown because the constructor fixes it
        // at 800. On a screen starting at x = 0 and 1024 wide, the left edge lands at (1024 - 800)
        // / 2 = 112; the screen's own x is added for a second monitor.
        if (const QScreen* schermo = principale->screen())
            w.move(schermo->geometry().x() + (schermo->geometry().width() - w.width()) / 2,
                   principale->geometry().top());
    }
    if (apri)
        apri(&w);
    const int r = w.exec();
    // Withdraws the pointer while w still exists, so the receiver is told before the window is
    // destroyed.
    if (apri)
        apri(nullptr);
    return r;
}

// ---- the description editor

TFinSettaggiUgelliDialog::TFinSettaggiUgelliDialog(TTabellaUgelli& tabella, int tipo, std::filesystem::path dirDrv,
                                                   QWidget* parent)
    : QDialog(parent), modello_(tabella, tipo, std::move(dirDrv))
{
    setObjectName(QStringLiteral("FinSettaggiUgelli"));
    setModal(true);
    setWindowTitle(tradUgelli("StrNozzle"));
    vista_ = new QWidget(this);
    vista_->setObjectName(QStringLiteral("PnVista"));
    pannelli_ = new QWidget(vista_);
    pannelli_->setObjectName(QStringLiteral("PnPannelli"));

    const RUgelloTipo& t = modello_.Tipo();
    const GrigliaUgelli& g = modello_.Griglia();
    // Two fields side by side with a gap left, between and right: 2 * 96 + 3 * 8 = 216 pixels.
    const int larghezzaPannello = 2 * kLarghezzaCampo + 3 * kSpazio;
    std::size_t punti = 0;
    for (const RUgelloDescr& d : t.ListaDescr)
        punti = std::max(punti, d.ListaValori.size());
    // All panels take the height of the description with the most points, so the grid rows line
    // up. The sum mirrors the steps of y below and must change with them: 136 pixels plus 40 for
    // each point, so five points give 336.
    const int altezzaPannello = kSpazio + 2 * kAltezzaNome + kSpazio + kAltezzaCampo +
                                static_cast<int>(punti) * (kAltezzaCampo + kSpazio) + kSpazio;
    QFont nomeFont = font();
    nomeFont.setPointSize(18);
    for (const CellaUgello& c : g.Celle) {
        // Descrizione counts from 1 while the list counts from 0. The index is not checked, so the
        // grid must refer only to descriptions that exist in this type.
        const RUgelloDescr& d = t.ListaDescr[static_cast<std::size_t>(c.Descrizione - 1)];
        auto* p = new QWidget(pannelli_);
        p->setObjectName(QStringLiteral("PnDescr_%1").arg(c.Descrizione));
        p->setAttribute(Qt::WA_StyledBackground, true);
        // The first arg() fills the panel number and the second fills both colours. Naming the
        // panel in the selector limits the background to the panel itself, while the text colour
        // applies to every label inside it.
        p->setStyleSheet(QStringLiteral("QWidget#PnDescr_%1 { background-color: %2 } QLabel { color: %3 }")
                             .arg(c.Descrizione)
                             .arg(coloreUgello(d.Colore), d.FontBianco ? QStringLiteral("white")
                                                                       : QStringLiteral("black")));
        p->setGeometry(c.Colonna * (larghezzaPannello + kSpazioPannelli), c.Riga * (altezzaPannello + kSpazioPannelli),
                       larghezzaPannello, altezzaPannello);
        int y = kSpazio;
        for (const std::string& n : {d.Nome1, d.Nome2}) {
            auto* l = new QLabel(qUgelli(n), p);
            l->setFont(nomeFont);
            l->setAlignment(Qt::AlignCenter);
            l->setGeometry(0, y, larghezzaPannello, kAltezzaNome);
            y += kAltezzaNome;
        }
        y += kSpazio;
        auto* bar = new QLabel(QStringLiteral("Bar"), p);
        auto* lmin = new QLabel(QStringLiteral("L/Min"), p);
        bar->setGeometry(kSpazio, y, kLarghezzaCampo, kAltezzaCampo);
        lmin->setGeometry(2 * kSpazio + kLarghezzaCampo, y, kLarghezzaCampo, kAltezzaCampo);
        y += kAltezzaCampo + kSpazio;
        for (int q = 1; q <= static_cast<int>(d.ListaValori.size()); ++q) {
            // The text is given at construction, before textChanged is connected, so loading the
            // values does not write them back to the model.
            auto* eb = new QLineEdit(qUgelli(modello_.TestoBar(c.Descrizione, q)), p);
            auto* el = new QLineEdit(qUgelli(modello_.TestoLMin(c.Descrizione, q)), p);
            eb->setObjectName(QStringLiteral("EdBar_%1_%2").arg(c.Descrizione).arg(q));
            el->setObjectName(QStringLiteral("EdLMin_%1_%2").arg(c.Descrizione).arg(q));
            for (QLineEdit* e : {eb, el})
                e->setStyleSheet(QStringLiteral("background-color: white; color: black"));
            eb->setGeometry(kSpazio, y, kLarghezzaCampo, kAltezzaCampo);
            el->setGeometry(2 * kSpazio + kLarghezzaCampo, y, kLarghezzaCampo, kAltezzaCampo);
            // The number is copied because the handlers outlive the loop and c refers to one of
            // its elements. Both dd and q count from 1, as the model's calls expect.
            const int dd = c.Descrizione;
            connect(eb, &QLineEdit::textChanged, this,
                    [this, dd, q](const QString& s) { modello_.ImpostaBar(dd, q, s.toStdString()); });
            connect(el, &QLineEdit::textChanged, this,
                    [this, dd, q](const QString& s) { modello_.ImpostaLMin(dd, q, s.toStdString()); });
            y += kAltezzaCampo + kSpazio;
        }
    }
    // At least one column and one row are assumed, so a type without descriptions still gets a
    // view of sensible size. vista_ is a fixed window onto the wider pannelli_, and Qt clips the
    // child to it. With two columns shown, the view is 2 * (216 + 4) = 440 pixels wide.
    const int colonneVista = std::min(std::max(g.Colonne, 1), TFinSettaggiUgelli::kColonnePerLarghezza);
    larghezzaVista_ = colonneVista * (larghezzaPannello + kSpazioPannelli);
    const int altezza = std::max(g.Righe, 1) * (altezzaPannello + kSpazioPannelli);
    pannelli_->setGeometry(0, 0, larghezzaVista_ * g.Larghezze, altezza);
    vista_->setFixedSize(larghezzaVista_, altezza);

    auto* annulla = tastoUgelli(this, QStringLiteral("ImgAnnulla"), tradUgelli("StrCancel"));
    indietro_ = tastoUgelli(this, QStringLiteral("ImgIndietro"), QStringLiteral("<"));
    avanti_ = tastoUgelli(this, QStringLiteral("ImgAvanti"), QStringLiteral(">"));
    auto* salva = tastoUgelli(this, QStringLiteral("ImgSalva"), tradUgelli("StrOK"));
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(annulla);
    tasti->addStretch(1);
    tasti->addWidget(indietro_);
    tasti->addWidget(avanti_);
    tasti->addStretch(1);
    tasti->addWidget(salva);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vista_);
    layout->addLayout(tasti);

    connect(indietro_, &QPushButton::clicked, this, [this] {
        modello_.Indietro();
        sposta();
    });
    connect(avanti_, &QPushButton::clicked, this, [this] {
        modello_.Avanti();
        sposta();
    });
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(salva, &QPushButton::clicked, this, [this] {
        std::string errore;
        // On failure the window stays open with the typed values still in place, so the operator
        // can try again or cancel. Only a successful save closes it as accepted.
        if (!modello_.Salva(&errore)) {
            // The file keeps its old content; the operator is told.
            QMessageBox::warning(this, windowTitle(), tradUgelli("StrSaveError") + QStringLiteral(": ") + qUgelli(errore));
            return;
        }
        accept();
    });
    // Sets the starting position and decides which arrows are shown before the window first
    // appears.
    sposta();
}

// Scrolls by whole view widths by moving the panel strip left behind the fixed view: with a 440
// pixel view, step 1 puts the strip at x = -440. The arrows are updated here too, so each change
// of step must be followed by this call.
void TFinSettaggiUgelliDialog::sposta()
{
    pannelli_->move(-modello_.Spostamento() * larghezzaVista_, 0);
    indietro_->setVisible(modello_.IndietroVisibile());
    avanti_->setVisible(modello_.AvantiVisibile());
}

// Blocks until the editor closes and returns its result, accepted only after a successful save.
// tipo must be a valid position in the table; the calling window checks for a negative one first.
int F_SettaggiUgelli(TTabellaUgelli& tabella, int tipo, const std::filesystem::path& dirDrv, QWidget* parent)
{
    TFinSettaggiUgelliDialog w(tabella, tipo, dirDrv, parent);
    return w.exec();
}

} // namespace velkor
