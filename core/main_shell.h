// The main window's logic (TFinPrincipale without the window): the first
// showing of the start-up, the touch handler that turns touches into command
// codes, the keys and the mouse wheel, the four timers with the watchdog,
// the close request and the orderly shut-down CloseApp.
//
// The Qt window (app/fin_principale.h) only forwards its events here and
// carries out what this class asks through FinestraShell; tests drive the
// same methods tick by tick with a fake window and a fake clock. Every
// method runs on the window thread.
//
// Parts of the terminal that are built elsewhere plug in through
// ShellHooks and two small interfaces; an empty hook does nothing (the
// windows they would open stay closed, the pages they would take touches
// for do not exist yet).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/avvio.h"
#include "core/funzioni_grafiche.h"
#include "core/rettangoli.h"
#include "core/thread_sorvegliato.h"
#include "platform/clock.h"

namespace velkor {

struct TApp;
struct ProgramState;
class TWork;
class Traduzioni;

enum class TimerShell { Finestra, Sblocchi, Salva, Chiudi };

// The value editor's arguments (F_AggiornaValoreDouble).
struct ParametriValore {
    double Valore = 0.0;
    double Min = 0.0;
    double Max = 0.0;
    double Small = 0.0;
    double Medium = 0.0;
    double Big = 0.0;
    int Decimali = 0;
    bool Zero = false;
    bool Reverse = false;
    bool Trasp = false;
};

// What the shell asks of its window.
class FinestraShell {
public:
    virtual ~FinestraShell() = default;

    virtual void ImpostaTimer(TimerShell timer, bool attivo, std::uint32_t intervalloMs) = 0;
    virtual void ImpostaTitolo(const std::string& titolo) = 0;
    // 0 invisible .. 255 opaque.
    virtual void ImpostaOpacita(int alfa) = 0;
    virtual void CursoreAttesa(bool attivo) = 0;
    // Closes the window: the program ends.
    virtual void Chiudi() = 0;
    // Shows or hides the job-name box EdWorkName.
    virtual void MostraNomeLavoro(bool visibile) = 0;

    // Start-up: the letter question (nullopt when cancelled), the splash
    // window (modal, returns when it has faded out), the placement beside
    // the task bar (or 1024 x 768 with /USVGA), the client size.
    virtual std::optional<std::string> ChiediLettera(const std::string& caption, const std::string& prompt,
                                                     const std::string& proposta) = 0;
    virtual void MostraSplash() = 0;
    virtual void Posiziona(bool videoMode) = 0;
    virtual std::pair<int, int> DimensioniClient() const = 0;

    // Small windows of the core: the autosteer warning (true: accepted), the
    // value editor (the edited value, or the given one when cancelled), the
    // file the translation table is written to (nullopt: cancelled).
    virtual bool MostraAvvertenze() = 0;
    virtual double AggiornaValoreDouble(const ParametriValore& p) = 0;
    virtual std::optional<std::filesystem::path> FileTraduzioni() = 0;
};

// The simulated steering wheel of the autosteer (its simulator mode).
class SimulatoreVolante {
public:
    virtual ~SimulatoreVolante() = default;
    // The autosteer thread runs in simulator mode.
    virtual bool InSimulazione() const = 0;
    // Centre (PosXVolante, PosYVolante) and RaggioVolante of the drawn wheel.
    virtual int PosX() const = 0;
    virtual int PosY() const = 0;
    virtual int Raggio() const = 0;
    // PosVolante := VolanteDritto.
    virtual void Raddrizza() = 0;
    // The wheel reading as an angle (radians) and back.
    virtual double Angolo() const = 0;
    virtual void ImpostaAngolo(double radianti) = 0;
};

// The webcam view, as the touch handler sees it.
class WebcamShell {
public:
    virtual ~WebcamShell() = default;
    // 0 idle, 1 choosing a camera, 2 showing, negative: requests.
    virtual int Fase() const = 0;
    virtual void ImpostaFase(int fase) = 0;
    virtual void ImpostaCamera(int indice) = 0;
    // The two preview rectangles of phase 1.
    virtual std::pair<TRect, TRect> Anteprime() const = 0;
};

// The translation file: the settings file's name with ".LAN", beside it.
std::filesystem::path FileTraduzioni(const ProgramState& p);

struct ShellHooks {
    // Start-up (the steps of the first showing that other parts own).
    std::function<void(const std::string& titolo)> ImpostaTitoloApplicazione;
    std::function<void(Traduzioni&)> RegistraTesti;  // every unit's texts (Trad_InizializzaVoci)
    std::function<void(int StrColor)> VKImpostaColorePassata;
    std::function<void()> VelkorInizializza;
    std::function<void()> CreaTutteBmp;
    std::function<void(int canale)> VKApriComunicazione;
    std::function<void()> VKCalcolaPrecPtDistMin;
    // The start page's frame is published from now on (the program's test
    // output uses it).
    std::function<void()> PaginaIniziale;

    // Touches on the pages that take them themselves.
    std::function<void(int x, int y)> InterceptNewJob;
    std::function<void(int x, int y)> InterceptJobMan;  // stores the point and takes the touch
    std::function<void(int x, int y)> InterceptDxfMan;
    // Settings page: ApriFinestra := true, stores the point, step
    // multiplier := 0, takes the touch.
    std::function<void(int x, int y)> InterceptSettaggi;
    SimulatoreVolante* Volante = nullptr;
    WebcamShell* Webcam = nullptr;
    // Which device threads run (the lower panels follow them).
    std::function<TDispositiviAttivi()> DispositiviAttivi;

    // Windows requested through the flags of TmrFinestra.
    std::function<void()> F_SetCampitor;
    std::function<void()> F_SetGuidaAuto;
    // A refused autosteer warning: the autosteer is stopped, its device
    // removed from the implement and an open tool window refreshed.
    std::function<void()> AvvertenzeRifiutate;
    std::function<void()> F_SetGestDosaggio;
    std::function<void()> F_SetGestUgelli;
    // The direction-and-distance window from point A; true when it made
    // the new point B of the job.
    std::function<bool()> F_LavListPuntoB;
    // The fruit picker's points-per-kilo request: true (and the request
    // cleared) when its thread runs and asked; then the value is read,
    // edited and stored.
    std::function<bool()> PrendiRichiestaPuntiSuKili;
    std::function<double()> LeggiPuntiSuKili;
    std::function<void(double)> ScriviPuntiSuKili;

    // The update question (true: accepted). Absent: refused.
    std::function<bool()> F_ChiediAggiornamento;
    // The GNSS channel repair check of every channel (ThreadGPSControllo).
    std::function<void(platform::Tick ora, bool mappaMostrata)> ControlloCanali;

    // Jobs.
    std::function<void()> VKSalvaLavoroCorrente;
    std::function<void()> VKCopiaLavoroSuBuffer;
    std::function<void(int modo)> VKWorkContinua;
    std::function<bool(bool checkName)> VKCreaNuovoLavoro;
    // The last used job ([GENERAL] LastWork) is a demo job (DEMO=1 in its
    // file). Absent: it never is.
    std::function<bool()> UltimoLavoroDemo;
    // The local time of the automatic job name.
    std::function<std::time_t()> OraLocale;

    // Shut-down.
    std::function<void(bool apri)> ApriChiudiSezioni;
    std::function<void(int canale)> VKChiudiComunicazione;
    std::function<void()> ChiudiBluetooth;
    // VelkorTermina; false when a thread did not end within its bound.
    std::function<bool()> VelkorTermina;

    // Sounds (VKSuona unless a test listens).
    std::function<void(int)> Suona;
    // The on-screen keyboard for the job-name box.
    std::function<void()> MostraTastiera;
};

class MainShell {
public:
    // How long a watchdog restart and the shut-down wait for a thread.
    static constexpr std::chrono::milliseconds kAttesaThread{2000};
    // Exit code of a program that ended because a thread did not stop.
    static constexpr int kUscitaThreadBloccato = 3;

    MainShell(TApp& app, FinestraShell& finestra, platform::Clock& clock, ShellHooks hooks,
              std::string titoloEdizione, std::vector<std::string> argomenti);
    MainShell(const MainShell&) = delete;
    MainShell& operator=(const MainShell&) = delete;

    // Creation (AppStatus 0) and the first showing. False when the program
    // must end (the letter question was cancelled).
    void FormCreate();
    bool FormShow();

    // Input, in picture pixels.
    void DisegnoMouseDown(int x, int y);
    void DisegnoMouseUp();
    enum class Tasto { F1, F2, F12 };
    void FormKeyDown(Tasto tasto);
    // Wheel with the pointer at (x, y); delta > 0 away from the user.
    void FormMouseWheel(int x, int y, int delta);
    void FormResize(int w, int h);
    // The job-name box: its text changed / it was touched.
    void NomeLavoroCambiato(const std::string& testo);
    void NomeLavoroToccato();

    // Close query: true when the window may close now.
    bool FormCloseQuery();
    void FormClose();
    // A close asked from outside (SIGTERM, SIGINT, the session ending): the
    // program closes in order at the next watchdog tick.
    void RichiestaChiusura();

    // The four timers.
    void TmrFinestraTimer();
    void TmrSblocchiTimer();
    void TmrSalvaTimer();
    void TmrChiudiTimer();

    void CloseApp();
    void VKGestioneInizioAutomatico();
    void MostraTitoloProg();

    // The ticks the watchdog timer has counted (its tag).
    int Tag() const { return tag_; }
    // The bound of a thread stop (tests shorten it).
    void ImpostaAttesaThread(std::chrono::milliseconds limite) { attesaThread_ = limite; }

private:
    void suona(int codice) const;
    void riavvia(ThreadSorvegliato* t, std::atomic<int>& contatore, const char* nome);
    void abilitaBarraSottostante();
    bool toccoMappa(int x, int y);
    void avvisoTroppiLavori(int n);

    TApp& app_;
    FinestraShell& finestra_;
    platform::Clock& clock_;
    ShellHooks hooks_;
    std::string titoloEdizione_;
    std::vector<std::string> argomenti_;
    int tag_ = 0;
    bool inSblocchi_ = false;
    bool nomeLavoroVisibile_ = false;
    // False once a thread could not be stopped: no more restarts, the
    // program is closing.
    bool riavvioRiuscito_ = true;
    std::chrono::milliseconds attesaThread_ = kAttesaThread;
};

// FaseLavorazione of the job: its phase is the working phase of its mode (3
// in mode 3, 1 in mode 4, 2 in every other mode).
bool FaseLavorazioneLavoro(const TWork& work);

// The automatic job name of a local time: "yyyy_mm_dd_hh_nn".
std::string NomeLavoroAutomatico(std::time_t ora);

} // namespace velkor
