// The caster profiles window: shows TFinMountPointFinestra
// (positioning/ntrip_profili.h). It has no close button of its own: it
// closes through the save button only.
#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>

#include "positioning/ntrip_profili.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace velkor {

class TFinMountPointFinestraDialog final : public QDialog {
    Q_OBJECT
public:
    // mostraTastiera: the on-screen keyboard (MostraTastiera); the button is
    // hidden without it.
    TFinMountPointFinestraDialog(TMountPoint& mountPoint, const std::filesystem::path& fileInf,
                                 ArchivioCredenziali& credenziali, std::function<void()> mostraTastiera = {},
                                 QWidget* parent = nullptr);

    TFinMountPointFinestra& modello() { return modello_; }

protected:
    void showEvent(QShowEvent* e) override;

public slots:
    void reject() override {} // only the save button closes the window

private:
    void mostra();
    void coloreBasi();

    TFinMountPointFinestra modello_;
    std::function<void()> mostraTastiera_;

    QComboBox* CbName = nullptr;
    QPushButton* SbAddName = nullptr;
    QPushButton* SbDelName = nullptr;
    QComboBox* CbBase = nullptr;
    QPushButton* SbListBase = nullptr;
    QLineEdit* EdServer = nullptr;
    QLineEdit* EdPort = nullptr;
    QLineEdit* EdUsername = nullptr;
    QLineEdit* EdPassword = nullptr;
    QPushButton* SbKeyboard = nullptr;
    QPushButton* ImgSave = nullptr;
    QTimer* TmrBase = nullptr;
};

// Creates the window, shows it modally and frees it.
int F_MountPointFinestra(TMountPoint& mountPoint, const std::filesystem::path& fileInf,
                         ArchivioCredenziali& credenziali, std::function<void()> mostraTastiera = {},
                         QWidget* parent = nullptr);

} // namespace velkor
