// The device simulation status editor (TFinSimulazioneStatus): the file the
// simulated boards answer from, shown as text or as a list whose lines
// toggle on a click. Not modal, at the right edge of the screen.
#pragma once

#include <QDialog>

#include <filesystem>

#include "core/finestre_piccole.h"

class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace velkor {

class TFinSimulazioneStatus final : public QDialog {
    Q_OBJECT
public:
    explicit TFinSimulazioneStatus(TSimulazioneStatus& stato, QWidget* parent = nullptr);

    QPlainTextEdit* Memo = nullptr;
    QListWidget* ListBox = nullptr;
    QTimer* Timer = nullptr;

    // The 100 ms step (public for tests): a waiting load fills the shown
    // view, otherwise the shown lines go back to the shared list.
    void Passo();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TSimulazioneStatus& stato_;
};

// The program's status (F_SimulazioneStatus refreshes it from any thread).
TSimulazioneStatus& StatoSimulazione();
// F_SimulazioneStatus(file): refreshes and saves the status file.
void F_SimulazioneStatus(const std::filesystem::path& file);
// Opens the status window (VKSimulScheda), on the window thread.
void MostraFinestraSimulazione(QWidget* parent = nullptr);

} // namespace velkor
