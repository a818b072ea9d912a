/*
 * Creates the widgets shared by the device windows and ties them to logic objects that the window
 * owns. A click or a chosen row first changes the logic object, then calls the window's `dopo`,
 * from which the window can call Mostra() to redraw. Both classes keep references to the logic,
 * and their signal handlers capture `this`, so the logic and these objects must stay alive and in
 * place as long as the widgets can emit. The widgets themselves belong to their Qt parents.
 */
#include "tools/qt/pagine_dispositivo.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace velkor {

namespace {

QPushButton* tastoPagine(QWidget* parent, const QString& nome, const QString& testo)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setMinimumHeight(44);
    return b;
}

// Replaces all rows without emitting index changes. The choice is set after the rows exist, and -1
// leaves nothing selected.
void riempiLista(QComboBox* c, const std::vector<std::string>& righe, int scelta)
{
    const QSignalBlocker blocco(c);
    c->clear();
    for (const std::string& r : righe)
        c->addItem(QString::fromStdString(r));
    c->setCurrentIndex(scelta);
}

} // namespace

PagineDispositivo::PagineDispositivo(QDialog* finestra, const QString& nomePagine, const QString& testoOk,
                                     GiroPagine& giro, std::function<void()> dopo)
    : giro_(giro)
{
    LbPageNum = new QLabel(finestra);
    LbPageNum->setObjectName(QStringLiteral("LbPageNum"));
    LbPageTitle = new QLabel(finestra);
    LbPageTitle->setObjectName(QStringLiteral("LbPageTitle"));
    QFont grande = LbPageTitle->font();
    grande.setPointSize(16);
    grande.setBold(true);
    LbPageTitle->setFont(grande);
    LbPageNum->setFont(grande);
    auto* sx = tastoPagine(finestra, QStringLiteral("ImgPageSx"), QStringLiteral("<"));
    auto* dx = tastoPagine(finestra, QStringLiteral("ImgPageDx"), QStringLiteral(">"));
    sx->setFixedSize(60, 120);
    dx->setFixedSize(60, 120);
    Pagine = new QStackedWidget(finestra);
    Pagine->setObjectName(nomePagine);
    Ok = tastoPagine(finestra, QStringLiteral("ImgOK"), testoOk);
    Ok->setFixedSize(80, 80);

    auto* testa = new QHBoxLayout;
    testa->addWidget(LbPageNum);
    testa->addSpacing(20);
    testa->addWidget(LbPageTitle, 1);
    auto* centro = new QHBoxLayout;
    centro->addWidget(sx);
    centro->addWidget(Pagine, 1);
    centro->addWidget(dx);
    auto* piede = new QHBoxLayout;
    piede->addStretch(1);
    piede->addWidget(Ok);
    auto* layout = new QVBoxLayout(finestra);
    layout->addLayout(testa);
    layout->addLayout(centro, 1);
    layout->addLayout(piede);

    // The step comes before `dopo`, so a refresh made there already sees the new active page. An
    // empty `dopo` is allowed, but then the stack stays on the old page until Mostra() is called.
    QObject::connect(sx, &QPushButton::clicked, finestra, [this, dopo] {
        giro_.Indietro();
        if (dopo)
            dopo();
    });
    QObject::connect(dx, &QPushButton::clicked, finestra, [this, dopo] {
        giro_.Avanti();
        if (dopo)
            dopo();
    });
    QObject::connect(Ok, &QPushButton::clicked, finestra, &QDialog::accept);
}

// Pages are numbered from 0 in the order of these calls, and Mostra() uses giro_.Attiva() as that
// number, so the window must create them in the order `giro` counts them.
QWidget* PagineDispositivo::NuovaPagina()
{
    auto* p = new QWidget(Pagine);
    Pagine->addWidget(p);
    return p;
}

void PagineDispositivo::Mostra(const QString& titolo)
{
    LbPageTitle->setText(titolo);
    LbPageNum->setText(QString::fromStdString(giro_.Contatore()));
    // QStackedWidget ignores an index that has no page, so the page shown before would stay.
    Pagine->setCurrentIndex(giro_.Attiva());
}

VistaPortaIndirizzo::VistaPortaIndirizzo(QWidget* parent, SceltaPortaIndirizzo& scelta, const NomiPortaIndirizzo& nomi,
                                         ScegliVelocita scegli, std::function<void()> dopo)
    : scelta_(scelta)
{
    Porta = new QComboBox(parent);
    Porta->setObjectName(nomi.Porta);
    // With no address name the pointer stays null, which is why the connection below and Mostra()
    // test it.
    if (!nomi.Indirizzo.isEmpty()) {
        Indirizzo = new QComboBox(parent);
        Indirizzo->setObjectName(nomi.Indirizzo);
    }
    BaudRate = tastoPagine(parent, nomi.BaudRate, QString());

    // Fires only for the operator's own choice, so filling the list in Mostra() never restarts the
    // link.
    QObject::connect(Porta, &QComboBox::activated, Porta, [this, dopo](int riga) {
        scelta_.PortaCambiata(riga);
        if (dopo)
            dopo();
    });
    if (Indirizzo != nullptr)
        QObject::connect(Indirizzo, &QComboBox::activated, Indirizzo, [this, dopo](int riga) {
            scelta_.IndirizzoCambiato(riga);
            if (dopo)
                dopo();
        });
    // `scegli` is moved because this is its last use, while `dopo` is copied, as several handlers
    // need their own.
    QObject::connect(BaudRate, &QPushButton::clicked, BaudRate, [this, scegli = std::move(scegli), dopo, parent] {
        // A missing chooser counts as a cancelled one. The answer is passed on even when it is
        // nullopt, because the logic may restart the link on a cancel.
        const std::optional<std::string> v =
            scegli ? scegli(scelta_.BaudRate(), SceltaPortaIndirizzo::BaudRates(), parent) : std::nullopt;
        scelta_.BaudRateScelto(v);
        if (dopo)
            dopo();
    });
}

// Shows the lists as last filled and does not look for ports itself; the window calls Riempi() on
// the logic when they must be renewed. Hidden lists are refilled too, so they are current when
// shown again.
void VistaPortaIndirizzo::Mostra(bool porta, bool indirizzo)
{
    riempiLista(Porta, scelta_.Porte(), scelta_.PortaScelta());
    BaudRate->setText(QString::fromStdString(scelta_.BaudRate()));
    Porta->setVisible(porta);
    BaudRate->setVisible(porta);
    if (Indirizzo != nullptr) {
        riempiLista(Indirizzo, scelta_.Indirizzi(), scelta_.IndirizzoScelto());
        Indirizzo->setVisible(indirizzo);
    }
}

} // namespace velkor
