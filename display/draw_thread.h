// The drawing thread: renders every page of the terminal into its own 32-bit
// picture, frame after frame, and hands each finished frame to the window.
//
// One pass of the loop (TDraw::Passo):
//  - while another thread pauses the drawing (the job lock held exclusive,
//    Grafica_PausaIntelligente) the loop waits at its top without touching
//    anything and without refreshing its heartbeat;
//  - heartbeat ThrLastTick; application state (0: idle, 3: leave);
//  - the frame's copy of position and headings, so every layer of the frame
//    draws the same fix;
//  - the refresh-rate rule: on the map page the heavy map is drawn at most
//    every GrpMain_RefreshRate ms; the frames in between repaint only the
//    information column and the button bar over the previous picture;
//  - the frame itself, under the job lock held shared (no restructuring of
//    the job can happen meanwhile); the map scene is left out while a
//    thread holds it back (Grafica_Wait);
//  - the hand-over to the window (FramePresenter), waiting at most
//    AttesaMostra for the window to show it;
//  - a short sleep when the frame took less than MinimoMsFrame, or
//    MinimoMsFrameMappa on the map page (the loop would otherwise take a
//    whole core);
//  - with a change signal (Cambio), the wait for the next change: a frame
//    is composed only when something it shows changed (a fix, a point, a
//    job, a command, a touch), and otherwise after AttesaMassima at the
//    latest (the clock, the message time-outs), AttesaLampeggio while a
//    flash text or icon blinks. The sleep above stays the ceiling of the
//    frame rate.
// An exception inside a frame ends that frame only (the window keeps the
// previous picture); the loop goes on.
//
// The layers of other parts of the terminal (map scene, button bar,
// information column, pages ...) are registered in TLivelliDisegno and
// called in the fixed order of the frame; an empty slot draws nothing.
//
// ThreadGrafico owns the running thread (ThrGraf) with its start and stop,
// as the window's resize handler and watchdog use them. A thread asked to
// stop that does not end within a bound is not waited for: it keeps its own
// TDraw alive and is joined once it ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/bottoni.h"
#include "core/job_lock.h"
#include "core/published.h"
#include "core/segnale_cambio.h"
#include "core/view_porta.h"
#include "display/draw_surface.h"
#include "display/flash_text.h"
#include "display/frame_presenter.h"
#include "display/immagini.h"
#include "display/presentazione.h"
#include "display/sovrapposizioni_dispositivi.h"
#include "platform/clock.h"

namespace velkor {

// Position and headings of one frame: antenna, vehicle centre, work point,
// second antenna (plane metres), current and tractor heading (mathematical
// radians).
struct TPosizioneFrame {
    double Pos_GPSLatEst = 0.0;
    double Pos_GPSLatNord = 0.0;
    double Pos_GPSCentEst = 0.0;
    double Pos_GPSCentNord = 0.0;
    double Pos_LavEst = 0.0;
    double Pos_LavNord = 0.0;
    double Pos_SlaveEst = 0.0;
    double Pos_SlaveNord = 0.0;
    double Pos_Direz = 0.0;
    double Pos_Direz2 = 0.0;
};

// The window, as the drawing thread sees it.
class FrameHost {
public:
    virtual ~FrameHost();
    // The client size now; frames are drawn at this size.
    virtual std::pair<int, int> DimensioniClient() const = 0;
};

// Stands in for the window where there is none (tests, benchmarks, a run
// without a display): a client size set from outside, and every published
// frame counts as shown at once.
class HostSenzaFinestra final : public FrameHost {
public:
    HostSenzaFinestra(FramePresenter& presenter, int width, int height);
    std::pair<int, int> DimensioniClient() const override;
    void ImpostaDimensioni(int width, int height);

private:
    std::atomic<int> width_;
    std::atomic<int> height_;
};

class TDraw;
using LivelloDisegno = std::function<void(TDraw&)>;

// The drawing routines of other parts of the terminal, in the order the frame
// calls them.
struct TLivelliDisegno {
    // Full-screen pages (FormVirtual 1, 2, 4, 5, 6; the start page, 3, is
    // drawn by the frame itself).
    LivelloDisegno DisegnaSettaggiGenFV;
    LivelloDisegno DisegnaGPSInfoFV;
    LivelloDisegno DisegnaNewJobFV;
    LivelloDisegno DisegnaJobManFV;
    LivelloDisegno DisegnaDxfManFV;
    // The map page: the scene, then the overlays.
    LivelloDisegno Disegna;
    LivelloDisegno DisegnaMessaggioAlto;
    LivelloDisegno DisegnaBottoni;
    LivelloDisegno DisegnaBussola;
    LivelloDisegno DisegnaAssiInclinati;
    LivelloDisegno DisegnaMacchinaFuoriRaggio;
    // The device panels, one named slot each, drawn in the slots' order
    // (display/sovrapposizioni_dispositivi.h).
    SovrapposizioniMappa SovrapposizioniDispositivi;
    LivelloDisegno ScriviInfo;
    // Every page.
    LivelloDisegno DisegnaAreaPulsanti;
    LivelloDisegno DisegnaOffSet;  // only with a job open, on the map page
    LivelloDisegno DisegnaInfo;
    // Webcam (phase 1: two small pictures, 2: the large one); the frame is
    // not cleared while they show.
    std::function<int()> FaseWebcam;  // 0 while the webcam timer does not run
    LivelloDisegno DisegnaWebCamPiccole;
    LivelloDisegno DisegnaWebCamGrande;
    std::function<bool()> LavoroAperto;
};

struct TDrawDeps {
    TViewPorta* ViewPorta = nullptr;          // required
    TVkMainButtons* GraphButton = nullptr;
    JobLock* Lock = nullptr;                  // the job lock; frames hold it shared
    const std::atomic<int>* AppStatus = nullptr;  // null: running
    FrameHost* Host = nullptr;                // null: the frame keeps its size
    FramePresenter* Presenter = nullptr;      // null: frames are not handed over
    platform::Clock* Clock = nullptr;         // null: the system clock
    std::shared_ptr<const TImmagini> Immagini;
    // The start page's pictures chosen anew once the devices run; when it
    // holds some, they replace Immagini on that page.
    const Published<TImmagini>* ImmaginiAggiornate = nullptr;
    std::function<TPosizioneFrame()> Posizione;
    std::function<int()> Lingua;  // language number (decides the text path)
    std::function<std::string()> TitoloFinP;
    std::function<std::string()> TestoAvviso;  // the start page's scrolling notice
    TLivelliDisegno Livelli;
    std::function<std::unique_ptr<Canvas>()> CreaCanvas;  // null: an AggCanvas
    std::chrono::milliseconds AttesaMostra{100};
    std::uint32_t MinimoMsFrame = 33;
    // On the map page: 60 frames per second (the map's static layers come
    // from cached pictures, so a frame costs a few milliseconds). The
    // smaller of the two applies there.
    std::uint32_t MinimoMsFrameMappa = 16;
    // Null: a frame after every sleep (the fixed pacing above).
    SegnaleCambio* Cambio = nullptr;
    std::chrono::milliseconds AttesaMassima{1000};
    std::chrono::milliseconds AttesaLampeggio{100};
};

class TDraw : public DrawSurface {
public:
    explicit TDraw(TDrawDeps deps);

    // Heartbeat: tick of the last pass that was not paused.
    std::atomic<platform::Tick> ThrLastTick{0};
    // Passes of the last whole second (frames per second).
    std::atomic<int> ThrFreqValue{0};
    // Frames drawn to the end (for the watchdog's information and tests).
    std::atomic<std::uint64_t> FrameCompleti{0};
    // False: a flat silver rectangle instead of the button bar.
    std::atomic<bool> DrawMainButtons{true};

    // This frame's copy of position and headings (drawing thread only).
    TPosizioneFrame Pos;

    TFlashText FlashTxt{0};
    TFlashText CounterTxt{1};
    TFlashIcon FlashIcon;
    TAvvisoScorrevole Avviso;

    // One pass of the loop; false when the loop must end.
    bool Passo(std::stop_token stop);
    // The thread body.
    void Execute(std::stop_token stop);
    // Clears the frame before drawing: only the information column on a
    // frame that skips the map, nothing while the webcam pictures form the
    // background, the whole picture otherwise.
    void PulisciAreaGrafica(bool SoloPulsantiEDati);

    const TDrawDeps& Deps() const { return deps_; }

private:
    platform::Clock& clock() const;
    void dormi(std::uint32_t ms, const std::stop_token& stop) const;
    void attendiCambio(const std::stop_token& stop);
    void disegnaFrame(bool saltaMappa, bool scena, platform::Tick now);

    TDrawDeps deps_;
    int ThrFreqCounter_ = 0;
    platform::Tick ThrFreqStart_ = 0;
    std::uint64_t cambioVisto_ = 0;  // the change count the last frame showed
    bool mappaRimandata_ = false;     // the last frame left the map out
};

class ThreadGrafico {
public:
    // How long a stop waits for the loop to end before leaving it running.
    static constexpr std::chrono::milliseconds kAttesaFine{1000};

    // `deps` makes the dependencies of each new drawing thread.
    explicit ThreadGrafico(std::function<TDrawDeps()> deps);
    ~ThreadGrafico();
    ThreadGrafico(const ThreadGrafico&) = delete;
    ThreadGrafico& operator=(const ThreadGrafico&) = delete;

    // Stops a running thread (then waits 100 ms) and starts a new one.
    void ThreadGraficoInizia();
    // Asks the thread to stop, waits for its end up to kAttesaFine and
    // forgets it (ThrGraf becomes empty) in every case.
    void ThreadGraficoFerma();
    std::shared_ptr<TDraw> ThrGraf() const;
    // Threads asked to stop that have not ended yet.
    int InSospeso();

private:
    struct Corsa {
        std::shared_ptr<TDraw> draw;
        std::shared_ptr<std::atomic<bool>> finita;
        std::jthread thread;
    };
    void raccogli();  // joins stopped threads that have ended (under m_)

    std::function<TDrawDeps()> deps_;
    mutable std::mutex m_;
    std::optional<Corsa> corrente_;
    std::vector<Corsa> sospesi_;
};

} // namespace velkor
