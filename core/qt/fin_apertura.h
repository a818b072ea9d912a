// The splash window (TFinApertura): borderless 800 x 600, centred, the
// picture fitted with its proportions kept and the maker's notice, faded in
// and out in 25 ms steps (DissolvenzaApertura). Shown modally; returns when
// it has faded out.
#pragma once

#include <QDialog>
#include <QImage>

#include <string_view>

#include "core/finestre_piccole.h"

class QLabel;
class QTimer;

namespace velkor {

class TFinApertura final : public QDialog {
    Q_OBJECT
public:
    // `immagine` may be empty (a plain panel then); `anno` goes into the
    // notice. Without fades (/NOTRANSP) the window only holds.
    TFinApertura(const QImage& immagine, std::string_view anno, bool dissolvenze, QWidget* parent = nullptr);

    QLabel* LbAvviso = nullptr;

private:
    void passo();

    DissolvenzaApertura dissolvenza_;
    QTimer* timer_ = nullptr;
    bool dissolvenze_ = true;
};

void MostraApertura(const QImage& immagine, std::string_view anno, bool dissolvenze, QWidget* parent = nullptr);

} // namespace velkor
