// The list chooser window (TFinScegliElemento): shows TScegliElemento
// (core/scegli_elemento.h), one item at a time between two arrows.
#pragma once

#include <QDialog>

#include <string>
#include <string_view>
#include <vector>

#include "core/scegli_elemento.h"

class QLabel;
class QPushButton;

namespace velkor {

class TFinScegliElemento final : public QDialog {
    Q_OBJECT
public:
    // The model must already know its starting item (Mostra).
    explicit TFinScegliElemento(const TScegliElemento& scelta, QWidget* parent = nullptr);

    const TScegliElemento& Modello() const { return s_; }

    QPushButton* SbSx = nullptr;
    QPushButton* SbDx = nullptr;
    QLabel* LbElemento = nullptr;
    QLabel* LbNumero = nullptr;
    QPushButton* ImgCancel = nullptr;
    QPushButton* ImgOK = nullptr;

private:
    void mostra();

    TScegliElemento s_;
};

// F_ScegliElemento: the chosen item's text; `testo` when the list is empty
// (no window) or the choice is cancelled. Lines are "text$colour$flag".
std::string F_ScegliElemento(std::string_view testo, const std::vector<std::string>& righe, bool numerato, bool trasp,
                             QWidget* parent = nullptr);
// F_ScegliPosizione: the chosen index; `posizione` for fewer than two lines
// (no window) or a cancelled choice.
int F_ScegliPosizione(int posizione, const std::vector<std::string>& righe, bool numerato, bool trasp,
                      QWidget* parent = nullptr);

} // namespace velkor
