/*
 * Runs the caller's steps on one thread and lets others stop it, with or without a deadline. Avvia
 * hands the steps to ciclo; attivo_ falls only after the ports are closed, and that change,
 * announced through fine_, is what AttendiArresto waits for before it joins.
 */
#include "devices/lavoratore_profilo40.h"

namespace velkor {

void LavoratoreProfilo40::Avvia(Passi p, std::chrono::milliseconds pausa)
{
    if (thread_.joinable())
        thread_.join(); // a worker that missed an earlier deadline
    // Raised before the thread exists, so an AttendiArresto right after the start cannot take the
    // worker for finished.
    attivo_ = true;
    thread_ = std::jthread([this, p = std::move(p), pausa](std::stop_token st) { ciclo(st, p, pausa); });
}

void LavoratoreProfilo40::ciclo(std::stop_token st, Passi p, std::chrono::milliseconds pausa)
{
    while (!st.stop_requested()) {
        bool riuscito = false;
        try {
            riuscito = p.Ciclo(st);
        } catch (...) {
            riuscito = false;
        }
        if (!riuscito && p.Abbandona) {
            try {
                p.Abbandona();
            } catch (...) {
            }
        }
        std::unique_lock lock(m_);
        fine_.wait_for(lock, pausa, [&st] { return st.stop_requested(); });
    }
    try {
        if (p.Fine)
            p.Fine();
    } catch (...) {
    }
    if (p.ChiudiPorte)
        p.ChiudiPorte();
    std::lock_guard lock(m_);
    attivo_ = false;
    fine_.notify_all();
}

void LavoratoreProfilo40::SegnalaArresto()
{
    thread_.request_stop();
    // Taking m_ after the request closes the gap between the worker's test of the token and its
    // sleep; otherwise the notify could be lost and the full pause would pass.
    std::lock_guard lock(m_);
    fine_.notify_all();
}

bool LavoratoreProfilo40::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    {
        std::unique_lock lock(m_);
        if (!fine_.wait_until(lock, scadenza, [this] { return !attivo_.load(); }))
            return false;
    }
    if (thread_.joinable())
        thread_.join();
    return true;
}

void LavoratoreProfilo40::Ferma()
{
    SegnalaArresto();
    if (thread_.joinable())
        thread_.join();
}

void DisattivaLavoratore(LavoratoreProfilo40& lav)
{
    if (!lav.Attivo())
        return;
    lav.SegnalaArresto();
    lav.AttendiArresto(std::chrono::steady_clock::now() + std::chrono::milliseconds(2000));
}

} // namespace velkor
