// Waiting in a test for what a peer or a worker does on its own thread:
// the condition is looked at every 10 ms until it holds or the time is up
// (generous, for a loaded machine: only a failing test waits it out).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace velkor::testpeers {

inline bool attendi(const std::function<bool()>& condizione,
                    std::chrono::milliseconds limite = std::chrono::seconds(15))
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (condizione())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condizione();
}

} // namespace velkor::testpeers
