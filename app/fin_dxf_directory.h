// The drawing folder chooser (TFinDxfDirectory): the mount points in a
// drop-down list, the folders of the chosen one in a list that a touch
// walks into (".." goes up), and the save and cancel buttons. It only
// chooses; the caller stores the folder.
#pragma once

#include <QDialog>

#include <filesystem>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace velkor {

class TFinDxfDirectory final : public QDialog {
    Q_OBJECT
public:
    // Opens on `iniziale` (the drawing folder); a folder that cannot be
    // shown is ignored and the list starts at the first mount point.
    explicit TFinDxfDirectory(const std::filesystem::path& iniziale, QWidget* parent = nullptr);

    // The folder shown now.
    const std::filesystem::path& Cartella() const { return cartella_; }
    // Shows `cartella`; false (nothing changed) when it is no folder.
    bool MostraCartella(const std::filesystem::path& cartella);
    // Set once the dialog was closed with save: the folder, ending in "/".
    std::optional<std::filesystem::path> Risultato() const { return risultato_; }

private:
    std::filesystem::path cartella_;
    std::optional<std::filesystem::path> risultato_;
    QComboBox* CbDrive = nullptr;
    QLabel* LblCartella = nullptr;
    QListWidget* DlbDXF = nullptr;
};

// Runs the chooser modally on `iniziale`; the folder chosen (ending in
// "/"), nullopt when cancelled. Window thread only.
std::optional<std::filesystem::path> F_DxfDirectory(const std::filesystem::path& iniziale);

} // namespace velkor
