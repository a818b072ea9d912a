// The webcam view: up to two USB cameras shown on the map in place of the
// map, two small pictures side by side (view 1) or one camera enlarged
// (view 2).
//
// A one-second tick (Passo) runs the view's state machine: a request (view
// -1 or -2) restarts every found camera with the layout of the requested
// view, views 1 and 2 keep running cameras as they are and start or stop a
// camera that came or went, view 0 stops both. The cameras of a slot are
// the (slot+1)-th capture device whose name holds "USB Camera" or
// "Integrated Webcam"; the other devices keep their place in the numbering.
//
// Frames: a camera's frame is copied whole into a fresh buffer and only then
// published to its slot, so the drawing thread never sees a torn frame; while
// a published frame waits to be drawn, new frames are dropped (the capture
// rate follows the drawing). The drawing thread keeps the buffer it took
// alive until it is done with it, so a slot reset or a late frame never frees
// a buffer in use.
//
// Threads: Passo and the requests on any thread (one lock), the frame
// callbacks on the capture's threads, Prendi on the drawing thread. A
// camera's Ferma returns only once no callback of it runs any longer.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/main_shell.h"

namespace velkor {

// A frame: B, G, R, A bytes (opaque), rows packed.
struct FotogrammaWebcam {
    std::vector<std::uint8_t> Pixel;
    int Larghezza = 0;
    int Altezza = 0;
};

struct DimensioneCamera {
    int Larghezza = 0;
    int Altezza = 0;
};

// One opened capture device.
class CameraCattura {
public:
    virtual ~CameraCattura() = default;
    // The sizes it can capture, in its own order.
    virtual std::vector<DimensioneCamera> Dimensioni() const = 0;
    // Starts at size `dimensione` (an index of Dimensioni; -1: its own);
    // every frame goes to `suFotogramma`, on any thread.
    virtual bool Avvia(int dimensione, std::function<void(const FotogrammaWebcam&)> suFotogramma) = 0;
    // Stops; no callback runs once it returns.
    virtual void Ferma() = 0;
};

// The capture devices of the terminal.
class SorgenteCamere {
public:
    virtual ~SorgenteCamere() = default;
    // Their names, in the system's order.
    virtual std::vector<std::string> Nomi() const = 0;
    // Opens the device at `indice` of Nomi (nullptr when it cannot).
    virtual std::unique_ptr<CameraCattura> Apri(int indice) = 0;
};

// The indices in `nomi` of the cameras of slot 0 and 1 (-1: none).
std::array<int, 2> CamereWebcam(const std::vector<std::string>& nomi);

class TWebcam final : public WebcamShell {
public:
    // `areaMappa`: the map's width and height in pixels now.
    TWebcam(std::shared_ptr<SorgenteCamere> sorgente, std::function<std::pair<int, int>()> areaMappa,
            bool abilitato);
    ~TWebcam() override;
    TWebcam(const TWebcam&) = delete;
    TWebcam& operator=(const TWebcam&) = delete;

    // The settings row "WEBCAM": the timer runs while switched on.
    void Abilitazione(bool attiva);
    bool Abilitato() const { return abilitato_.load(); }

    // --- WebcamShell (touches, code 1111)
    int Fase() const override { return fase_.load(); }
    void ImpostaFase(int fase) override;
    void ImpostaCamera(int indice) override;
    std::pair<TRect, TRect> Anteprime() const override;
    int SubFase() const { return subFase_.load(); }

    // Code 1111: view 1 requested.
    void Richiedi() { ImpostaFase(-1); }

    // One tick of the timer.
    void Passo();
    // Called by the tick that finds no camera for a requested view (set
    // before Avvia).
    std::function<void()> NessunaCamera;

    // For the drawing thread: the frame waiting in slot `i` and its place;
    // taking it lets the next frame in. nullopt when none waits or the
    // slot is not started.
    struct Quadro {
        std::shared_ptr<const FotogrammaWebcam> Immagine;
        int Left = 0, Top = 0;
    };
    std::optional<Quadro> Prendi(int slot);
    // The slot's place and size (for the previews), and whether it runs.
    bool SlotAvviato(int slot) const;

    // The timer: a tick every second while switched on.
    void Avvia();
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);
    // Stops both cameras (at exit, before the drawing thread ends).
    void FermaCamere();

private:
    struct Slot {
        int Left = 0, Top = 0, Width = 0, Height = 0;
        bool Inizializzato = false;
        std::unique_ptr<CameraCattura> Camera;
        // The newest frame, waiting to be drawn (InEsecuzione) or drawn.
        std::mutex m;
        std::shared_ptr<const FotogrammaWebcam> Ultimo;
        bool InEsecuzione = false;
    };
    bool passo();
    void reimposta(int i, bool inizializzato);
    void fotogramma(int i, const FotogrammaWebcam& f);
    void ciclo(std::stop_token stop);

    std::shared_ptr<SorgenteCamere> sorgente_;
    std::function<std::pair<int, int>()> areaMappa_;
    std::atomic<bool> abilitato_;
    std::atomic<int> fase_{0};
    std::atomic<int> subFase_{0};
    mutable std::mutex m_; // the slots' layout and cameras; one tick at a time
    std::array<Slot, 2> slot_;
    std::mutex mAttesa_;
    std::condition_variable_any cv_;
    std::jthread timer_;
};

} // namespace velkor
