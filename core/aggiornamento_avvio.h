// The start-up update check and its hand-shake with the main window, on a
// worker of its own: the INF download and the update request may take long
// on a slow network, and on the watched computation thread they would get
// it restarted in the middle of them.
//
// Hand-shake (flags of ProgramState): the worker clears
// Aggiorn_InizioProcesso, fetches the INF files, asks the update server; a
// newer version sets Aggiorn_FaiRichiesta (the window asks the operator);
// Aggiorn_FaiDownload then makes it download and start the updater, which
// sets Aggiorn_ChiudiApp when ready. Every other way out of the check
// (nothing new, a refusal, a failed call, an exception, a stop at exit)
// sets Aggiorn_FineProcesso, from which on the window accepts touches: the
// terminal never stays locked because a check went wrong.
//
// The network calls are hooks of the update client; each must bound its
// own time (connect and transfer time-outs of a few seconds) and return
// when the stop token asks.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include "platform/clock.h"

namespace velkor {

struct ProgramState;

struct AggiornamentoHooks {
    // The INF files of the terminal's server folder (VKScaricamentoFileInfIniziale).
    std::function<void(std::stop_token)> ScaricaFileInf;
    // True when the update server has a newer version (VKAggiornamentoAutomaticoRichiesta).
    std::function<bool(std::stop_token)> RichiestaAggiornamento;
    // Downloads and starts the updater; true when the program must close
    // (VKAggiornamentoAutomaticoDownload).
    std::function<bool(std::stop_token)> DownloadAggiornamento;
};

class ControlloAggiornamentoAvvio {
public:
    // `ignoraAggiornamento`: /IGNOREAGG (the INF files are still fetched).
    ControlloAggiornamentoAvvio(ProgramState& programma, bool ignoraAggiornamento, AggiornamentoHooks hooks,
                                platform::Clock& clock = platform::systemClock());
    // Stops the worker and waits for it.
    ~ControlloAggiornamentoAvvio();
    ControlloAggiornamentoAvvio(const ControlloAggiornamentoAvvio&) = delete;
    ControlloAggiornamentoAvvio& operator=(const ControlloAggiornamentoAvvio&) = delete;

    void Avvia();
    void SegnalaArresto();
    // True when the worker has ended by the deadline (or never ran).
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);

    // The worker's body (tests run it on their own thread).
    void Esegui(std::stop_token stop);

private:
    bool dormi(std::uint32_t ms, const std::stop_token& stop);

    ProgramState& p_;
    bool ignora_;
    AggiornamentoHooks hooks_;
    platform::Clock& clock_;
    std::jthread thread_;
    std::atomic<bool> finito_{true};
};

} // namespace velkor
