#include "positioning/qt/sistema_di_riferimento_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/traduzioni.h"

namespace velkor {

TFinSistemaDiRiferimentoDialog::TFinSistemaDiRiferimentoDialog(Impostazioni& impostazioni, TClassDatum* datum,
                                                               QWidget* parent)
    : QDialog(parent), modello_(impostazioni, datum)
{
    setWindowTitle(QString::fromStdString(TFinSistemaDiRiferimento::Titolo()));
    setModal(true);

    CbSistRif = new QComboBox(this);
    for (const std::string& voce : TFinSistemaDiRiferimento::VociSistema())
        CbSistRif->addItem(QString::fromStdString(voce));
    CbSistRif->setCurrentIndex(modello_.IndiceSistema());

    LbFuso = new QLabel(QStringLiteral("Fuso:"), this);
    CbZona = new QComboBox(this);
    SbClose = new QPushButton(QString::fromStdString(Trad_Fai("StrOK")), this);

    auto* riga = new QHBoxLayout;
    riga->addWidget(LbFuso);
    riga->addWidget(CbZona, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CbSistRif);
    layout->addLayout(riga);
    layout->addWidget(SbClose);

    ricostruisciZone();

    connect(CbSistRif, &QComboBox::activated, this, [this](int indice) {
        modello_.ScegliSistema(indice);
        ricostruisciZone();
    });
    connect(CbZona, &QComboBox::activated, this, [this](int indice) {
        modello_.ScegliZona(indice);
        ricostruisciZone();
    });
    connect(SbClose, &QPushButton::clicked, this, [this] {
        modello_.Chiudi();
        accept();
    });
}

void TFinSistemaDiRiferimentoDialog::ricostruisciZone()
{
    const QSignalBlocker bloccaSistema(CbSistRif);
    const QSignalBlocker bloccaZona(CbZona);
    CbSistRif->setCurrentIndex(modello_.IndiceSistema());
    LbFuso->setVisible(modello_.fusoVisibile());
    CbZona->clear();
    for (const std::string& voce : modello_.VociZona())
        CbZona->addItem(QString::fromStdString(voce));
    CbZona->setCurrentIndex(modello_.IndiceZona());
}

int DSACambiaSistemaDiRiferimento(Impostazioni& impostazioni, TClassDatum* datum, QWidget* parent)
{
    TFinSistemaDiRiferimentoDialog dialogo(impostazioni, datum, parent);
    return dialogo.exec();
}

} // namespace velkor
