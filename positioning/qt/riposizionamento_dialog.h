// The repositioning window: shows TFinRiposizionamento. Nothing it edits is
// put in use before OK (see positioning/fin_riposizionamento.h).
#pragma once

#include <QDialog>
#include <QPixmap>

#include <filesystem>
#include <vector>

#include "positioning/fin_riposizionamento.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velkor {

class GnssState;
class Impostazioni;
class TClassDatum;

class TFinRiposizionamentoDialog final : public QDialog {
    Q_OBJECT
public:
    // listaCheck: the check-mark picture list (IL_Check_64.png, six 64-pixel
    // pictures side by side); without it the buttons show their state as
    // checked or not.
    TFinRiposizionamentoDialog(TRiposizionamento& riposizionamento, GnssState& gnss, Impostazioni& impostazioni,
                               TClassDatum* datum, const std::filesystem::path& listaCheck = {},
                               QWidget* parent = nullptr);

private:
    void mostra();
    void esitoLista(TFinRiposizionamento::EsitoLista esito);
    QIcon immagine(int indice) const;

    TFinRiposizionamento modello_;
    Impostazioni& impostazioni_;
    TClassDatum* datum_;
    std::vector<QPixmap> check_;

    QLabel* LbTitolo = nullptr;
    QPushButton* BtLocale = nullptr;
    QPushButton* BtBase = nullptr;
    QWidget* PnDati = nullptr;
    QComboBox* CbNome = nullptr;
    QLineEdit* EdEst = nullptr;
    QLineEdit* EdNord = nullptr;
    QLineEdit* EdQuota = nullptr;
    QLineEdit* EdH1 = nullptr;
    QLineEdit* EdH2 = nullptr;
    QPushButton* BtAggiungi = nullptr;
    QPushButton* BtElimina = nullptr;
    QPushButton* BtSalvaPunto = nullptr;
    QPushButton* BtSalvaBase = nullptr;
    QPushButton* BtSistema = nullptr;
    QPushButton* BtOk = nullptr;
};

// Creates the window, shows it modally and frees it.
int F_Riposizionamento(TRiposizionamento& riposizionamento, GnssState& gnss, Impostazioni& impostazioni,
                       TClassDatum* datum, const std::filesystem::path& listaCheck = {}, QWidget* parent = nullptr);

} // namespace velkor
