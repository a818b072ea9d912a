/*
 * Runs the update check on one worker thread, which talks to the window only through atomic flags
 * of ProgramState. Its waits are cut into short sleeps so that a stop request is noticed quickly,
 * and a guard object sets the closing flag on the ways out. finito_ tells the stopping side when
 * the worker is done.
 */
#include "core/aggiornamento_avvio.h"

#include <algorithm>

#include "core/log_errori.h"
#include "core/program_state.h"

namespace velkor {

ControlloAggiornamentoAvvio::ControlloAggiornamentoAvvio(ProgramState& programma, bool ignoraAggiornamento,
                                                         AggiornamentoHooks hooks, platform::Clock& clock)
    : p_(programma), ignora_(ignoraAggiornamento), hooks_(std::move(hooks)), clock_(clock)
{
}

ControlloAggiornamentoAvvio::~ControlloAggiornamentoAvvio()
{
    SegnalaArresto();
    if (thread_.joinable())
        thread_.join();
}

void ControlloAggiornamentoAvvio::Avvia()
{
    // A worker not yet joined, even if it has ended, makes a further call do nothing.
    if (thread_.joinable())
        return;
    // Cleared before the thread starts, or AttendiArresto could take a worker just started for an
    // ended one.
    finito_.store(false);
    thread_ = std::jthread([this](std::stop_token stop) {
        Esegui(stop);
        finito_.store(true);
    });
}

void ControlloAggiornamentoAvvio::SegnalaArresto()
{
    thread_.request_stop();
}

bool ControlloAggiornamentoAvvio::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    // A thread has no join with a time limit, so finito_ is polled; it is the worker's last step,
    // which keeps the join below short.
    while (!finito_.load()) {
        if (std::chrono::steady_clock::now() >= scadenza)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (thread_.joinable())
        thread_.join();
    return true;
}

bool ControlloAggiornamentoAvvio::dormi(std::uint32_t ms, const std::stop_token& stop)
{
    while (ms > 0) {
        if (stop.stop_requested())
            return false;
        // 25 ms is slept as 10, 10 and 5, with the stop token looked at before each.
        const std::uint32_t passo = std::min<std::uint32_t>(ms, 10);
        clock_.sleepFor(passo);
        ms -= passo;
    }
    return !stop.stop_requested();
}

void ControlloAggiornamentoAvvio::Esegui(std::stop_token stop)
{
    // Whatever way the check ends, touches are accepted afterwards, unless
    // the updater is taking over.
    struct Fine {
        ProgramState& p;
        ~Fine()
        {
            if (!p.Aggiorn_ChiudiApp.load())
                p.Aggiorn_FineProcesso.store(true);
        }
    } fine{p_};

    try {
        if (!dormi(500, stop))
            return;
        // Only the first run does the check.
        if (!p_.Aggiorn_InizioProcesso.exchange(false))
            return;
        if (hooks_.ScaricaFileInf) {
            // Caught here so that a failed INF download does not prevent the update request.
            try {
                hooks_.ScaricaFileInf(stop);
            } catch (...) {
                VKSalvaLOGErrori("Start-up INF download failed");
            }
        }
        if (ignora_ || !hooks_.RichiestaAggiornamento || stop.stop_requested())
            return;
        if (!hooks_.RichiestaAggiornamento(stop))
            return;
        p_.Aggiorn_FaiRichiesta.store(true);
        // The window asks the operator: a yes asks for the download, a no
        // ends the check.
        while (!stop.stop_requested()) {
            // The exchange consumes the request, so one yes starts one download.
            if (p_.Aggiorn_FaiDownload.exchange(false)) {
                if (hooks_.DownloadAggiornamento && hooks_.DownloadAggiornamento(stop))
                    p_.Aggiorn_ChiudiApp.store(true);
                return;
            }
            if (p_.Aggiorn_FineProcesso.load())
                return;
            dormi(50, stop);
        }
    } catch (...) {
        VKSalvaLOGErrori("Start-up update check failed");
    }
}

} // namespace velkor
