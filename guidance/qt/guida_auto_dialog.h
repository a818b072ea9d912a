// The autosteer's settings window: shows TFinGuidaAuto as six pages with
// arrow navigation, the value editors on touch, and the two timers (test
// text, continuous test).
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "guidance/fin_guida_auto.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;

namespace velkor {

class TFinGuidaAutoDialog final : public QDialog {
    Q_OBJECT
public:
    TFinGuidaAutoDialog(TAttrezzo& attrezzo, TGuidaAutomaticaGen& gen, SorgentePorte porte, QWidget* parent = nullptr);
    ~TFinGuidaAutoDialog() override;
    TFinGuidaAuto& Modello() { return m_; }

    QStackedWidget* Pagine = nullptr;
    QLabel* LbPageNum = nullptr;
    QLabel* LbPageTitle = nullptr;
    QComboBox* CbPorta = nullptr;
    QComboBox* CbPortaSensAng = nullptr;
    QComboBox* CbPortaInclin = nullptr;
    QComboBox* CbTypeSensAng = nullptr;
    QLabel* LbForceMsgTest = nullptr;
    QWidget* PnlCalibrazione = nullptr;
    QLabel* LbTxt1Calibrazione = nullptr;
    QLabel* LbTxt2Calibrazione = nullptr;
    QLabel* LbVolanteDritto = nullptr;
    // The value pictures by setting name.
    std::map<std::string, QPushButton*> Valori;
    QTimer* Tmr_Testo = nullptr;
    QTimer* Tmr_Invio = nullptr;

private:
    void Aggiorna();
    QWidget* pagina();
    QPushButton* bottone(QWidget* p, const char* nome, const QString& testo);
    void valore(QWidget* p, int riga, const char* etichetta, const char* nome);
    void colore(ColoreRiavvioGuida c);

    TFinGuidaAuto m_;
};

// F_SetGuidaAuto: creates the window, shows it modally and frees it.
void F_SetGuidaAuto(TAttrezzo& attrezzo, TGuidaAutomaticaGen& gen, SorgentePorte porte, QWidget* parent = nullptr);

} // namespace velkor
