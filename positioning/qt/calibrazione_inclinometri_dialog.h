// The inclinometer calibration windows: the raw-value page
// (TFinSettaggiInclinometri), the degree page (TFinSettaggiInclinGradi) and
// the steering-angle sensor page (TFinSettaggiSensoreAngolare), each showing
// its plain model and refreshing the live readings with a timer.
#pragma once

#include <QDialog>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

#include "positioning/fin_settaggi_inclin_gradi.h"
#include "positioning/fin_settaggi_inclinometri.h"
#include "positioning/fin_settaggi_sensore_angolare.h"

class QLabel;
class QPushButton;
class QWidget;

namespace velkor {

// What every axis panel of the two inclinometer pages holds.
struct PannelloAsse {
    QWidget* Riquadro = nullptr; // the panel itself
    QPushButton* BtUsa = nullptr;
    QPushButton* BtInv = nullptr;
    QPushButton* BtLivello = nullptr;
    QLabel* LbLettura = nullptr;
};

class TFinSettaggiInclinometriDialog final : public QDialog {
    Q_OBJECT
public:
    TFinSettaggiInclinometriDialog(TAttrezzo& attrezzo, int Tipo, SorgenteLetture letture, bool dueAssi = false,
                                   QWidget* parent = nullptr);
    const TFinSettaggiInclinometri& Modello() const { return m_; }

private:
    struct Pannello : PannelloAsse {
        QPushButton* BtCanale = nullptr;
        std::array<QLabel*, 3> LbValori{}; // bubble, minimum, maximum
    };
    void mostra();

    TFinSettaggiInclinometri m_;
    std::array<Pannello, 2> pannelli_;
    QTimer timer_;
};

class TFinSettaggiInclinGradiDialog final : public QDialog {
    Q_OBJECT
public:
    TFinSettaggiInclinGradiDialog(TAttrezzo& attrezzo, int Tipo, int SubTipo, std::vector<std::string> ListaSx,
                                  std::vector<std::string> ListaDx, SorgenteLetture letture, bool dueAssi = false,
                                  QWidget* parent = nullptr);
    const TFinSettaggiInclinGradi& Modello() const { return m_; }

private:
    struct Pannello : PannelloAsse {
        QLabel* LbBolla = nullptr;
        QLabel* LbSx = nullptr;
        QLabel* LbDx = nullptr;
    };
    void mostra();

    TFinSettaggiInclinGradi m_;
    std::array<Pannello, 2> pannelli_;
    QTimer timer_;
};

class TFinSettaggiSensoreAngolareDialog final : public QDialog {
    Q_OBJECT
public:
    TFinSettaggiSensoreAngolareDialog(TAttrezzo& attrezzo, int NSensAng, SorgenteSensore lettura,
                                      QWidget* parent = nullptr);
    const TFinSettaggiSensoreAngolare& Modello() const { return m_; }

private:
    void mostra();

    TFinSettaggiSensoreAngolare m_;
    QLabel* LbRot = nullptr;
    QLabel* LbMin = nullptr;
    QLabel* LbMax = nullptr;
    QLabel* LbCnl = nullptr;
    QLabel* LbAngle = nullptr;
    QTimer TmrAngle;
};

// Each creates its window, shows it modally and frees it.
void F_SettaggiInclinometri(TAttrezzo& attrezzo, int Tipo, SorgenteLetture letture, bool dueAssi = false,
                            QWidget* parent = nullptr);
void F_SettaggiInclinGradi(TAttrezzo& attrezzo, int Tipo, int SubTipo, std::vector<std::string> ListaSx,
                           std::vector<std::string> ListaDx, SorgenteLetture letture, bool dueAssi = false,
                           QWidget* parent = nullptr);
// True when saved.
bool F_SettaggiSensoreAngolare(TAttrezzo& attrezzo, int NSensAng, SorgenteSensore lettura, QWidget* parent = nullptr);

} // namespace velkor
