// The autosteer warning (TFinAvvertenze): a text taller than its panel,
// paged with a scroll bar of large buttons; "accept" is enabled only once
// the operator has paged to the end (PaginazioneAvvertenze).
#pragma once

#include <QDialog>
#include <QImage>

#include "core/finestre_piccole.h"

class QLabel;
class QPushButton;
class QWidget;

namespace velkor {

class TFinAvvertenze final : public QDialog {
    Q_OBJECT
public:
    // `testo`: the warning picture; without one the terminal's own wording
    // is drawn at the panel's width.
    explicit TFinAvvertenze(QImage testo = {}, QWidget* parent = nullptr);

    bool Accettazione = false;
    const PaginazioneAvvertenze& Paginazione() const { return pag_; }

    QWidget* PnlTesto = nullptr;
    QLabel* ImgTesto = nullptr;
    QWidget* PnlBarra = nullptr;
    QPushButton* BtBarra_Up = nullptr;
    QPushButton* BtBarra_Down = nullptr;
    QWidget* PnlScroll = nullptr;
    QPushButton* BtnRifiuta = nullptr;
    QPushButton* BtnAccetta = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void applica();

    PaginazioneAvvertenze pag_;
};

// The warning picture with the terminal's wording (718 pixels wide).
QImage TestoAvvertenzeAutoguida();

// F_SetAvvertenze: true when accepted.
bool F_SetAvvertenze(QWidget* parent = nullptr);

} // namespace velkor
