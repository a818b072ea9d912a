// The job list dialog (TFinLavList): the other jobs of the jobs folder with
// an AB line and its direction; a double click corrects a job's stored
// direction, confirming gives point B along the chosen direction from
// point A (jobs/lista_lavori.h holds the logic).
#pragma once

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jobs/lista_lavori.h"

class QListWidget;
class QPushButton;

namespace velkor {

struct ShellHooks;
struct TApp;

class TFinLavList final : public QDialog {
    Q_OBJECT
public:
    TFinLavList(std::filesystem::path dirLavori, std::string aperto, QWidget* parent = nullptr);

    // Set when the dialog was confirmed on a job with a direction.
    std::optional<DirezioneLavoro> Risultato() const { return risultato_; }

private:
    void Aggiorna();
    void modifica(int riga);

    std::filesystem::path dirLavori_;
    std::string aperto_;
    std::vector<VoceLavList> voci_;
    std::optional<DirezioneLavoro> risultato_;
    QListWidget* FlbLav = nullptr;
    QPushButton* ImgSalva = nullptr;
};

// F_LavList for the open job: the dialog from its point A; on confirmation
// the job's point B (height of A). False when the dialog is already open,
// no job is open, or it was cancelled.
bool F_LavListPuntoB(TApp& app);

void CollegaShellLavList(ShellHooks& hooks, TApp& app);

} // namespace velkor
