// The section editor window: shows TFCreaSez as a 611 x 296 dialog with a
// row of coloured panels (one per section, widths in proportion), the
// width buttons, add and delete, and the bar kind buttons.
#pragma once

#include <QDialog>

#include "guidance/fin_crea_sezioni.h"

class QFrame;
class QLabel;
class QPushButton;

namespace velkor {

class TFCreaSezDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFCreaSezDialog(TFCreaSez modello, QWidget* parent = nullptr);
    const TFCreaSez& Modello() const { return m_; }

    QLabel* LbDatiGen = nullptr;
    QLabel* LbSx = nullptr;
    QLabel* LbDx = nullptr;
    QFrame* PnlBarra = nullptr;
    QLabel* LbSel = nullptr;
    QLabel* LBLargSez = nullptr;
    QPushButton* SBSezNuova = nullptr;
    QPushButton* SBSezDel = nullptr;

private:
    void disegna();
    QPushButton* bottone(const char* nome, const QString& testo);

    TFCreaSez m_;
};

// F_CreaSezioni: runs the editor on the current implement of the tool list
// and applies the result on OK.
void F_CreaSezioni(TAttrezzo& attrezzo, QWidget* parent = nullptr);

} // namespace velkor
