// The implement inclinometer's device page: shows TFinInclinometro full
// screen and opens the calibration pages with the thread's live readings.
#pragma once

#include <QDialog>

#include "positioning/fin_inclinometro.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace velkor {

class TFinInclinometroDialog final : public QDialog {
    Q_OBJECT
public:
    TFinInclinometroDialog(TAttrezzo& attrezzo, TInclinometroGen& gen, SorgentePorte porte,
                           QWidget* parent = nullptr);
    const TFinInclinometro& Modello() const { return m_; }

    QComboBox* CbPorta = nullptr;
    QPushButton* BtBaud = nullptr;
    QLabel* LbLivello1 = nullptr;
    QPushButton* BtLivello1 = nullptr;
    QLabel* LbLivello2 = nullptr;
    QPushButton* BtLivello2 = nullptr;
    QPushButton* ImgOK = nullptr;

private:
    void mostra();
    void colore(ColoreRiavvio c);
    void apri(const PaginaLivello& p);

    TAttrezzo& attrezzo_;
    TInclinometroGen& gen_;
    TFinInclinometro m_;
};

// F_SetInclinometro: creates the page, shows it modally and frees it.
void F_SetInclinometro(TAttrezzo& attrezzo, TInclinometroGen& gen, SorgentePorte porte, QWidget* parent = nullptr);

} // namespace velkor
