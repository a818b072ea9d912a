// The simplified tool settings window of easy mode: shows TFinLavrendo
// (tools/fin_lavrendo.h). What OK will remove is said at the top.
#pragma once

#include <QDialog>

#include <functional>

#include "tools/fin_lavrendo.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace velkor {

struct InterazioniLavrendo {
    // The value editor (value, min, max); empty: the terminal's own.
    std::function<double(double valore, double min, double max, bool segno, QWidget*)> Valore;
    std::function<void(QWidget*)> CreaSezioni;
    std::function<void(QWidget*)> ApriDosaggio;
};

class TFinLavrendoDialog final : public QDialog {
    Q_OBJECT
public:
    TFinLavrendoDialog(DipendenzeFinLavrendo d, InterazioniLavrendo i, QWidget* parent = nullptr);
    TFinLavrendo& Modello() { return modello_; }

private:
    void aggiorna();

    InterazioniLavrendo i_;
    TFinLavrendo modello_;
    QLabel* LbRimossi = nullptr;
    QComboBox* CbGPSPort = nullptr;
    QLabel* LbAntSteerDist = nullptr;
    QLabel* LbAntDistPtWork = nullptr;
    QLabel* LbSections = nullptr;
    QPushButton* ImgSetSections = nullptr;
    QPushButton* ImgActSprayer = nullptr;
    QPushButton* ImgSetSprayer = nullptr;
};

// Create the window, show it modally, free it (Cancel puts the
// configuration back).
int F_SetLavrendo(DipendenzeFinLavrendo d, InterazioniLavrendo i, QWidget* parent = nullptr);

} // namespace velkor
