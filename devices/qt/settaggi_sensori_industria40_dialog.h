// The six Industry 4.0 sensor settings windows (counters, inclinations in
// degrees, raw inclinometers, pressure switches, proximity switches,
// voltages) on their plain model: a value frame per value with its six
// arrows (or the two medium ones), the toggle where the kind has one, Cancel
// at the bottom left and Save at the bottom right.
#pragma once

#include <QDialog>

#include <vector>

#include "devices/settaggi_sensori_industria40.h"

class QLabel;
class QPushButton;
class QWidget;

namespace velkor {

class TFinSettaggiSensori40Dialog final : public QDialog {
public:
    TFinSettaggiSensori40Dialog(TAttrezzo& attrezzo, int numero, TFinSettaggiSensori40 modello,
                                QWidget* parent = nullptr);
    const TFinSettaggiSensori40& Modello() const { return m_; }

private:
    void mostra();

    TAttrezzo& attrezzo_;
    int numero_ = 0;
    TFinSettaggiSensori40 m_;
    std::vector<QWidget*> cornici_;
    std::vector<QLabel*> valori_;
    QPushButton* interruttore_ = nullptr;
};

// Each opens its window for side `numero` (0 implement boards, 1 tractor
// box) of the current tool; true when the operator saved. Nothing opens
// without a current tool.
bool F_SettaggiIndContatore(TAttrezzo& attrezzo, int numero, QWidget* parent = nullptr);
bool F_SettaggiIndInclinDouble(TAttrezzo& attrezzo, int numero, QWidget* parent = nullptr);
bool F_SettaggiIndInclinometro(TAttrezzo& attrezzo, int numero, QWidget* parent = nullptr);
// `barDisponibile`: PressostatoInBarDisponibile for the side.
bool F_SettaggiIndPressostato(TAttrezzo& attrezzo, int numero, bool barDisponibile, QWidget* parent = nullptr);
bool F_SettaggiIndProssimetro(TAttrezzo& attrezzo, int numero, QWidget* parent = nullptr);
bool F_SettaggiIndVoltaggio(TAttrezzo& attrezzo, int numero, QWidget* parent = nullptr);

} // namespace velkor
