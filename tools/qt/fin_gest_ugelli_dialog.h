// The nozzle controller window and the nozzle description editor: show
// TFinGestUgelli and TFinSettaggiUgelli (tools/fin_gest_ugelli.h).
//
// The lock page's fields are masked. Each change of the password or change
// code field is checked on a worker of the window (one hash check takes a
// noticeable time and would stall typing), in the order typed; the answers
// come back to the window thread. The typed text goes nowhere else.
#pragma once

#include <QDialog>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "tools/fin_gest_ugelli.h"
#include "tools/qt/fin_gest_dosaggio_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace velkor {

class ControlloSegretiUgelli;

class TFinGestUgelliDialog final : public QDialog, public FinestraTaratura {
    Q_OBJECT
public:
    // `dirDrv`: the tool folder (NOZZLES.INF). `ugelli`, `gatePwd`,
    // `gateCodice`: null for the program's own.
    TFinGestUgelliDialog(DipendenzeFinDosaggio d, InterazioniDosaggio i, std::filesystem::path dirDrv,
                         TTabellaUgelli* ugelli = nullptr, BackoffGate* gatePwd = nullptr,
                         BackoffGate* gateCodice = nullptr, QWidget* parent = nullptr);
    ~TFinGestUgelliDialog() override;

    TFinGestUgelli& Modello() { return modello_; }
    void TestoTaratura(const std::string& testo) override;
    void TerminaTaratura() override;
    bool PaginaTestUgelli() const override { return paginaTest_.load(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void aggiorna();
    void editaValore(CampoDosaggio c);
    void resetBlocco();
    void cambioConsentito();

    DipendenzeFinDosaggio d_;
    InterazioniDosaggio i_;
    std::filesystem::path dirDrv_;
    TTabellaUgelli* ugelli_;
    TFinGestUgelli modello_;
    TFinCalibrazioneFlussometroDialog* taratura_ = nullptr;
    std::atomic<bool> paginaTest_{false};

    // The paged frame and the port controls shared by the device windows.
    std::unique_ptr<PagineDispositivo> pagine_;
    std::unique_ptr<VistaPortaIndirizzo> porta_;
    QStackedWidget* PGUgelli = nullptr;
    std::vector<std::pair<QLabel*, QString>> didascalie_;
    // Page 1.
    QComboBox* CbPorta = nullptr;
    QPushButton* ImgBaudRate = nullptr;
    QPushButton* EdIdealSpraying = nullptr;
    QPushButton* EdLivelloAcqua = nullptr;
    // Page 2.
    QPushButton* EdTipoUgello = nullptr;
    QPushButton* ImgSetTipoUgello = nullptr;
    std::array<QPushButton*, 4> LbDescrUgello{};
    // Page 3.
    QPushButton* EdTestUgello = nullptr;
    std::array<QLabel*, 4> LbTestStato{};
    std::array<QLabel*, 4> LbTestNumero{};
    std::array<QPushButton*, 4> ImgTestStato{};
    // Page 4, the lock.
    QLineEdit* EdPassword = nullptr;
    QLineEdit* EdChangeCode = nullptr;
    QLineEdit* EdNewPassword = nullptr;
    QLabel* LbPassword = nullptr;
    QLabel* LbChangeCode = nullptr;
    QLabel* LbNewPassword = nullptr;
    QPushButton* ImgConfirm = nullptr;
    // Page 5, the machine.
    QPushButton* EdImpLitro = nullptr;
    QPushButton* EdNozzleNumber = nullptr;
    QPushButton* EdNozzleSpacing = nullptr;
    QComboBox* CbTipoNodo = nullptr;

    // Last: stopped and joined first, before the model it reads goes.
    std::unique_ptr<ControlloSegretiUgelli> controllo_;
};

class TFinSettaggiUgelliDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLarghezzaCampo = 96;
    static constexpr int kAltezzaCampo = 32;
    static constexpr int kSpazio = 8;
    static constexpr int kAltezzaNome = 40;
    static constexpr int kSpazioPannelli = 4;

    TFinSettaggiUgelliDialog(TTabellaUgelli& tabella, int tipo, std::filesystem::path dirDrv, QWidget* parent = nullptr);

private:
    void sposta();

    TFinSettaggiUgelli modello_;
    QWidget* vista_ = nullptr;
    QWidget* pannelli_ = nullptr;
    QPushButton* indietro_ = nullptr;
    QPushButton* avanti_ = nullptr;
    int larghezzaVista_ = 0;
};

// Create the window, show it modally, free it. `apri` is told of the open
// window (nullptr once it closes), for the controller link's calls. Opened
// from the map (`dallaMappa`, the main window as `parent`) it stands centred
// on the screen with its top at the main window's top.
int F_SetGestUgelli(DipendenzeFinDosaggio d, InterazioniDosaggio i, const std::filesystem::path& dirDrv,
                    const std::function<void(FinestraTaratura*)>& apri = {}, QWidget* parent = nullptr,
                    bool dallaMappa = false);
// The description editor for the type at `tipo` of the table.
int F_SettaggiUgelli(TTabellaUgelli& tabella, int tipo, const std::filesystem::path& dirDrv, QWidget* parent = nullptr);

} // namespace velkor
