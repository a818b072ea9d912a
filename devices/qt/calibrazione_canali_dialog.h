// The channel calibration window (a 600 x 600 modal dialog) on its plain
// model: five value frames with six step buttons each, the "Proportional"
// and "Reverse" switches, cancel at the bottom left and at the top right,
// save at the bottom right.
#pragma once

#include <QDialog>

#include <array>

#include "devices/calibrazione_canali.h"

class QLabel;
class QPushButton;
class QWidget;

namespace velkor {

class TFinSettaggiDspCalibrazioneDialog final : public QDialog {
    Q_OBJECT
public:
    TFinSettaggiDspCalibrazioneDialog(TAttrezzo& attrezzo, int tipo, QWidget* parent = nullptr);
    const TFinSettaggiDspCalibrazione& Modello() const { return m_; }

private:
    void mostra();

    TFinSettaggiDspCalibrazione m_;
    std::array<QLabel*, 5> caption_{};
    std::array<QLabel*, 5> valore_{};
    QPushButton* prop_ = nullptr;
    QPushButton* inv_ = nullptr;
};

// Opens the window for the record of type 11 (crawler steering board) or
// 21 (automatic row following) of the current tool; any other type opens
// nothing. True when the operator saved.
bool F_SettaggiDspCalibrazione(TAttrezzo& attrezzo, int tipo, QWidget* parent = nullptr);

} // namespace velkor
