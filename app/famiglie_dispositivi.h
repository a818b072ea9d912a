// The device families as the rest of the program reaches them, filled by
// each family's start-up step:
//  - whether the family's device is fitted and running, as the device slot
//    cells of the information panel show it (RegistraAttiva);
//  - the family's settings window, as the tool window's device slots open
//    it (RegistraFinestra);
//  - for the two implement device groups, one window per device of the
//    group, in the group's order (RegistraFinestraGruppo): the group's slot
//    opens, one after the other, the window of each of its running devices
//    (each opener opens nothing while its device is stopped).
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

// A device's place among the windows of its group.
namespace posto_finestra {
// "Dispositivi 1"
inline constexpr int Caterpillar = 0;
inline constexpr int ControlloSemi = 1;
inline constexpr int Distanziometro = 2;
inline constexpr int MappeDiResa = 3;
inline constexpr int Pandrel = 4;
inline constexpr int ScannerMietitrebbia = 5;
inline constexpr int Vendemmiatrice = 6;
// "Dispositivi 2"
inline constexpr int ControlloPiombo = 0;
inline constexpr int SensoreUmidita = 1;
inline constexpr int kPosti = 7;
} // namespace posto_finestra

class FamiglieDispositivi {
public:
    // `attiva` empty: the family leaves (not fitted again).
    void RegistraAttiva(FamigliaDispositivi f, std::function<bool()> attiva);
    bool Attiva(FamigliaDispositivi f) const;

    // `apri` empty: the window leaves. Opening an unregistered window does
    // nothing and answers false.
    void RegistraFinestra(FinestraDispositivo f, std::function<void(QWidget*)> apri);
    // A group window's entry at `posto` (posto_finestra); `apri` empty:
    // the entry leaves. ApriFinestra calls the window's own opener, then
    // the group's entries in their order.
    void RegistraFinestraGruppo(FinestraDispositivo f, int posto, std::function<void(QWidget*)> apri);
    bool ApriFinestra(FinestraDispositivo f, QWidget* parent) const;

private:
    static constexpr std::size_t kNumeroFinestre = static_cast<std::size_t>(FinestraDispositivo::GestSezioni) + 1;

    mutable std::mutex m_;
    std::array<std::function<bool()>, kNumeroFamiglie> attive_;
    std::array<std::function<void(QWidget*)>, kNumeroFinestre> finestre_;
    std::array<std::array<std::function<void(QWidget*)>, posto_finestra::kPosti>, kNumeroFinestre> gruppi_;
};

} // namespace velkor
