/*
 * Advances the piston, hammer and levelling state machines from the inputs of the current cycle
 * and turns their states into cylinder demands. What they remember between cycles sits in
 * StatoAutomatismi, so the same object must be passed each time. The piston's transitions are
 * tested in order within a call, so a phase can start and end in one cycle when its sensor is
 * already on. A demand is overwritten only while a sequence needs it; otherwise the caller's value
 * passes through.
 */
#include "piledriver/automatismi_pianta_pali.h"

#include <algorithm>
#include <cmath>

namespace velkor {

namespace {

void suono(const SuonoFn& f, int n)
{
    if (f)
        f(n);
}

bool scaduto(bool armato, platform::Tick da, platform::Tick ora, double limite)
{
    return armato && static_cast<double>(platform::ticksBetween(da, ora)) > limite;
}

} // namespace

double GestionePistone(StatoAutomatismi& s, const TPiantaPaliDev& d, const IngressiPistone& in, double V,
                       double Max, const SuonoFn& suona)
{
    // 1 ends the outward phase, -1 ends the return, and 0 leaves both to the timers. An assigned
    // sensor gives 1 or -1, never 0.
    int lettura = 0;
    if (in.Scheda) {
        if (in.Scheda->RientraPistone)
            lettura = in.Scheda->FermaPistone ? -1 : 1;
    } else if (in.SensoreAssegnato)
        lettura = in.SensoreAttivo ? 1 : -1;
    s.PistoneRientro = lettura == 1;
    s.PistoneFineCorsa = lettura == -1;

    const double X = in.X;
    const double Y = in.Y;
    if (in.Automatico && in.Bersaglio && std::fabs(X) < d.LimiteMaxPisDx / 100.0 &&
        std::fabs(Y) < d.LimiteMaxPisDy / 100.0) {
        // A finished pile is not struck again while the machine stays in the window: from -1 only
        // a new N arms the piston. Leaving the window clears 1 and -1, but not a stroke under way
        // in 2 or 3.
        if (s.ValPistone == 0 || (s.ValPistone == -1 && s.LastPistN != in.N)) {
            s.ValPistone = 1;
            s.LastPistN = in.N;
        }
    } else if (s.ValPistone == 1 || s.ValPistone == -1)
        s.ValPistone = 0;

    const double go = std::fabs(static_cast<double>(d.LimitePropPisGo));
    const double rt = std::fabs(static_cast<double>(d.LimitePropPisRt));
    bool f;
    // With go at 500 and 3.6 km/h the lead is 0.5, so the stroke starts that far ahead of the
    // target. Otherwise the last step is projected on: Y 0.03 after 0.08 gives 0.03 - 0.05 =
    // -0.02, a change of sign, and the stroke starts one cycle before the crossing.
    if (d.PrecisionePistoneElevata)
        f = std::fabs(Y) < go * in.Velocita / 3600.0;
    else {
        const double segno = Y > 0 ? 1.0 : -1.0;
        f = Y * (Y - segno * std::fabs(Y - s.LastPistDY)) < 0;
    }

    if (in.PulsanteCorsa || (s.ValPistone == -1 && d.ImpulsoPistoneContinuo) ||
        (s.ValPistone == 1 && s.LastPistN == in.N && (Y * s.LastPistDY < 0 || f))) {
        suono(suona, 101);
        s.ValPistone = 2;
        s.PistTimer = in.Ora;
        s.PistArmato = true;
    }
    if (s.ValPistone == 2 && (scaduto(s.PistArmato, s.PistTimer, in.Ora, go) || s.PistoneRientro)) {
        suono(suona, 101);
        s.ValPistone = 3;
        s.PistTimer = in.Ora;
        s.PistArmato = true;
    }
    if (s.ValPistone == 3 && (scaduto(s.PistArmato, s.PistTimer, in.Ora, rt) || s.PistoneFineCorsa))
        s.ValPistone = -1;
    if (s.ValPistone < 2) {
        s.PistTimer = 0;
        s.PistArmato = false;
    }
    s.LastPistDY = Y;
    if (s.ValPistone == 2)
        return Max;
    if (s.ValPistone == 3)
        return -Max;
    return V;
}

bool GestioneMartello(StatoAutomatismi& s, const TPiantaPaliDev& d, bool movimento, bool fineCorsa, double& V,
                      double Max, const SuonoFn& suona)
{
    s.MartelloMovimento = movimento;
    s.MartelloFineCorsa = fineCorsa;
    if (movimento) {
        if (s.ValMartello == 0) {
            s.ValMartello = 1;
            suono(suona, 101);
        }
    } else
        s.ValMartello = 0;
    if (s.ValMartello > 0) {
        if (fineCorsa) {
            if (s.ValMartello == 1) {
                suono(suona, 101);
                s.ValMartello = 2;
                if (d.BloccaDiscesaMrtl)
                    s.ValMartello = 3;
                // Tested last, so the return wins when both options are set.
                if (d.AbilitaRisalitaMrtl)
                    s.ValMartello = 4;
            }
        } else
            s.ValMartello = (s.ValMartello == 4 || s.ValMartello == 5) ? 5 : 1;
    }
    // The return outlasts the end signal: 4 becomes 5 when it drops, and 5 holds until movimento
    // goes off.
    if (s.ValMartello == 4 || s.ValMartello == 5)
        V = -Max;
    return s.ValMartello >= 3;
}

void GestioneAltezza(StatoAutomatismi& s, const TPiantaPaliDev& d, const IngressiAltezza& in, double& L, double& R,
                     double Max)
{
    const double T = in.T;
    const bool oltre = s.FirstAltDX * T < 0;
    if (in.Automatico && s.ContAlt < 10 && s.ContAltError < 2 && std::fabs(T) > d.LimiteMinAlt) {
        if (s.ValAltezza == 0) {
            s.ValAltezza = 1;
            s.AltTimer = in.Ora;
            s.AltArmato = true;
            s.FirstAltDX = T;
        }
    } else if (!in.Automatico && s.LastAltAuto && s.ContAlt < 10) {
        // Lowering after the switch-off: it lasts while the condition holds.
        s.ValAltezza = 4;
    } else
        s.ValAltezza = 0;

    if (s.ValAltezza == 1 && scaduto(s.AltArmato, s.AltTimer, in.Ora, d.LimitePropAltUp)) {
        s.ValAltezza = 2;
        s.AltTimer = in.Ora;
    } else if (s.ValAltezza == 2 && scaduto(s.AltArmato, s.AltTimer, in.Ora, d.LimitePropAltDn)) {
        s.ValAltezza = 3;
        s.AltTimer = in.Ora;
        ++s.ContAlt;
        // Two pulses in a row that change T by less than 1.0 first reverse the push through
        // AltDislAlt; two more end the sequence, as ContAltError then stays at 2.
        s.ContAltError = std::fabs(T - s.LastAltDX) < 1.0 ? s.ContAltError + 1 : 0;
        s.LastAltDX = T;
        if (s.ContAltError >= 2 && !s.AltDislAlt) {
            s.ContAltError = 0;
            s.LastAltDX = 0.0;
            s.AltDislAlt = true;
        }
    } else if (s.ValAltezza == 3 && scaduto(s.AltArmato, s.AltTimer, in.Ora, d.LimitePropAltNo)) {
        s.ValAltezza = 2;
        s.AltTimer = in.Ora;
    }

    // During the lowering ContAlt counts cycles and LastAltAuto stays true, so after 3 pulses the
    // lowering lasts 7 cycles.
    if (s.ValAltezza == 4)
        ++s.ContAlt;
    else
        s.LastAltAuto = in.Automatico;
    if (s.ValAltezza == 0) {
        s.ContAlt = 0;
        s.ContAltError = 0;
        s.AltTimer = 0;
        s.AltArmato = false;
        s.FirstAltDX = 0.0;
        s.LastAltDX = 0.0;
        s.AltDislAlt = false;
    }

    switch (s.ValAltezza) {
    case 1:
        s.ForceAlt = -1.0;
        if (T > 0)
            L = -Max;
        else if (T < 0)
            R = -Max;
        break;
    case 2:
        // Past level the sign turns and the size halves on each pass: -1 gives 0.5, then 0.25.
        // AltDislAlt turns the sign once more, and the sign selects the cylinder below.
        s.ForceAlt = -std::fabs(s.ForceAlt) * (oltre ? -0.5 : 1.0) * (s.AltDislAlt ? -1.0 : 1.0);
        if (s.ForceAlt < 0) {
            if (T < 0)
                L = s.ForceAlt * Max;
            else if (T > 0)
                R = s.ForceAlt * Max;
        } else {
            if (T > 0)
                L = s.ForceAlt * Max;
            else if (T < 0)
                R = s.ForceAlt * Max;
        }
        break;
    case 4:
        s.ForceAlt = -1.0;
        L = -Max;
        R = -Max;
        break;
    default:
        break;
    }
}

double GestioneSpeedInclTrac(const TPiantaPaliDev& d, double tool, double trac, double velocita)
{
    double w = 0.0;
    // The tractor's share w grows with speed to at most a half: at 2 km/h with InclTracSpeedVal 4
    // it is 0.25. The tiny limit avoids a division by zero.
    if (d.InclTracSpeedOK)
        w = d.InclTracSpeedVal <= 1e-7 ? 0.5 : 0.5 * std::min(velocita / d.InclTracSpeedVal, 1.0);
    return (1.0 - w) * tool + w * trac;
}

} // namespace velkor
