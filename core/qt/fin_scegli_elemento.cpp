#include "core/qt/fin_scegli_elemento.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QToolTip>

#include "core/qt/aspetto_qt.h"

namespace velkor {

TFinScegliElemento::TFinScegliElemento(const TScegliElemento& scelta, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), s_(scelta)
{
    setObjectName("FinScegliElemento");
    setFixedSize(600, 180);
    ImpostaPannello(this, kVerdeChiaroPannello, s_.Trasp);

    SbSx = BottoneTocco(this, "SbSx", QString::fromUtf8("\u25C0"), 64);
    SbDx = BottoneTocco(this, "SbDx", QString::fromUtf8("\u25B6"), 64);
    SbSx->move(8, 20);
    SbDx->move(528, 20);
    LbElemento = new QLabel(this);
    LbElemento->setObjectName("LbElemento");
    LbElemento->setGeometry(83, 12, 434, 80);
    LbElemento->setWordWrap(true);
    LbElemento->setAlignment(Qt::AlignCenter);
    LbElemento->setAutoFillBackground(true);
    LbNumero = new QLabel("0 / 0", this);
    LbNumero->setObjectName("LbNumero");
    LbNumero->setGeometry(83, 100, 150, 64);
    ImgCancel = BottoneTocco(this, "ImgCancel", QString::fromUtf8("\u2716"));
    ImgOK = BottoneTocco(this, "ImgOK", QString::fromUtf8("\u2714"));
    ImgCancel->move(456, 108);
    ImgOK->move(528, 108);

    connect(SbSx, &QPushButton::clicked, this, [this] {
        s_.Sinistra();
        mostra();
    });
    connect(SbDx, &QPushButton::clicked, this, [this] {
        s_.Destra();
        mostra();
    });
    connect(ImgOK, &QPushButton::clicked, this, [this] {
        s_.Conferma();
        accept();
    });
    connect(ImgCancel, &QPushButton::clicked, this, &QDialog::reject);
    LbNumero->setVisible(s_.Numero);
    mostra();
}

void TFinScegliElemento::mostra()
{
    QFont f = LbElemento->font();
    f.setPointSize(s_.DimensioneCarattere);
    LbElemento->setFont(f);
    QPalette pal = LbElemento->palette();
    pal.setColor(QPalette::Window, s_.Sfondo ? coloreQt(*s_.Sfondo) : QToolTip::palette().color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, s_.Bianco ? Qt::white : Qt::black);
    LbElemento->setPalette(pal);
    LbElemento->setText(testoQt(s_.Elemento));
    LbNumero->setText(testoQt(s_.TestoNumero));
}

std::string F_ScegliElemento(std::string_view testo, const std::vector<std::string>& righe, bool numerato, bool trasp,
                             QWidget* parent)
{
    TScegliElemento s(righe, TScegliElemento::Tipo::PerTesto, numerato, trasp);
    if (!s.DaMostrare())
        return std::string(testo);
    s.Mostra(testo, 0);
    TFinScegliElemento f(s, parent);
    f.exec();
    return RisultatoScegliElemento(f.Modello(), testo);
}

int F_ScegliPosizione(int posizione, const std::vector<std::string>& righe, bool numerato, bool trasp, QWidget* parent)
{
    TScegliElemento s(righe, TScegliElemento::Tipo::PerPosizione, numerato, trasp);
    if (!s.DaMostrare())
        return posizione;
    s.Mostra({}, posizione);
    TFinScegliElemento f(s, parent);
    f.exec();
    return RisultatoScegliPosizione(f.Modello(), posizione);
}

} // namespace velkor
