// The utility's main window: port list and CONNECT, the role and channel of
// the modem with SET PARAMETERS, ADVANCED for the rates, the frequency and
// the log. The exchanges with the modem run on a worker; while one runs the
// controls that would start another are off, and the window keeps
// answering.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "radioutil/impostazioni_ondaset.h"
#include "radioutil/utilita_radio.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace velkor {

class TForm2;

class TFinRadioSettingUtilityMain : public QWidget {
    Q_OBJECT
public:
    TFinRadioSettingUtilityMain(ConfigUtilitaRadio config, std::unique_ptr<CodiceSblocco> codice,
                                QWidget* parent = nullptr);
    ~TFinRadioSettingUtilityMain() override;

    // The modal messages ("Select COM!", "Error", ...). A message box by
    // default; tests put a recorder here.
    std::function<void(const QString&)> Messaggio;
    // Called when the advanced dialog is shown, before it runs (tests drive
    // it from here); the dialog is modal.
    std::function<void(TForm2&)> DialogoAperto;

    // The registers of the last whole block, with the role as chosen.
    std::optional<RegistriRadio> Registri() const { return registri_; }
    bool Occupato() const { return occupato_; }

    // What the advanced dialog's SET PARAMETERS asks for.
    void ImpostaBaudAir(std::uint8_t reg0);

private slots:
    void FormShow();
    void BtnConnectClick();
    void RadioButtonBaseClick();
    void RadioButtonBoxClick();
    void BtnChannelClick();
    void Timer1Timer();
    void BtnResetClick();

private:
    // Runs `scambio` on the worker and `poi` with its result on the window
    // thread.
    void avvia(std::function<EsitoScambio(UtilitaRadio&)> scambio, std::function<void(const EsitoScambio&)> poi);
    void concludi(const EsitoScambio& e, const std::function<void(const EsitoScambio&)>& poi);
    void aggiungiLog(const EsitoScambio& e);
    void mostraFrequenza();
    void abilitaComandi(bool si);
    void messaggio(const QString& testo);

    UtilitaRadio utilita_;
    std::unique_ptr<CodiceSblocco> codice_;
    std::optional<RegistriRadio> registri_;
    bool occupato_ = false;
    std::jthread lavoro_;

    QLabel* Label1 = nullptr;
    QLabel* LabelCom = nullptr;
    QComboBox* ComboBoxPortaCOM = nullptr;
    QPushButton* BtnConnect = nullptr;
    QLabel* LabelRole = nullptr;
    QRadioButton* RadioButtonBase = nullptr;
    QRadioButton* RadioButtonBox = nullptr;
    QLabel* LabelChan = nullptr;
    QLineEdit* EditChannel = nullptr;
    QPushButton* BtnChannel = nullptr;
    QLabel* lblfrequenza = nullptr;
    QPushButton* BtnReset = nullptr;
    QLabel* LabelLog = nullptr;
    QPlainTextEdit* Log = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace velkor
