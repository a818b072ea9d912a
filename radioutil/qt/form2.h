// The advanced dialog: the UART baud rate and the air data rate of the
// modem, behind the unlock code. It is locked each time it is shown.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

#include "core/machine_password.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velkor {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    struct Azioni {
        std::function<EsitoVerifica(const std::string&)> Verifica; // the unlock code check
        std::function<void(std::uint8_t)> Applica;                   // writes the new REG0
        std::function<void(const QString&)> Messaggio;               // "Wrong password"
    };
    TForm2(std::uint8_t ValoreConfigurazione, Azioni azioni, QWidget* parent = nullptr);

    void BloccaControlli(bool bloccati);

private slots:
    void FormShow();
    void btnsbloccaClick();
    void BtnSetClick();

private:
    std::uint8_t ValoreConfigurazione;
    Azioni azioni_;

    QLineEdit* EditPass = nullptr;
    QPushButton* btnsblocca = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBaud = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboAir = nullptr;
    QPushButton* BtnSet = nullptr;
};

} // namespace velkor
