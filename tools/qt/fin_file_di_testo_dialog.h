// The pick-list editor window (TFinFileDiTesto): one entry a line, with the
// on-screen keyboard; the logic is tools/file_di_testo.h.
#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>

class QPlainTextEdit;

namespace velkor {

class TFinFileDiTesto final : public QDialog {
    Q_OBJECT
public:
    TFinFileDiTesto(std::string codice, std::filesystem::path dirDrv, std::function<void()> tastiera,
                    QWidget* parent = nullptr);

    // Saves and closes (the save picture); false when the file could not
    // be written (the window stays open, the list unchanged).
    bool Salva();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::string Codice;
    std::filesystem::path dirDrv_;
    std::function<void()> tastiera_;
    QPlainTextEdit* MFileDiTesto = nullptr;
};

// Does nothing for an empty code; otherwise shows the editor modally and
// frees it.
void F_FileDiTesto(const std::string& codice, const std::filesystem::path& dirDrv, std::function<void()> tastiera,
                   QWidget* parent = nullptr);

} // namespace velkor
