// The dosing settings window and the flow-meter calibration dialog: show
// TFinGestDosaggio and TFinCalibrazioneFlussometro
// (tools/fin_gest_dosaggio.h). The controller link tells the open window the
// calibration text and the end of a calibration from its own thread; both
// are queued to the window thread.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/fin_gest_dosaggio.h"
#include "tools/qt/pagine_dispositivo.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace velkor {

// What the dosing and nozzle windows ask the operator; an empty member takes
// the terminal's own value editor or chooser.
struct InterazioniDosaggio {
    std::function<double(double valore, const EditorDosaggio& e, QWidget*)> Valore;
    std::function<std::string(const std::string& attuale, const std::vector<std::string>& righe, QWidget*)>
        ScegliElemento;
    // The on-screen keyboard (the lock page's fields).
    std::function<void()> MostraTastiera;
};

// The members left empty filled with the terminal's own.
InterazioniDosaggio ConInterazioniPredefinite(InterazioniDosaggio i);

// A window the controller link talks to while it is open. Any thread.
class FinestraTaratura {
public:
    virtual ~FinestraTaratura() = default;
    // The calibration dialog's upper text.
    virtual void TestoTaratura(const std::string& testo) = 0;
    // The calibration ended (the link has put the state back to 0): the
    // window shows the new value.
    virtual void TerminaTaratura() = 0;
    // The nozzle window is shown on its test page.
    virtual bool PaginaTestUgelli() const { return false; }
};

class TFinCalibrazioneFlussometroDialog final : public QDialog {
    Q_OBJECT
public:
    TFinCalibrazioneFlussometroDialog(const DipendenzeFinDosaggio& d, InterazioniDosaggio i, QWidget* parent = nullptr);
    // Window thread.
    void TestoTaratura(const std::string& testo);
    void reject() override;

private:
    TFinCalibrazioneFlussometro modello_;
    InterazioniDosaggio i_;
    QLabel* LbTaratura = nullptr;
    QPushButton* EdVolume = nullptr;
};

// The calibration of either window: state 1, the dialog shown modally.
// `aperta` tells the caller the open dialog (nullptr once it closed).
void F_CalibrazioneFlussometro(const DipendenzeFinDosaggio& d, const InterazioniDosaggio& i,
                               const std::function<void(TFinCalibrazioneFlussometroDialog*)>& aperta,
                               QWidget* parent);

class TFinGestDosaggioDialog final : public QDialog, public FinestraTaratura {
    Q_OBJECT
public:
    TFinGestDosaggioDialog(DipendenzeFinDosaggio d, InterazioniDosaggio i, QWidget* parent = nullptr);

    TFinGestDosaggio& Modello() { return modello_; }
    void TestoTaratura(const std::string& testo) override;
    void TerminaTaratura() override;

private:
    void aggiorna();
    void costruisciStriscia(QWidget* pagina);
    void editaValore(CampoDosaggio c);
    void editaLinea(LineaDosaggio l, int n);

    DipendenzeFinDosaggio d_;
    InterazioniDosaggio i_;
    TFinGestDosaggio modello_;
    TFinCalibrazioneFlussometroDialog* taratura_ = nullptr;

    // The paged frame and the port controls shared by the device windows.
    std::unique_ptr<PagineDispositivo> pagine_;
    std::unique_ptr<VistaPortaIndirizzo> porta_;
    QStackedWidget* PGDosaggio = nullptr;
    QLabel* LbPorta = nullptr;
    QComboBox* CbPorta = nullptr;
    QComboBox* CbIndir = nullptr;
    QPushButton* ImgBaudRate = nullptr;
    QPushButton* EdImpLitro = nullptr;
    QPushButton* EdNozzleNumber = nullptr;
    QPushButton* EdNozzleSpacing = nullptr;
    QPushButton* EdIdealSpraying = nullptr;
    std::vector<std::pair<QLabel*, QString>> didascalie_;
    // The section-line page.
    QPushButton* LbLineaG = nullptr;
    QPushButton* LbLineaP = nullptr;
    QPushButton* LbLineaP1 = nullptr;
    QPushButton* LbLineaP2 = nullptr;
    QPushButton* ImgStrisciaSx = nullptr;
    QPushButton* ImgStrisciaDx = nullptr;
    QWidget* striscia_ = nullptr;
    std::vector<std::pair<QPushButton*, QLabel*>> colonne_;
    // The automatic page.
    QPushButton* ImgAuto[3] = {nullptr, nullptr, nullptr};
};

// Create the window, show it modally, free it. `apri` is told of the open
// window (nullptr once it closes), for the controller link's calls.
int F_SetGestDosaggio(DipendenzeFinDosaggio d, InterazioniDosaggio i,
                      const std::function<void(FinestraTaratura*)>& apri = {}, QWidget* parent = nullptr);

} // namespace velkor
