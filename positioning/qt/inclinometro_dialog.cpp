#include "positioning/qt/inclinometro_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/qt/fin_scegli_elemento.h"
#include "positioning/inclinometro_gen.h"
#include "positioning/qt/calibrazione_inclinometri_dialog.h"

namespace velkor {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TFinInclinometroDialog::TFinInclinometroDialog(TAttrezzo& attrezzo, TInclinometroGen& gen, SorgentePorte porte,
                                               QWidget* parent)
    : QDialog(parent), attrezzo_(attrezzo), gen_(gen),
      m_(attrezzo, gen, std::move(porte), [this](ColoreRiavvio c) { colore(c); })
{
    setModal(true);
    setWindowState(Qt::WindowFullScreen);
    setAutoFillBackground(true);
    setWindowTitle(qs(m_.Titolo()));

    auto* g = new QGridLayout(this);
    auto* titolo = new QLabel(qs(m_.Titolo()), this);
    titolo->setAlignment(Qt::AlignCenter);
    g->addWidget(titolo, 0, 0, 1, 2);
    g->addWidget(new QLabel(qs(TestoInclinometri("StrPort")), this), 1, 0);
    CbPorta = new QComboBox(this);
    CbPorta->setObjectName(QStringLiteral("CbPorta"));
    g->addWidget(CbPorta, 1, 1);
    BtBaud = new QPushButton(this);
    BtBaud->setObjectName(QStringLiteral("BtBaud"));
    g->addWidget(BtBaud, 2, 1);
    LbLivello1 = new QLabel(this);
    BtLivello1 = new QPushButton(QStringLiteral("(o)"), this);
    BtLivello1->setObjectName(QStringLiteral("BtLivello1"));
    LbLivello2 = new QLabel(this);
    BtLivello2 = new QPushButton(QStringLiteral("(o)"), this);
    BtLivello2->setObjectName(QStringLiteral("BtLivello2"));
    g->addWidget(LbLivello1, 3, 0);
    g->addWidget(BtLivello1, 3, 1);
    g->addWidget(LbLivello2, 4, 0);
    g->addWidget(BtLivello2, 4, 1);
    ImgOK = new QPushButton(QStringLiteral("OK"), this);
    ImgOK->setObjectName(QStringLiteral("ImgOK"));
    g->addWidget(ImgOK, 5, 1);

    connect(CbPorta, &QComboBox::activated, this, [this](int indice) {
        m_.ScegliPorta(indice);
        mostra();
    });
    connect(BtBaud, &QPushButton::clicked, this, [this] {
        const std::string attuale = m_.BaudAttuale();
        const std::string scelta = F_ScegliElemento(attuale, m_.ListaBaud(), false, false, this);
        if (scelta != attuale)
            m_.ImpostaBaud(scelta);
        mostra();
    });
    connect(BtLivello1, &QPushButton::clicked, this, [this] { apri(m_.LivelloPrincipale()); });
    connect(BtLivello2, &QPushButton::clicked, this, [this] { apri(m_.LivelloSecondario()); });
    connect(ImgOK, &QPushButton::clicked, this, &QDialog::accept);

    m_.Mostra();
    mostra();
}

void TFinInclinometroDialog::mostra()
{
    {
        const QSignalBlocker blocco(CbPorta);
        CbPorta->clear();
        for (const std::string& voce : m_.Porte())
            CbPorta->addItem(qs(voce));
        CbPorta->setCurrentIndex(m_.IndicePorta());
    }
    BtBaud->setText(qs(m_.BaudAttuale()));
    LbLivello1->setText(qs(m_.CaptionPrincipale()));
    LbLivello2->setText(qs(m_.CaptionSecondario()));
    const bool secondario = m_.SecondarioVisibile();
    LbLivello2->setVisible(secondario);
    BtLivello2->setVisible(secondario);
}

void TFinInclinometroDialog::colore(ColoreRiavvio c)
{
    QPalette p = palette();
    switch (c) {
    case ColoreRiavvio::Oliva:
        p.setColor(QPalette::Window, QColor(128, 128, 0));
        break;
    case ColoreRiavvio::Verde:
        p.setColor(QPalette::Window, QColor(0, 128, 0));
        break;
    case ColoreRiavvio::Normale:
        p = QApplication::palette(this);
        break;
    }
    setPalette(p);
    repaint();
}

void TFinInclinometroDialog::apri(const PaginaLivello& p)
{
    switch (p.Pagina) {
    case PaginaLivello::Tipo::Gradi:
        F_SettaggiInclinGradi(attrezzo_, p.TipoPagina, p.SubTipo, p.ListaSx, p.ListaDx,
                              LettureGradi(gen_, p.TipoPagina == 12), false, this);
        break;
    case PaginaLivello::Tipo::Grezzi:
        F_SettaggiInclinometri(attrezzo_, p.TipoPagina, LettureGrezze(gen_), false, this);
        break;
    case PaginaLivello::Tipo::Nessuna:
        return;
    }
    m_.Riavvia();
    mostra();
}

void F_SetInclinometro(TAttrezzo& attrezzo, TInclinometroGen& gen, SorgentePorte porte, QWidget* parent)
{
    TFinInclinometroDialog finestra(attrezzo, gen, std::move(porte), parent);
    finestra.exec();
}

} // namespace velkor
