// The device families as the rest of the program reaches them, filled by
// each family's start-up step:
//  - whether the family's device is fitted and running, as the device slot
//    cells of the information panel show it (RegistraAttiva);
//  - the family's settings window, as the tool window's device slots open
//    it (RegistraFinestra).
// A family that has not registered answers "not fitted" and opens nothing:
// its devices are not in the program yet. That is the one place that says
// so.
//
// Threads: steps register at creation and take their entries away when
// they free their objects; the drawing thread asks Attiva, the window
// thread opens windows. Each entry is copied out under the lock and called
// outside it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>

#include "tools/fin_campitor.h"

class QWidget;

namespace velkor {

// The families a device slot name can belong to.
enum class FamigliaDispositivi : int {
    Nessuna,
    Industria40Trattore,
    GuidaAuto,
    PiantaPali,
    Dispositivi1,
    Dispositivi2,
    DispositiviPP,
    Industria40Attrezzo,
    Inclinometro,
    Sezioni,
};
inline constexpr std::size_t kNumeroFamiglie = static_cast<std::size_t>(FamigliaDispositivi::Sezioni) + 1;

class FamiglieDispositivi {
public:
    // `attiva` empty: the family leaves (not fitted again).
    void RegistraAttiva(FamigliaDispositivi f, std::function<bool()> attiva);
    bool Attiva(FamigliaDispositivi f) const;

    // `apri` empty: the window leaves. Opening an unregistered window does
    // nothing and answers false.
    void RegistraFinestra(FinestraDispositivo f, std::function<void(QWidget*)> apri);
    bool ApriFinestra(FinestraDispositivo f, QWidget* parent) const;
    // The registered opener (empty when none), for a family that shares a
    // device button with another and chains to it.
    std::function<void(QWidget*)> Finestra(FinestraDispositivo f) const
    {
        std::lock_guard l(m_);
        return finestre_[static_cast<std::size_t>(f)];
    }

private:
    static constexpr std::size_t kNumeroFinestre = static_cast<std::size_t>(FinestraDispositivo::GestSezioni) + 1;

    mutable std::mutex m_;
    std::array<std::function<bool()>, kNumeroFamiglie> attive_;
    std::array<std::function<void(QWidget*)>, kNumeroFinestre> finestre_;
};

} // namespace velkor
