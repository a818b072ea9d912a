// The update window (TFinChiediAggiornamento): a newer build was found;
// the operator installs it (ACCEPT) or goes on with this one (CONTINUE
// WITHOUT UPDATE). Borderless, 320 x 480.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velkor {

class TFinChiediAggiornamento final : public QDialog {
    Q_OBJECT
public:
    explicit TFinChiediAggiornamento(QWidget* parent = nullptr);

    bool OK = false;

    QLabel* ImgLimite = nullptr;
    QLabel* LbSoftwareUpdate = nullptr;
    QLabel* LbTakeFewTime = nullptr;
    QPushButton* BtnAccept = nullptr;
    QPushButton* BtnContinue = nullptr;
};

// Creates the window, shows it modally, frees it; true when accepted.
bool F_ChiediAggiornamento(QWidget* parent = nullptr);

} // namespace velkor
