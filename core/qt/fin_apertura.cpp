#include "core/qt/fin_apertura.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "core/qt/aspetto_qt.h"

namespace velkor {

TFinApertura::TFinApertura(const QImage& immagine, std::string_view anno, bool dissolvenze, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), dissolvenze_(dissolvenze)
{
    // The off-screen platforms have no window opacity: the splash only holds.
    const QString piattaforma = QGuiApplication::platformName();
    if (piattaforma == QLatin1String("offscreen") || piattaforma == QLatin1String("minimal"))
        dissolvenze_ = false;
    setObjectName("FinApertura");
    setFixedSize(800, 600);
    setStyleSheet("QDialog#FinApertura { background: white; }");
    auto* figura = new QLabel(this);
    figura->setGeometry(0, 0, 800, 560);
    // As large as fits, with its own proportions (a round badge stays
    // round), centred on the white panel.
    figura->setAlignment(Qt::AlignCenter);
    if (!immagine.isNull())
        figura->setPixmap(QPixmap::fromImage(
            immagine.scaled(figura->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    LbAvviso = new QLabel(this);
    LbAvviso->setObjectName("LbAvviso");
    LbAvviso->setGeometry(0, 560, 800, 40);
    LbAvviso->setAlignment(Qt::AlignCenter);
    LbAvviso->setText(QString::fromUtf8("VELKOR guidance terminal \u00A9 %1 - all rights reserved").arg(testoQt(anno)));
    if (dissolvenze_)
        setWindowOpacity(0.0);

    timer_ = new QTimer(this);
    timer_->setInterval(DissolvenzaApertura::kPassoMs);
    connect(timer_, &QTimer::timeout, this, &TFinApertura::passo);
    timer_->start();
}

void TFinApertura::passo()
{
    const DissolvenzaApertura::Passo p = dissolvenza_.Avanza();
    if (dissolvenze_)
        setWindowOpacity(p.Opacita / 255.0);
    if (p.Finito) {
        timer_->stop();
        accept();
        return;
    }
    if (p.SostaMs > 0) {
        // The hold is a longer interval of the same timer: the event loop
        // keeps running (a close request from outside still arrives).
        timer_->setInterval(p.SostaMs);
    } else if (timer_->interval() != DissolvenzaApertura::kPassoMs) {
        timer_->setInterval(DissolvenzaApertura::kPassoMs);
    }
}

void MostraApertura(const QImage& immagine, std::string_view anno, bool dissolvenze, QWidget* parent)
{
    TFinApertura f(immagine, anno, dissolvenze, parent);
    f.exec();
}

} // namespace velkor
