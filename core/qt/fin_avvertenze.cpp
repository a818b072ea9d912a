#include "core/qt/fin_avvertenze.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextDocument>

#include "core/qt/aspetto_qt.h"
#include "core/titolo_tastiera.h"

namespace velkor {
namespace {

constexpr int kLarghezzaTesto = 718;

const char* const kTestoAvvertenze =
    "<h1>AUTOMATIC STEERING</h1>"
    "<p>Read this warning to its end before you accept it.</p>"
    "<p>The automatic steering moves the steering wheel of the machine by itself. The driver stays "
    "responsible for the machine at every moment and must be seated at the controls, ready to take "
    "over, for as long as the automatic steering is engaged.</p>"
    "<p>Never engage it on public roads, near people or animals, near ditches, slopes, power lines "
    "or obstacles, or where the satellite position is not precise (trees, buildings, a lost RTK fix).</p>"
    "<p>The automatic steering does not see obstacles and does not brake. It does not replace the "
    "driver's attention, the headland turns or the checks of the implement.</p>"
    "<p>Turning the steering wheel by hand, or the disengage button, takes the control back at once. "
    "Check that both work before every job.</p>"
    "<p>Check the antenna position, the machine sizes and the calibration of the steering sensor in "
    "the tool settings before using the automatic steering with a new machine or implement.</p>"
    "<p>Keep the speed low on uneven ground and on headlands. A wrong setting can make the machine "
    "leave the pass suddenly.</p>"
    "<p>By accepting you confirm that you have read and understood this warning and that you will "
    "use the automatic steering only as described.</p>";

} // namespace

QImage TestoAvvertenzeAutoguida()
{
    QTextDocument doc;
    QFont f;
    f.setPointSize(16);
    doc.setDefaultFont(f);
    doc.setTextWidth(kLarghezzaTesto - 40);
    doc.setHtml(QString::fromUtf8(kTestoAvvertenze));
    const int altezza = std::max(865, static_cast<int>(doc.size().height()) + 40);
    QImage img(kLarghezzaTesto, altezza, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(20, 20);
    doc.drawContents(&p);
    return img;
}

TFinAvvertenze::TFinAvvertenze(QImage testo, QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName("FinAvvertenze");
    setFixedSize(800, 600);
    setStyleSheet("QDialog#FinAvvertenze { background: #808080; }");
    if (testo.isNull())
        testo = TestoAvvertenzeAutoguida();

    PnlTesto = new QWidget(this);
    PnlTesto->setObjectName("PnlTesto");
    PnlTesto->setGeometry(8, 8, 712, 504);
    ImgTesto = new QLabel(PnlTesto);
    ImgTesto->setObjectName("ImgTesto");
    ImgTesto->setPixmap(QPixmap::fromImage(testo));
    ImgTesto->resize(testo.size());

    PnlBarra = new QWidget(this);
    PnlBarra->setObjectName("PnlBarra");
    PnlBarra->setGeometry(720, 8, 80, 504);
    PnlBarra->setStyleSheet("background: #c0c0c0");
    PnlBarra->installEventFilter(this);
    BtBarra_Up = BottoneTocco(PnlBarra, "BtBarra_Up", QString::fromUtf8("\u25B2"), 78);
    BtBarra_Down = BottoneTocco(PnlBarra, "BtBarra_Down", QString::fromUtf8("\u25BC"), 78);
    BtBarra_Up->move(1, 0);
    BtBarra_Down->move(1, 504 - 78);
    PnlScroll = new QWidget(PnlBarra);
    PnlScroll->setObjectName("PnlScroll");
    PnlScroll->setStyleSheet("background: #404040");
    PnlScroll->setAttribute(Qt::WA_TransparentForMouseEvents);

    BtnRifiuta = new QPushButton(testoQt(TestoOppure("StrAdviseReject", "Reject")), this);
    BtnRifiuta->setObjectName("BtnRifiuta");
    BtnAccetta = new QPushButton(testoQt(TestoOppure("StrAdviseAccept", "Accept")), this);
    BtnAccetta->setObjectName("BtnAccetta");
    for (QPushButton* b : {BtnRifiuta, BtnAccetta}) {
        b->setFixedSize(268, 80);
        QFont f = b->font();
        f.setPointSize(20);
        f.setBold(true);
        b->setFont(f);
    }
    BtnRifiuta->move(100, 514);
    BtnAccetta->move(432, 514);

    GeometriaAvvertenze g;
    g.AltezzaBarra = PnlBarra->height();
    g.LarghezzaBarra = PnlBarra->width();
    g.TopSu = BtBarra_Up->y();
    g.AltezzaSu = BtBarra_Up->height();
    g.AltezzaPannello = PnlTesto->height();
    g.LarghezzaPannello = PnlTesto->width();
    g.AltezzaImmagine = testo.height();
    g.LarghezzaImmagine = testo.width();
    pag_ = PaginazioneAvvertenze(g);

    connect(BtBarra_Up, &QPushButton::clicked, this, [this] {
        pag_.Muovi(-1);
        applica();
    });
    connect(BtBarra_Down, &QPushButton::clicked, this, [this] {
        pag_.Muovi(1);
        applica();
    });
    connect(BtnAccetta, &QPushButton::clicked, this, [this] {
        Accettazione = true;
        accept();
    });
    connect(BtnRifiuta, &QPushButton::clicked, this, &QDialog::reject);

    Accettazione = false;
    pag_.Mostra();
    applica();
}

void TFinAvvertenze::applica()
{
    PnlScroll->setGeometry(0, pag_.TopCursore(), PnlBarra->width(), pag_.AltezzaCursore());
    ImgTesto->move(pag_.LeftImmagine(), pag_.TopImmagine());
    BtnAccetta->setEnabled(pag_.AccettaAbilitato());
}

bool TFinAvvertenze::eventFilter(QObject* o, QEvent* e)
{
    if (o == PnlBarra && e->type() == QEvent::MouseButtonRelease) {
        const auto* m = static_cast<QMouseEvent*>(e);
        pag_.ToccoBarra(static_cast<int>(m->position().y()));
        applica();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

bool F_SetAvvertenze(QWidget* parent)
{
    TFinAvvertenze f({}, parent);
    f.exec();
    return f.Accettazione;
}

} // namespace velkor
