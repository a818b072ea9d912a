/*
 * Translates the Qt events of one widget into calls on the shell, and carries out what the shell
 * asks with Qt windows, timers and dialogs. Frames come from the presenter: its notification,
 * which may run on another thread, queues a repaint through a mutex-guarded pointer, and the paint
 * event then draws the picture. The client size takes the other direction, through two atomics
 * written at each resize. The constructor must build the name box before the shell, and the shell
 * before the connections and timers that call it.
 */
#include "app/fin_principale.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include "core/inizializza.h"
#include "core/new_job.h"
#include "core/program_state.h"
#include "core/qt/aspetto_qt.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_apertura.h"
#include "core/qt/fin_avvertenze.h"
#include "core/stato_shell.h"

namespace velkor {

TFinPrincipale::TFinPrincipale(TApp& app, FramePresenter& presenter, ShellHooks hooks, std::string titoloEdizione,
                               std::vector<std::string> argomenti, QWidget* parent)
    : QWidget(parent), app_(app), presenter_(presenter), ridisegno_(std::make_shared<Ridisegno>())
{
    setObjectName("FinPrincipale");
    // The picture covers every pixel: no background to erase, no context
    // menu, double-buffered by Qt.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    // The widget is still hidden, so Qt holds back the resize event until it is shown; by then
    // shell_ exists, which resizeEvent needs. Until that event w_ and h_ hold their initial 1024
    // and 768, the same size.
    resize(1024, 768);

    EdWorkName = new QLineEdit(this);
    EdWorkName->setObjectName("EdWorkName");
    EdWorkName->setAlignment(Qt::AlignCenter);
    QFont f = EdWorkName->font();
    f.setPointSize(30);
    EdWorkName->setFont(f);
    EdWorkName->hide();
    // The box receives its own mouse presses, so they do not reach mousePressEvent; the filter is
    // how the window notices them.
    EdWorkName->installEventFilter(this);

    shell_ = std::make_unique<MainShell>(app_, *this, platform::systemClock(), std::move(hooks),
                                         std::move(titoloEdizione), std::move(argomenti));
    // textChanged also fires when the program sets the text, so a name proposed by
    // MostraNomeLavoro reaches the shell just as a typed one does.
    connect(EdWorkName, &QLineEdit::textChanged, this,
            [this](const QString& t) { shell_->NomeLavoroCambiato(testoStd(t)); });

    // The three arrays and timer_ share one index, and ImpostaTimer uses the TimerShell value as
    // that index: a new or moved timer must keep the same place in all of them. The timers are
    // created stopped; ImpostaTimer starts them.
    const std::array<void (MainShell::*)(), 4> corpi{&MainShell::TmrFinestraTimer, &MainShell::TmrSblocchiTimer,
                                                     &MainShell::TmrSalvaTimer, &MainShell::TmrChiudiTimer};
    const std::array<const char*, 4> nomi{"TmrFinestra", "TmrSblocchi", "TmrSalva", "TmrChiudi"};
    const std::array<int, 4> intervalli{100, 1000, 1000, 1000};
    for (std::size_t i = 0; i < timer_.size(); ++i) {
        timer_[i] = new QTimer(this);
        timer_[i]->setObjectName(nomi[i]);
        timer_[i]->setInterval(intervalli[i]);
        connect(timer_[i], &QTimer::timeout, this, [this, corpo = corpi[i]] { ((*shell_).*corpo)(); });
    }

    ridisegno_->finestra = this;
    // The callback owns a share of Ridisegno, so the mutex outlives the window. The lock stays
    // held from the test to the posting, so the destructor cannot run past its own lock in
    // between. The queued call moves update() to the window's thread.
    presenter_.ImpostaNotifica([r = ridisegno_] {
        std::lock_guard lock(r->m);
        if (r->finestra)
            QMetaObject::invokeMethod(r->finestra, [w = r->finestra] { w->update(); }, Qt::QueuedConnection);
    });
}

TFinPrincipale::~TFinPrincipale()
{
    {
        // Waits for a notification in progress, then makes later ones find null. This comes before
        // the callback is removed, because a copy of it could still be running.
        std::lock_guard lock(ridisegno_->m);
        ridisegno_->finestra = nullptr;
    }
    presenter_.ImpostaNotifica({});
    // The override cursor belongs to the whole application, so a wait cursor still set would
    // outlast the window.
    if (attesa_)
        QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// FinestraShell

void TFinPrincipale::ImpostaTimer(TimerShell timer, bool attivo, std::uint32_t intervalloMs)
{
    QTimer* t = timer_[static_cast<std::size_t>(timer)];
    // Zero keeps the interval already set. A larger value is capped to what an int holds:
    // 3000000000 becomes 2147483647 instead of turning negative.
    if (intervalloMs > 0)
        t->setInterval(static_cast<int>(std::min<std::uint32_t>(intervalloMs, 0x7FFFFFFF)));
    // A running timer is not started again, because start() would begin its count anew and
    // repeated requests could put off the timeout.
    if (!attivo)
        t->stop();
    else if (!t->isActive())
        t->start();
}

void TFinPrincipale::ImpostaTitolo(const std::string& titolo)
{
    setWindowTitle(testoQt(titolo));
}

void TFinPrincipale::ImpostaOpacita(int alfa)
{
    // The off-screen platforms have no window opacity.
    const QString piattaforma = QGuiApplication::platformName();
    if (piattaforma == QLatin1String("offscreen") || piattaforma == QLatin1String("minimal"))
        return;
    // Qt wants 0.0 to 1.0: 51 gives 0.2, and 300 is first clamped to 255 and gives 1.0.
    setWindowOpacity(std::clamp(alfa, 0, 255) / 255.0);
}

void TFinPrincipale::CursoreAttesa(bool attivo)
{
    // Qt stacks override cursors, so a repeated request must not push a second one: a single
    // restore would then leave the wait cursor showing.
    if (attivo == attesa_)
        return;
    attesa_ = attivo;
    if (attivo)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFinPrincipale::Chiudi()
{
    // The program ends with its main window, whatever other window (the
    // simulation status) is still open.
    if (close())
        QCoreApplication::quit();
}

void TFinPrincipale::MostraNomeLavoro(bool visibile)
{
    if (visibile) {
        // The box shows the proposed name (automatic, or kept from before).
        const QString nome = testoQt(statoShell().NomeLavoro.get());
        // Setting the text again would move the cursor to the end and clear the selection, even
        // with the same name.
        if (EdWorkName->text() != nome)
            EdWorkName->setText(nome);
        // Exactly over the page's name box (the picture fills the window
        // from its top left corner).
        if (app_.ViewPorta) {
            const TRect r = CNewJobArea::RettangoloNome(app_.ViewPorta->Pannelli()->Pnl_Disegno.Area);
            EdWorkName->setGeometry(r.Left, r.Top, r.Width(), r.Height());
        }
        EdWorkName->raise();
    }
    EdWorkName->setVisible(visibile);
    statoShell().NomeLavoroAperto.store(visibile);
}

std::optional<std::string> TFinPrincipale::ChiediLettera(const std::string& caption, const std::string& prompt,
                                                          const std::string& proposta)
{
    bool ok = false;
    const QString r =
        QInputDialog::getText(this, testoQt(caption), testoQt(prompt), QLineEdit::Normal, testoQt(proposta), &ok);
    // Cancel gives no value, while OK on an empty field gives an empty string; the caller can tell
    // them apart.
    if (!ok)
        return std::nullopt;
    return testoStd(r);
}

void TFinPrincipale::MostraSplash()
{
    MostraApertura(apertura_, app_.Programma.VKAnnoAttuale, !statoShell().Switch.NoTransp, this);
}

void TFinPrincipale::Posiziona(bool videoMode)
{
    if (videoMode) {
        // Leaves the maximized state first, so that the fixed size applies to a normal window.
        showNormal();
        resize(1024, 768);
        return;
    }
    // The desktop's work area leaves the task bars and panels free, wherever
    // they are.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

bool TFinPrincipale::MostraAvvertenze()
{
    return F_SetAvvertenze(this);
}

double TFinPrincipale::AggiornaValoreDouble(const ParametriValore& p)
{
    return F_AggiornaValoreDouble(p.Valore, p.Min, p.Max, p.Small, p.Medium, p.Big, p.Decimali, p.Zero, p.Reverse,
                                  p.Trasp, this);
}

std::optional<std::filesystem::path> TFinPrincipale::FileTraduzioni()
{
    const QString f = QFileDialog::getSaveFileName(this, QString(), testoQt(app_.Programma.Directory.string()),
                                                   "Translations (*.LAN *.lan)");
    if (f.isEmpty())
        return std::nullopt;
    return std::filesystem::path(testoStd(f));
}

std::pair<int, int> TFinPrincipale::DimensioniClient() const
{
    return {w_.load(), h_.load()};
}

// ---------------------------------------------------------------------------
// Events

void TFinPrincipale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    bool disegnato = false;
    presenter_.Mostra([&](const Image32& img) {
        // A frame drawn at the old size is dropped after a resize.
        if (img.isNull() || img.width() != width() || img.height() != height())
            return;
        // The QImage wraps the frame's pixels without copying them, so it must be drawn inside
        // this callback, while the presenter lends the frame.
        const QImage frame(img.bits(), img.width(), img.height(), img.stride(), QImage::Format_ARGB32);
        p.drawImage(0, 0, frame);
        disegnato = true;
    });
    // With WA_OpaquePaintEvent Qt erases nothing, so without a matching frame the window must fill
    // itself or stale pixels would remain.
    if (!disegnato)
        p.fillRect(rect(), Qt::black);
}

void TFinPrincipale::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The atomics are updated before the shell is told, so DimensioniClient already answers with
    // the new size during FormResize.
    w_.store(width());
    h_.store(height());
    shell_->FormResize(width(), height());
}

void TFinPrincipale::mousePressEvent(QMouseEvent* e)
{
    // A touch arrives as a left press.
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    shell_->DisegnoMouseDown(pt.x(), pt.y());
}

void TFinPrincipale::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        shell_->DisegnoMouseUp();
}

void TFinPrincipale::wheelEvent(QWheelEvent* e)
{
    // Vertical turns only: one event is one step, whatever its size. A
    // touchpad pinch is not turned into wheel steps.
    const int delta = e->angleDelta().y();
    // Accepted before the zero test, so a purely horizontal turn is consumed here as well and does
    // not go on to a parent widget.
    e->accept();
    if (delta == 0)
        return;
    const QPoint pt = e->position().toPoint();
    shell_->FormMouseWheel(pt.x(), pt.y(), delta);
}

void TFinPrincipale::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F1:
        shell_->FormKeyDown(MainShell::Tasto::F1);
        break;
    case Qt::Key_F2:
        shell_->FormKeyDown(MainShell::Tasto::F2);
        break;
    case Qt::Key_F12:
        shell_->FormKeyDown(MainShell::Tasto::F12);
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TFinPrincipale::closeEvent(QCloseEvent* e)
{
    // A refusal ignores the event, which keeps the window open and makes close() return false, so
    // Chiudi does not end the program. FormClose runs after consent.
    if (!shell_->FormCloseQuery()) {
        e->ignore();
        return;
    }
    shell_->FormClose();
    e->accept();
}

bool TFinPrincipale::eventFilter(QObject* o, QEvent* e)
{
    if (o == EdWorkName && e->type() == QEvent::MouseButtonPress)
        shell_->NomeLavoroToccato();
    // The press is observed, not consumed: the box still handles it and takes the cursor.
    return QWidget::eventFilter(o, e);
}

} // namespace velkor
