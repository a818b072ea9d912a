// The planter's timed automatics, run once per control cycle: the
// planting-piston stroke, the hammer sequence and the levelling on the left
// and right height cylinders, with the blend of tool and tractor tilt the
// levelling uses.
//
// Timers run on the monotonic tick (unsigned differences, so a phase never
// ends early across the counter's wrap) with an explicit "armed" flag: a
// phase that starts at tick 0 ends by time like any other.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/dev_pianta_pali.h"
#include "core/servizi_dispositivi.h"
#include "platform/clock.h"

namespace velkor {

struct StatoAutomatismi {
    // Piston: 0 idle, 1 armed for LastPistN, 2 out, 3 back, -1 stroke done.
    int ValPistone = 0;
    std::int32_t LastPistN = 0;
    platform::Tick PistTimer = 0;
    bool PistArmato = false;
    double LastPistDY = 0.0;
    bool PistoneRientro = false, PistoneFineCorsa = false;
    // Hammer: 0 idle, 1 moving, 2 end, 3 end with descent blocked, 4 end
    // with automatic return, 5 returning.
    int ValMartello = 0;
    bool MartelloMovimento = false, MartelloFineCorsa = false;
    // Levelling: 0 idle, 1 first push, 2 pulse, 3 pause, 4 lowering.
    int ValAltezza = 0;
    int ContAlt = 0, ContAltError = 0;
    platform::Tick AltTimer = 0;
    bool AltArmato = false;
    double FirstAltDX = 0.0, LastAltDX = 0.0, ForceAlt = 1.0;
    bool LastAltAuto = false, AltDislAlt = false;
};

// The Industry 4.0 piston board's flags, when that board gives them.
using FlagsPistone = LetturaPistone;

struct IngressiPistone {
    platform::Tick Ora = 0;
    bool Automatico = false;
    bool Bersaglio = false; // a target pile (or the test point) is there
    std::int32_t N = 0;
    double X = 0.0, Y = 0.0;
    double Velocita = 0.0; // km/h
    bool PulsanteCorsa = false; // BtnPisGoRt pressed or held
    bool SensoreAssegnato = false, SensoreAttivo = false;
    // The piston board's reading; nullopt when no board gives one (the
    // planter's own sensor is read then).
    std::optional<FlagsPistone> Scheda;
};

using SuonoFn = std::function<void(int)>;

// Returns the demand: +Max going out, -Max coming back, V otherwise.
double GestionePistone(StatoAutomatismi& s, const TPiantaPaliDev& d, const IngressiPistone& in, double V,
                       double Max, const SuonoFn& suona);

// The hammer; V is set to -Max while returning. True when the sequence
// has the hammer (buttons, inversion and test are then ignored).
bool GestioneMartello(StatoAutomatismi& s, const TPiantaPaliDev& d, bool movimento, bool fineCorsa, double& V,
                      double Max, const SuonoFn& suona);

struct IngressiAltezza {
    platform::Tick Ora = 0;
    bool Automatico = false;
    double T = 0.0; // tilt across, degrees (already blended)
};
void GestioneAltezza(StatoAutomatismi& s, const TPiantaPaliDev& d, const IngressiAltezza& in, double& L, double& R,
                     double Max);

// Tool and tractor tilt blended by the GNSS speed (km/h).
double GestioneSpeedInclTrac(const TPiantaPaliDev& d, double tool, double trac, double velocita);

} // namespace velkor
