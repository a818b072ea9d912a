// The telemetry's settings window (624 x 368): the user's name, the user
// code's sixth character, the password (masked; only with ChangePassword),
// the terminal identifier and the send period with three pairs of arrows.
// Save stores the values (VELKOR.INI and the credentials file); Cancel
// leaves everything as it was.
#pragma once

#include <QDialog>

#include <functional>

#include "devices/info_su_server.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velkor {

class TFinInfoSuServerFinestraDialog final : public QDialog {
    Q_OBJECT
public:
    // `salva`: what Save does with the new settings; `mostraTastiera`: the
    // on-screen keyboard (MostraTastiera), shown at start and at every
    // touch of an editable field.
    TFinInfoSuServerFinestraDialog(TFinInfoSuServerFinestra modello,
                                   std::function<void(const ImpostazioniInfoSuServer&)> salva,
                                   std::function<void()> mostraTastiera = {}, QWidget* parent = nullptr);

    TFinInfoSuServerFinestra& modello() { return modello_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TFinInfoSuServerFinestra modello_;
    std::function<void(const ImpostazioniInfoSuServer&)> salva_;
    std::function<void()> mostraTastiera_;
    QLineEdit* EdNome = nullptr;
    QLineEdit* EdUtente1 = nullptr;
    QLineEdit* EdUtente2 = nullptr;
    QLineEdit* EdPassword = nullptr;
    QLabel* LbValTimeOut = nullptr;
};

// Creates the window, shows it modally and frees it.
int F_InfoSuServerFinestra(TFinInfoSuServerFinestra modello,
                           std::function<void(const ImpostazioniInfoSuServer&)> salva,
                           std::function<void()> mostraTastiera = {}, QWidget* parent = nullptr);

} // namespace velkor
