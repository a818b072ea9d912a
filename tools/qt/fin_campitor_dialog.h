// The tool settings window: shows TFinCampitor (tools/fin_campitor.h).
// Restarts of channels and device threads run on a worker while the window
// keeps painting (disabled, olive while stopping, green while starting);
// the alignment frame is fed from the computation thread through a queued
// call.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tools/fin_campitor.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace velkor {

// What the window asks the operator and the rest of the terminal; an empty
// member takes the terminal's own chooser, question or value editor.
struct InterazioniCampitor {
    std::function<std::string(const std::string& attuale, const std::vector<std::string>& righe, QWidget*)>
        ScegliElemento;
    std::function<int(int attuale, const std::vector<std::string>& righe, QWidget*)> ScegliPosizione;
    std::function<bool(const std::string& testo, int altezza, bool aSinistra, QWidget*)> Domanda;
    std::function<double(double valore, const EditorCampo& e, QWidget*)> Valore;
    // A device's settings window.
    std::function<void(FinestraDispositivo, QWidget*)> ApriFinestra;
    // The pick-list editor (TL_NAME, TL_TYPE) and the section editor.
    std::function<void(const std::string& codice, QWidget*)> ModificaLista;
    std::function<void(QWidget*)> CreaSezioni;
    // A frame button's code for the alignment procedure.
    std::function<void(const std::string& codice)> PulsanteAllineamento;
};

class TFinCampitorDialog final : public QDialog {
    Q_OBJECT
public:
    TFinCampitorDialog(DipendenzeFinCampitor d, InterazioniCampitor i, QWidget* parent = nullptr);

    TFinCampitor& Modello() { return modello_; }
    // Any thread: shows the alignment frame (queued to the window thread).
    void FinestraCalibrazione(const std::string& testo, const std::string& ok, const std::string& cancel);
    // Rebuild the slot lists (the device threads changed from outside).
    void AggiornamentoDispositivi();

private:
    void aggiorna();
    void costruisciPagine();
    std::vector<QWidget*> rigaValore(QWidget* pagina, int riga, const char* lettera, CampoCampitor c, const char* nome,
                    bool calcola = false);
    void sceltaDispositivo(bool trattore, int box);
    DipendenzeFinCampitor conRiavviiInSfondo(DipendenzeFinCampitor d);
    void inSfondo(const std::function<void()>& lavoro, bool ferma);

    InterazioniCampitor i_;
    TFinCampitor modello_;
    QLabel* LbPageNum = nullptr;
    QLabel* LbPageTitle = nullptr;
    QStackedWidget* PGCampitor = nullptr;
    QPushButton* EdToolNum = nullptr;
    QPushButton* ImgToolNumDel = nullptr;
    QPushButton* ImgToolNumAdd = nullptr;
    // Pages 1 and 2.
    QPushButton* EdToolName = nullptr;
    QPushButton* EdToolType = nullptr;
    QLabel* LbSections = nullptr;
    std::vector<QWidget*> rigaDistanzaLavoro_;
    std::vector<QWidget*> rigaSezioni_;
    std::array<QPushButton*, 2> EdDeviceTractor{};
    std::array<QPushButton*, 2> EdDeviceTool{};
    // Page 3.
    QComboBox* CbGPSModel = nullptr;
    std::array<QComboBox*, 3> CbGPSPort{};
    QComboBox* CbGPSFrequency = nullptr;
    QLabel* LbGPSPosizione = nullptr;
    // Pages 4 to 8.
    std::vector<std::pair<CampoCampitor, QLabel*>> valori_;
    QPushButton* ImgActAntApplyCorr = nullptr;
    QPushButton* ImgActAnt3ApplyCorr = nullptr;
    // The alignment frame.
    QFrame* FrmCalibrazione = nullptr;
    QLabel* LbTesto = nullptr;
    QPushButton* FrmImgOK = nullptr;
    QPushButton* FrmImgCancel = nullptr;
    bool occupato_ = false;
};

// Create the window, show it modally, free it. `apri` is told of the open
// window (nullptr once it closes), for the alignment frame and the
// refreshes asked from outside.
int F_SetCampitor(DipendenzeFinCampitor d, InterazioniCampitor i,
                  const std::function<void(TFinCampitorDialog*)>& apri = {}, QWidget* parent = nullptr);

} // namespace velkor
