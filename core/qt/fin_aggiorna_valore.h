// The numeric value editor window (TFinAggiornaValore): shows
// TAggiornaValore (core/aggiorna_valore.h), a borderless 300 x 280 panel
// made for a gloved finger.
#pragma once

#include <QDialog>

#include <cstdint>

#include "core/aggiorna_valore.h"

class QLineEdit;
class QPushButton;

namespace velkor {

class TFinAggiornaValore final : public QDialog {
    Q_OBJECT
public:
    TFinAggiornaValore(const TAggiornaValore& valore, QWidget* parent = nullptr);

    const TAggiornaValore& Modello() const { return v_; }

    QPushButton* SbUpBig = nullptr;
    QPushButton* SbDownBig = nullptr;
    QPushButton* SbUpMedium = nullptr;
    QPushButton* SbDownMedium = nullptr;
    QPushButton* SbUpSmall = nullptr;
    QPushButton* SbDownSmall = nullptr;
    QPushButton* SbZero = nullptr;
    QPushButton* SbReverse = nullptr;
    QLineEdit* EdValore = nullptr;
    QPushButton* ImgCancel = nullptr;
    QPushButton* ImgOK = nullptr;

private:
    void mostraTesto();

    TAggiornaValore v_;
};

// F_AggiornaValoreDouble: the edited value, or `valore` when cancelled.
double F_AggiornaValoreDouble(double valore, double min, double max, double small, double medium, double big,
                              int decimali, bool zero, bool reverse, bool trasp, QWidget* parent = nullptr);
// F_AggiornaValoreIntero: the same for integers.
std::int32_t F_AggiornaValoreIntero(std::int32_t valore, std::int32_t min, std::int32_t max, std::int32_t small,
                                    std::int32_t medium, std::int32_t big, bool zero, bool reverse, bool trasp,
                                    QWidget* parent = nullptr);

} // namespace velkor
