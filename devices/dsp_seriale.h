// What every serial implement device has in common: the manager decides
// from the current implement whether one of its models is fitted, opens the
// device port through the pool, and runs one worker that exchanges with the
// device at most once per period (200 ms), taking its turn on the port
// (turns 101..151) so that the devices sharing a port alternate.
//
// The worker sleeps between its cycles (it never spins) and is joined on
// stop: a restart never runs two workers on one port, and the port is
// released only once the worker has left it. A device that drives outputs
// (a steering board, a lock) puts them at rest on every way out: a stop,
// and a cycle that failed.
//
// Threads: AttivaThread, DisattThread, SegnalaArresto and AttendiArresto
// run on the window thread or the start-up sequence; the worker calls the
// device's own steps; the readings are published by each device behind
// atomics or its own lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "positioning/porte_usate.h"

namespace velkor {

// The port a device uses, from its settings record.
struct PortaDispositivo {
    std::string Porta;
    int BaudRate = 0;
};

// The period of the work cycles: one exchange per device every 200 ms.
inline constexpr std::chrono::milliseconds kPeriodoDispositivi{200};

// The common part of the program's links of a serial device.
struct DipendenzeDspSeriale {
    TPorteUsate* Porte = nullptr;
    // The named model is fitted: listed by the catalogue for the device's
    // group and standing in one of the current implement's device slots.
    std::function<bool(std::string_view modello)> Montato;
    // An event sound (VKSuona); may be empty.
    std::function<void(int codice)> Suona;
    // Tests shorten it.
    std::chrono::milliseconds Periodo = kPeriodoDispositivi;
};

// The manager's frame around a device family's interface (Interfaccia, a
// DispositivoGen of core). A final class fills the steps below and calls
// FermaLavoratore() in its own destructor (the worker calls its steps).
template <class Interfaccia>
class TDspSeriale : public Interfaccia {
public:
    explicit TDspSeriale(DipendenzeDspSeriale d) : base_(std::move(d)) {}
    ~TDspSeriale() override = default;
    TDspSeriale(const TDspSeriale&) = delete;
    TDspSeriale& operator=(const TDspSeriale&) = delete;

    bool ThreadAttivo() const override { return attivo_.load(); }

    void AttivaThread() override
    {
        std::lock_guard lt(mThread_);
        if (attivo_.load())
            return;
        // A worker asked to stop but not yet waited for ends first: never
        // two on one port.
        chiudi();
        if (!RiconosciModelli())
            return;
        const std::optional<PortaDispositivo> p = PortaCorrente();
        if (!p)
            return;
        Prepara();
        porta_ = *p;
        if (base_.Porte)
            base_.Porte->ApriPorta(porta_.Porta, porta_.BaudRate);
        portaAperta_ = true;
        {
            std::lock_guard l(mFine_);
            finito_ = false;
        }
        attivo_.store(true);
        lavoratore_ = std::jthread([this](std::stop_token st) { lavora(st); });
    }

    void DisattThread() override
    {
        std::lock_guard lt(mThread_);
        attivo_.store(false);
        chiudi();
    }

    void SegnalaArresto() override
    {
        std::lock_guard lt(mThread_);
        attivo_.store(false);
        lavoratore_.request_stop();
    }

    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza) override
    {
        std::lock_guard lt(mThread_);
        attivo_.store(false);
        lavoratore_.request_stop();
        {
            std::unique_lock l(mFine_);
            if (lavoratore_.joinable() && !cvFine_.wait_until(l, scadenza, [this] { return finito_; }))
                return false;
        }
        chiudi();
        return true;
    }

    // Work cycles run so far (tests and the information line).
    std::uint64_t Cicli() const { return cicli_.load(); }

protected:
    // The models of the family are looked up (their Mod flags set); true
    // when one is fitted.
    virtual bool RiconosciModelli() = 0;
    // The device's port from the current implement's settings; nullopt
    // without an implement.
    virtual std::optional<PortaDispositivo> PortaCorrente() const = 0;
    // The turn number on the port (101..151).
    virtual int Turno() const = 0;
    // Before the worker starts (fresh records).
    virtual void Prepara() {}
    // Once, in the worker's first turn (a wake-up byte).
    virtual void PrimoTurno(std::string_view porta, std::stop_token st)
    {
        (void)porta;
        (void)st;
    }
    // One work cycle, inside the turn.
    virtual void Ciclo(std::string_view porta, std::stop_token st) = 0;
    // Every output at rest, inside the turn: after a failed cycle and once
    // when the worker ends. Devices without outputs leave it.
    virtual void Riposo(std::string_view porta) { (void)porta; }
    // The device has outputs to put at rest.
    virtual bool HaUscite() const { return false; }

    const DipendenzeDspSeriale& Base() const { return base_; }
    void Suona(int codice) const
    {
        if (base_.Suona)
            base_.Suona(codice);
    }
    bool Montato(std::string_view modello) const { return base_.Montato && base_.Montato(modello); }

    // Stops and joins the worker and releases the port; for the final
    // class's destructor.
    void FermaLavoratore()
    {
        std::lock_guard lt(mThread_);
        attivo_.store(false);
        chiudi();
    }

private:
    // Under mThread_: the worker is stopped and joined, then the port is
    // released.
    void chiudi()
    {
        lavoratore_.request_stop();
        if (lavoratore_.joinable())
            lavoratore_.join();
        lavoratore_ = std::jthread();
        if (portaAperta_ && base_.Porte)
            base_.Porte->ChiudiPorta(porta_.Porta);
        portaAperta_ = false;
    }

    void lavora(std::stop_token st)
    {
        TPorteUsate* porte = base_.Porte;
        const std::string porta = porta_.Porta;
        bool primo = true;
        std::mutex m;
        std::condition_variable_any cv;
        auto prossimo = std::chrono::steady_clock::now();
        while (!st.stop_requested()) {
            {
                std::optional<TurnGuard> turno;
                if (porte)
                    turno.emplace(*porte, porta, Turno(), st);
                if (st.stop_requested())
                    break;
                // Without the turn the port is not open: the exchange does
                // nothing and reads nothing, and the device says so.
                try {
                    if (primo) {
                        primo = false;
                        PrimoTurno(porta, st);
                    }
                    Ciclo(porta, st);
                } catch (...) {
                    try {
                        Riposo(porta);
                    } catch (...) {
                    }
                }
                cicli_.fetch_add(1);
            }
            prossimo += base_.Periodo;
            const auto adesso = std::chrono::steady_clock::now();
            if (prossimo < adesso)
                prossimo = adesso;
            std::unique_lock l(m);
            cv.wait_until(l, st, prossimo, [] { return false; });
        }
        if (HaUscite() && porte) {
            // The rest command goes out whatever happened: the turn is waited
            // for without the stop (the other users' turns are short).
            try {
                TurnGuard turno(*porte, porta, Turno());
                Riposo(porta);
            } catch (...) {
            }
        }
        std::lock_guard l(mFine_);
        finito_ = true;
        cvFine_.notify_all();
    }

    DipendenzeDspSeriale base_;
    std::atomic<bool> attivo_{false};
    std::atomic<std::uint64_t> cicli_{0};
    std::mutex mThread_; // start and stop
    std::jthread lavoratore_;
    PortaDispositivo porta_;
    bool portaAperta_ = false;
    std::mutex mFine_;
    std::condition_variable cvFine_;
    bool finito_ = true;
};

} // namespace velkor
