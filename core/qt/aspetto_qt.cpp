#include "core/qt/aspetto_qt.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include "core/suoni.h"

namespace velkor {

QPushButton* BottoneTocco(QWidget* parent, const QString& nome, const QString& testo, int lato)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setFixedSize(lato, lato);
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPointSize(18);
    f.setBold(true);
    b->setFont(f);
    QObject::connect(b, &QPushButton::clicked, [] { SuonoClick(); });
    return b;
}

void ImpostaPannello(QWidget* finestra, Colore colore, bool trasparente)
{
    // A translucent window needs a compositor; the platforms without one
    // (offscreen, a bare X server) get the opaque panel.
    const QString piattaforma = QGuiApplication::platformName();
    const bool compositore = piattaforma != QLatin1String("offscreen") && piattaforma != QLatin1String("minimal");
    if (trasparente && compositore) {
        finestra->setAttribute(Qt::WA_TranslucentBackground, true);
        finestra->setAutoFillBackground(false);
        return;
    }
    QPalette pal = finestra->palette();
    pal.setColor(QPalette::Window, coloreQt(colore));
    finestra->setPalette(pal);
    finestra->setAutoFillBackground(true);
}

void SuonoClick()
{
    VKSuona(101);
}

} // namespace velkor
