/*
 * Runs up to two webcams from a timer thread and keeps their latest frames for drawing. Callers
 * set the wanted view in fase_ and the camera for the large view in subFase_; about once a second
 * passo() compares these with the slots and opens, restarts or stops cameras. Frames enter through
 * fotogramma, wait in their slot and are fetched with Prendi. m_ guards the cameras and their
 * geometry, while each slot's own m guards its frame state. SegnalaArresto must come before
 * AttendiArresto.
 */
#include "devices/webcam.h"

#include <cstdlib>

namespace velkor {

// Returns list positions of the first two matching names, with -1 for a place not filled. For USB
// Camera, Other, Integrated Webcam the result is 0 and 2.
std::array<int, 2> CamereWebcam(const std::vector<std::string>& nomi)
{
    std::array<int, 2> out{-1, -1};
    int trovate = 0;
    for (std::size_t i = 0; i < nomi.size() && trovate < 2; ++i)
        if (nomi[i].find("USB Camera") != std::string::npos || nomi[i].find("Integrated Webcam") != std::string::npos)
            out[static_cast<std::size_t>(trovate++)] = static_cast<int>(i);
    return out;
}

TWebcam::TWebcam(std::shared_ptr<SorgenteCamere> sorgente, std::function<std::pair<int, int>()> areaMappa,
                 bool abilitato)
    : sorgente_(std::move(sorgente)), areaMappa_(std::move(areaMappa)), abilitato_(abilitato)
{
}

TWebcam::~TWebcam()
{
    // The timer is joined before the cameras are stopped, otherwise a tick still running could
    // open one again.
    SegnalaArresto();
    if (timer_.joinable())
        timer_.join();
    FermaCamere();
}

void TWebcam::Abilitazione(bool attiva)
{
    abilitato_.store(attiva);
    if (!attiva) {
        // Switched off: nothing shown, no camera left running.
        fase_.store(0);
        subFase_.store(0);
        FermaCamere();
    }
    // Taking the lock before notifying keeps the wake-up from falling between the timer's check of
    // abilitato_ and its wait.
    std::lock_guard l(mAttesa_);
    cv_.notify_all();
}

// A negative value is a fresh request, which also restarts cameras already running; the tick turns
// -2 into 2, or into 0 if nothing could be shown.
void TWebcam::ImpostaFase(int fase)
{
    fase_.store(fase);
}

void TWebcam::ImpostaCamera(int indice)
{
    subFase_.store(indice == 1 ? 1 : 0);
}

std::pair<TRect, TRect> TWebcam::Anteprime() const
{
    std::lock_guard l(m_);
    auto r = [&](int i) {
        const Slot& s = slot_[static_cast<std::size_t>(i)];
        if (!s.Inizializzato)
            return TRect{};
        return TRect{s.Left, s.Top, s.Left + s.Width, s.Top + s.Height};
    };
    return {r(0), r(1)};
}

bool TWebcam::SlotAvviato(int slot) const
{
    std::lock_guard l(m_);
    return slot >= 0 && slot < 2 && slot_[static_cast<std::size_t>(slot)].Inizializzato;
}

// Callers hold m_. The camera is stopped before s.m is taken, because Ferma may wait for a frame
// being delivered, and fotogramma needs s.m to finish: holding it here could deadlock.
void TWebcam::reimposta(int i, bool inizializzato)
{
    Slot& s = slot_[static_cast<std::size_t>(i)];
    if (s.Camera) {
        s.Camera->Ferma(); // no frame of it arrives any longer
        s.Camera.reset();
    }
    s.Left = s.Top = s.Width = s.Height = 0;
    std::lock_guard l(s.m);
    s.Inizializzato = inizializzato;
    s.InEsecuzione = false;
    s.Ultimo.reset(); // a drawing thread holding it keeps it alive
}

void TWebcam::fotogramma(int i, const FotogrammaWebcam& f)
{
    if (f.Larghezza <= 0 || f.Altezza <= 0 ||
        f.Pixel.size() < static_cast<std::size_t>(f.Larghezza) * static_cast<std::size_t>(f.Altezza) * 4)
        return;
    Slot& s = slot_[static_cast<std::size_t>(i)];
    {
        std::lock_guard l(s.m);
        if (s.InEsecuzione || !s.Inizializzato)
            return; // the last one still waits to be drawn
        // Claims the slot before the copy, so the copying can run without the lock while further
        // frames are dropped.
        s.InEsecuzione = true;
    }
    // Copied whole before it is published.
    auto copia = std::make_shared<FotogrammaWebcam>(f);
    std::lock_guard l(s.m);
    // Checked again because the lock was released during the copy and the slot may have been reset
    // meanwhile.
    if (s.Inizializzato)
        s.Ultimo = std::move(copia);
    else
        s.InEsecuzione = false;
}

// The image stays in the slot, so calls before the next frame return the same one. A new frame
// replaces the pointer and leaves images already handed out untouched.
std::optional<TWebcam::Quadro> TWebcam::Prendi(int slot)
{
    if (slot < 0 || slot > 1)
        return std::nullopt;
    Quadro q;
    {
        std::lock_guard l(m_);
        const Slot& s = slot_[static_cast<std::size_t>(slot)];
        q.Left = s.Left;
        q.Top = s.Top;
    }
    Slot& s = slot_[static_cast<std::size_t>(slot)];
    std::lock_guard l(s.m);
    if (!s.Inizializzato || !s.Ultimo)
        return std::nullopt;
    q.Immagine = s.Ultimo;
    s.InEsecuzione = false; // drawn: the next frame may come in
    return q;
}

void TWebcam::Passo()
{
    // Said outside the lock: the message goes to the screen's mailbox.
    if (passo() && NessunaCamera)
        NessunaCamera();
}

bool TWebcam::passo()
{
    std::lock_guard l(m_);
    const int v0 = fase_.load();
    const int vista = std::abs(v0);
    const int mostrata = subFase_.load();
    std::array<int, 2> camere{-1, -1};
    if (vista > 0 && sorgente_)
        camere = CamereWebcam(sorgente_->Nomi());
    const auto [mapW, mapH] = areaMappa_ ? areaMappa_() : std::pair<int, int>{0, 0};
    int massimo = 0;
    for (int i = 0; i < 2; ++i) {
        Slot& s = slot_[static_cast<std::size_t>(i)];
        // Per slot, v starts as the requested view and becomes 0 when the slot should be off or
        // could not start.
        int v = v0;
        // Only the camera shown runs in the large view.
        if (vista > 0 && (camere[static_cast<std::size_t>(i)] < 0 || (vista == 2 && i != mostrata)))
            v = 0;
        // Below 1 covers both 0 (stop) and a negative request (stop, then reopen below in the new
        // layout). On later ticks v is positive and a running camera is left alone.
        if (v < 1 && s.Inizializzato)
            reimposta(i, false);
        if (std::abs(v) > 0 && !s.Inizializzato) {
            std::unique_ptr<CameraCattura> cam = sorgente_->Apri(camere[static_cast<std::size_t>(i)]);
            if (!cam) {
                v = 0;
            } else {
                // The slot is marked initialised before Avvia, because fotogramma discards frames
                // for a slot that is not.
                reimposta(i, true);
                const std::vector<DimensioneCamera> dim = cam->Dimensioni();
                int scelta = -1;
                // The small view takes the first size; the large one takes the first that covers
                // the map both ways. With none, scelta stays -1 and the rectangle stays empty.
                for (std::size_t k = 0; k < dim.size() && scelta < 0; ++k)
                    if (vista == 1 || (dim[k].Larghezza >= mapW && dim[k].Altezza >= mapH))
                        scelta = static_cast<int>(k);
                if (scelta >= 0) {
                    s.Width = dim[static_cast<std::size_t>(scelta)].Larghezza;
                    s.Height = dim[static_cast<std::size_t>(scelta)].Altezza;
                    if (vista == 1) {
                        // Centres two previews side by side: on a map 1000 wide with 320-wide
                        // previews the margin is 180, giving Left 180 and 500.
                        s.Left = i * s.Width + (mapW - 2 * s.Width) / 2;
                        s.Top = 0;
                    } else {
                        // A picture larger than the map gets negative offsets and overhangs
                        // evenly: 1280 on 800 gives -240.
                        s.Left = (mapW - s.Width) / 2;
                        s.Top = (mapH - s.Height) / 2;
                    }
                }
                // Stored before starting, so that reimposta can stop and release it if Avvia
                // fails.
                s.Camera = std::move(cam);
                if (!s.Camera->Avvia(scelta, [this, i](const FotogrammaWebcam& f) { fotogramma(i, f); })) {
                    reimposta(i, false);
                    v = 0;
                }
            }
        }
        massimo = std::max(massimo, std::abs(v));
    }
    // A touch that came during the tick wins over the tick's result.
    int atteso = v0;
    // The request becomes the view actually reached, as a positive number. If it falls to 0, only
    // a negative v0 is reported: a camera lost during a running view ends it without a message.
    if (fase_.compare_exchange_strong(atteso, massimo) && massimo == 0) {
        subFase_.store(0);
        return v0 < 0; // a requested view found no camera to show
    }
    return false;
}

void TWebcam::FermaCamere()
{
    std::lock_guard l(m_);
    for (int i = 0; i < 2; ++i)
        reimposta(i, false);
}

void TWebcam::ciclo(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        {
            std::unique_lock l(mAttesa_);
            cv_.wait(l, stop, [this] { return abilitato_.load(); });
            if (stop.stop_requested())
                break;
            // The predicate is never true, so a notification does not shorten the pause; only a
            // stop request does. The enabled flag is read again afterwards because it may have
            // changed in that second.
            cv_.wait_for(l, stop, std::chrono::seconds(1), [] { return false; });
        }
        if (stop.stop_requested())
            break;
        if (abilitato_.load())
            Passo();
    }
}

void TWebcam::Avvia()
{
    // Does nothing while a timer exists; after AttendiArresto has joined it, a new one can be
    // started.
    if (!timer_.joinable())
        timer_ = std::jthread([this](std::stop_token s) { ciclo(s); });
}

void TWebcam::SegnalaArresto()
{
    if (timer_.joinable())
        timer_.request_stop();
    std::lock_guard l(mAttesa_);
    cv_.notify_all();
}

bool TWebcam::AttendiArresto(std::chrono::steady_clock::time_point)
{
    // A tick is short (a camera's stop is bounded by its own kit).
    if (timer_.joinable())
        timer_.join();
    FermaCamere();
    return true;
}

} // namespace velkor
