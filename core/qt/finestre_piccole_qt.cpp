/*
 * Builds three small dialogs in code, placing their child widgets by hand from measured label
 * sizes. The progress dialog is one shared non-modal window held in a static guarded pointer:
 * VKMostraCaricamento creates or refills it, VKElaboraCaricamento moves its gauge and does nothing
 * while no window exists, and VKNascondiCaricamento deletes it. The message and question dialogs
 * live on the stack of VKShowMessage and F_MostraScelta, which block in exec() until the operator
 * answers.
 */
#include "core/qt/finestre_piccole_qt.h"

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

#include "core/finestre_piccole.h"
#include "core/program_state.h"
#include "core/qt/aspetto_qt.h"
#include "core/suoni.h"

namespace velkor {
namespace {

QString titolo()
{
    return testoQt(programState().TitoloFinP.get());
}

// A QPointer turns null by itself when its window is destroyed by other means, so the next call
// finds no window rather than a dangling pointer.
QPointer<TFinCaricamento>& caricamento()
{
    static QPointer<TFinCaricamento> f;
    return f;
}

void grassetto(QWidget* w, int punti)
{
    QFont f = w->font();
    f.setPointSize(punti);
    f.setBold(true);
    w->setFont(f);
}

} // namespace

// ---------------------------------------------------------------------------
// Progress

TFinCaricamento::TFinCaricamento(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FinCaricamento");
    setWindowTitle(titolo());
    setStyleSheet("background: white");
    LbCaricamento = new QLabel("...", this);
    LbCaricamento->setObjectName("LbCaricamento");
    LbCaricamento->setAlignment(Qt::AlignCenter);
    grassetto(LbCaricamento, 32);
    GgCaricamento = new QProgressBar(this);
    GgCaricamento->setObjectName("GgCaricamento");
    GgCaricamento->setTextVisible(false);
    GgCaricamento->setMinimum(0);
    // Qt draws a bar with the range 0..0 as a busy indicator; the Imposta call below ends that
    // state by raising the maximum to at least 1.
    GgCaricamento->setMaximum(0);
    Imposta("...", 0);
}

void TFinCaricamento::Imposta(std::string_view testo, int totale)
{
    // A negative total counts as 0. Elabora scales position and colour by this stored value, so it
    // must be set before the Elabora call at the end.
    totale_ = std::max(totale, 0);
    LbCaricamento->setText(testoQt(testo));
    LbCaricamento->adjustSize();
    // A total of 0 still gives the gauge the range 0..1, which keeps it an ordinary empty bar.
    GgCaricamento->setMaximum(std::max(totale_, 1));
    GgCaricamento->setValue(0);
    // Gauge as wide as the label, at least four times its own height.
    constexpr int kMargine = 8;
    constexpr int kAltezzaGauge = 48;
    // The label must already have its natural size here, since the whole layout follows from it. A
    // label 150 wide and 40 high gives a width of 192, the gauge at y 56 and a window of 208 by
    // 112.
    const int larghezza = std::max(LbCaricamento->width(), 4 * kAltezzaGauge);
    LbCaricamento->setGeometry(kMargine, 8, larghezza, LbCaricamento->height());
    GgCaricamento->setGeometry(kMargine, 16 + LbCaricamento->height(), larghezza, kAltezzaGauge);
    setFixedSize(2 * kMargine + larghezza, 24 + LbCaricamento->height() + kAltezzaGauge);
    Elabora(0, false);
}

void TFinCaricamento::Elabora(int posizione, bool veloce)
{
    GgCaricamento->setValue(PosizioneCaricamento(posizione, totale_));
    const QColor c = coloreQt(ColoreCaricamento(posizione, totale_, veloce));
    GgCaricamento->setStyleSheet(QString("QProgressBar::chunk { background: %1; }").arg(c.name()));
    // repaint() draws before returning, so the gauge moves even while a long load keeps the window
    // thread away from its event loop.
    GgCaricamento->repaint();
}

void VKMostraCaricamento(std::string_view testo, int totale)
{
    QPointer<TFinCaricamento>& f = caricamento();
    if (!f)
        f = new TFinCaricamento();
    // Imposta also runs on a reused window, which takes the new text and size and starts again
    // from position 0.
    f->Imposta(testo, totale);
    f->show();
    f->repaint();
}

void VKElaboraCaricamento(int posizione, bool veloce)
{
    if (TFinCaricamento* f = caricamento())
        f->Elabora(posizione, veloce);
}

void VKNascondiCaricamento()
{
    QPointer<TFinCaricamento>& f = caricamento();
    if (f) {
        f->close();
        // The window is destroyed at once, not through deleteLater, so it is gone when this
        // returns; a handler of the window itself must not call this.
        delete f.data();
    }
    f = nullptr;
}

TFinCaricamento* FinCaricamentoAperta()
{
    return caricamento();
}

// ---------------------------------------------------------------------------
// Message

TFinMessaggi::TFinMessaggi(std::string_view testo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("FinMessaggi");
    setWindowTitle(titolo());
    setStyleSheet("background: white");
    LbMessaggi = new QLabel(testoQt(testo), this);
    LbMessaggi->setObjectName("LbMessaggi");
    LbMessaggi->setAlignment(Qt::AlignCenter);
    grassetto(LbMessaggi, 24);
    LbMessaggi->adjustSize();
    constexpr int kMargine = 8;
    // The text area is at least 464 wide, which makes the narrowest window 480 with both margins.
    const int larghezza = std::max(LbMessaggi->width(), 464);
    LbMessaggi->setGeometry(kMargine, 8, larghezza, LbMessaggi->height());
    SbOk = BottoneTocco(this, "SbOk", "OK");
    SbOk->setFlat(true);
    // The height leaves 64 pixels for the button under the text. A label 40 high gives 128; one 20
    // high gives 108, which is then raised to 120.
    const int altezza = 16 + LbMessaggi->height() + 64 + 8;
    setFixedSize(2 * kMargine + larghezza, std::max(altezza, 120));
    // The button is placed from the bottom right corner, so the window's fixed size has to be set
    // first.
    SbOk->move(width() - 64 - kMargine, height() - 64 - kMargine);
    connect(SbOk, &QPushButton::clicked, this, &QDialog::accept);
}

void VKShowMessage(std::string_view testo, QWidget* parent)
{
    VKSuona(200);
    TFinMessaggi f(testo, parent);
    // exec() returns only when the dialog is closed, by the button or by Escape, so the second
    // sound follows the operator's answer.
    f.exec();
    VKSuona(101);
}

// ---------------------------------------------------------------------------
// Question

TFinMostraMessaggio::TFinMostraMessaggio(std::string_view testo, int larghezza, int altezza, bool aSinistra,
                                         bool trasp, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName("FinMostraMessaggio");
    // A size of zero or less selects the default 320 by 240, while a small positive one is raised
    // to the minimum: a width of 0 gives 320, a width of 100 gives 160.
    larghezza = larghezza > 0 ? larghezza : 320;
    altezza = altezza > 0 ? altezza : 240;
    setFixedSize(std::max(larghezza, 160), std::max(altezza, 100));
    ImpostaPannello(this, kVerdeChiaroPannello, trasp);
    ImgOK = BottoneTocco(this, "ImgOK", QString::fromUtf8("\u2714"));
    ImgCancel = BottoneTocco(this, "ImgCancel", QString::fromUtf8("\u2716"));
    constexpr int kMargine = 12;
    // Both buttons are placed from the right edge, and the label below takes its height from them.
    // At 320 by 240, OK goes to (244, 164) and cancel to (168, 164).
    ImgOK->move(width() - 64 - kMargine, height() - 64 - kMargine);
    ImgCancel->move(ImgOK->x() - 64 - kMargine, ImgOK->y());
    LbTesto = new QLabel(testoQt(testo), this);
    LbTesto->setObjectName("LbTesto");
    LbTesto->setWordWrap(true);
    LbTesto->setAlignment((aSinistra ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    grassetto(LbTesto, 14);
    // The text fills the space above the buttons and stops 8 pixels short of them: with the
    // buttons at y 164 it runs from 12 to 156.
    LbTesto->setGeometry(kMargine, kMargine, width() - 2 * kMargine, ImgOK->y() - 8 - kMargine);
    // The flag is set before accept() ends the dialog. Cancel, Escape or any other way of closing
    // leaves it false.
    connect(ImgOK, &QPushButton::clicked, this, [this] {
        OK = true;
        accept();
    });
    connect(ImgCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool F_MostraScelta(std::string_view testo, int larghezza, int altezza, bool aSinistra, bool trasp, QWidget* parent)
{
    TFinMostraMessaggio f(testo, larghezza, altezza, aSinistra, trasp, parent);
    f.exec();
    return f.OK;
}

} // namespace velkor
