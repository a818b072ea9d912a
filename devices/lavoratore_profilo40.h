// The worker every Industry 4.0 profile and the implement box share: one
// thread that runs a cycle, then waits the pause (or a stop), until it is
// told to stop; an abandoned or failed cycle puts the outputs to neutral;
// at the end a last step, then the ports close.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace velkor {

class LavoratoreProfilo40 {
public:
    struct Passi {
        // One cycle; false when the board did not answer (the cycle is
        // abandoned).
        std::function<bool(std::stop_token)> Ciclo;
        // After an abandoned or failed cycle: outputs neutral.
        std::function<void()> Abbandona;
        // Once when the loop ends (before the ports close).
        std::function<void()> Fine;
        std::function<void()> ChiudiPorte;
    };

    LavoratoreProfilo40() = default;
    ~LavoratoreProfilo40() { Ferma(); }

    bool Attivo() const { return attivo_.load(); }
    void Avvia(Passi p, std::chrono::milliseconds pausa);
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);
    void Ferma();

private:
    void ciclo(std::stop_token st, Passi p, std::chrono::milliseconds pausa);

    std::mutex m_;
    std::condition_variable fine_;
    std::atomic<bool> attivo_{false};
    std::jthread thread_;
};

// Stops a running worker within 2 s (it is left to end on its own when it
// misses the deadline; the next start joins it).
void DisattivaLavoratore(LavoratoreProfilo40& lav);

} // namespace velkor
