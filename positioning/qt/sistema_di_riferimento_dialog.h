// The reference system dialog: shows TFinSistemaDiRiferimento.
#pragma once

#include <QDialog>

#include "positioning/fin_sistema_di_riferimento.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace velkor {

class Impostazioni;
class TClassDatum;

class TFinSistemaDiRiferimentoDialog final : public QDialog {
    Q_OBJECT
public:
    TFinSistemaDiRiferimentoDialog(Impostazioni& impostazioni, TClassDatum* datum, QWidget* parent = nullptr);

private:
    void ricostruisciZone();

    TFinSistemaDiRiferimento modello_;
    QComboBox* CbSistRif = nullptr;
    QLabel* LbFuso = nullptr;
    QComboBox* CbZona = nullptr;
    QPushButton* SbClose = nullptr;
};

// Creates the dialog, shows it modally and frees it. The settings change in
// memory as the operator chooses.
int DSACambiaSistemaDiRiferimento(Impostazioni& impostazioni, TClassDatum* datum, QWidget* parent = nullptr);

} // namespace velkor
