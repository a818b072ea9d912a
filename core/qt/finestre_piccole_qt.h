// The small windows: the progress window for long loads (TFinCaricamento),
// the message with one OK button (TFinMessaggi) and the OK/cancel question
// of any size (TFinMostraMessaggio). All are centred and made when needed.
// Call them on the window thread.
#pragma once

#include <QDialog>

#include <string_view>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velkor {

class TFinCaricamento final : public QDialog {
    Q_OBJECT
public:
    explicit TFinCaricamento(QWidget* parent = nullptr);
    void Imposta(std::string_view testo, int totale);
    void Elabora(int posizione, bool veloce);

    QLabel* LbCaricamento = nullptr;
    QProgressBar* GgCaricamento = nullptr;

private:
    int totale_ = 0;
};

// Shows the progress window (not modal) with `testo` and a gauge of
// `totale`; a window already shown is reused.
void VKMostraCaricamento(std::string_view testo, int totale);
// Gauge at `posizione` (above the maximum: full), repainted at once; green,
// or in fast mode the green -> yellow -> red ramp.
void VKElaboraCaricamento(int posizione, bool veloce);
// Closes and frees the progress window.
void VKNascondiCaricamento();
// The progress window now shown, or null (tests).
TFinCaricamento* FinCaricamentoAperta();

class TFinMessaggi final : public QDialog {
    Q_OBJECT
public:
    explicit TFinMessaggi(std::string_view testo, QWidget* parent = nullptr);
    QLabel* LbMessaggi = nullptr;
    QPushButton* SbOk = nullptr;
};

// Warning sound 200, the message modally, then the click sound.
void VKShowMessage(std::string_view testo, QWidget* parent = nullptr);

class TFinMostraMessaggio final : public QDialog {
    Q_OBJECT
public:
    TFinMostraMessaggio(std::string_view testo, int larghezza, int altezza, bool aSinistra, bool trasp,
                        QWidget* parent = nullptr);
    bool OK = false;
    QLabel* LbTesto = nullptr;
    QPushButton* ImgCancel = nullptr;
    QPushButton* ImgOK = nullptr;
};

// F_MostraScelta: true when OK was touched.
bool F_MostraScelta(std::string_view testo, int larghezza, int altezza, bool aSinistra, bool trasp,
                    QWidget* parent = nullptr);

} // namespace velkor
