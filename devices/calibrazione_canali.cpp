/*
 * Lets an operator edit the channel limits of one of two device records through a working copy in
 * whole numbers. The constructor picks the record by type and loads it, Passo changes one value
 * within bounds taken from its neighbours, Caption and Testo render the frames, and Salva stores
 * the copy. Timer and proportional values sit side by side in pairs, and k() selects the half that
 * is shown and edited, so switching the mapping loses neither half.
 */
#include "devices/calibrazione_canali.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/attrezzo.h"

namespace velkor {
namespace {

// Clamping before the conversion keeps the result within ten million tenths either way, which fits
// 32 bits; NaN and infinities become 0. Rounding is to the nearest tenth: 12.34 cm gives 123.
std::int32_t inDecimi(double cm)
{
    if (!std::isfinite(cm))
        return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(cm, -1e6, 1e6) * 10.0));
}

// The fields both records share, read and written the same way.
template <class Rec>
void leggi(const Rec& r, TFinSettaggiDspCalibrazione& f)
{
    f.Limite1Decimi = inDecimi(r.LimiteMinPos);
    f.Limite2Decimi = inDecimi(r.LimiteMaxPos);
    f.Limite1Int = {r.LimiteTimerMinPos, r.LimitePropMinPos};
    f.Limite2Int = {r.LimiteTimerMaxPos, r.LimitePropMaxPos};
    // The order is reversed here on purpose: this is the companion value, which belongs to the
    // other mapping. In timer mapping (index 0) it is a proportional value, in proportional
    // mapping (index 1) a time. scrivi has to keep the same order.
    f.Limite3Int = {r.LimitePropValPos, r.LimiteTimerValPos};
    f.LimiteLInt = {r.LimiteTimerLimPos, r.LimitePropLimPos};
    f.AbilitaProp = r.PropPos;
    f.AbilitaInv = r.InvertiPos;
}

template <class Rec>
void scrivi(const TFinSettaggiDspCalibrazione& f, Rec& r)
{
    r.LimiteMinPos = f.Limite1Decimi / 10.0;
    r.LimiteMaxPos = f.Limite2Decimi / 10.0;
    r.LimiteTimerMinPos = f.Limite1Int[0];
    r.LimitePropMinPos = f.Limite1Int[1];
    r.LimiteTimerMaxPos = f.Limite2Int[0];
    r.LimitePropMaxPos = f.Limite2Int[1];
    r.LimitePropValPos = f.Limite3Int[0];
    r.LimiteTimerValPos = f.Limite3Int[1];
    r.PropPos = f.AbilitaProp;
    r.InvertiPos = f.AbilitaInv;
}

} // namespace

std::int32_t ApplicaPasso(std::int32_t valore, std::int32_t passo, std::int32_t minimo, std::int32_t massimo)
{
    // The sum is taken in 64 bits so that it cannot overflow. Separate max and min calls also
    // allow crossed bounds, which std::clamp does not: value 5, step 0, bounds 0 and -3 give -3.
    std::int64_t v = static_cast<std::int64_t>(valore) + passo;
    v = std::max<std::int64_t>(v, minimo);
    v = std::min<std::int64_t>(v, massimo);
    return static_cast<std::int32_t>(v);
}

TFinSettaggiDspCalibrazione::TFinSettaggiDspCalibrazione(TAttrezzo& attrezzo, int tipo) : attrezzo_(attrezzo)
{
    DspCaterpillar = tipo == kCalibrazioneCaterpillar;
    Industria40Auto = tipo == kCalibrazioneIndustria40Auto;
    const auto t = attrezzo_.Corrente();
    if (!t || !Valido()) {
        // With both flags cleared Valido() is false, so Salva refuses to write the default values.
        DspCaterpillar = Industria40Auto = false;
        return;
    }
    if (DspCaterpillar)
        leggi(t->DspCaterpillarDev, *this);
    else
        leggi(t->Industria40AutoDev, *this);
    // A step of 0 only enforces the bounds, lower limits before upper ones: 50 and 40 tenths
    // become 40 and 40. Just the half of each pair chosen by k() is checked; the other stays as
    // read.
    for (Valore v : {Valore::Limite1Dbl, Valore::Limite2Dbl, Valore::Limite1Int, Valore::Limite2Int,
                     Valore::Limite3Int})
        Passo(v, 0);
}

std::int32_t TFinSettaggiDspCalibrazione::PassoBottone(int dimensione, bool su)
{
    const std::int32_t s = dimensione <= 0 ? 1 : dimensione == 1 ? 10 : 100;
    return su ? s : -s;
}

void TFinSettaggiDspCalibrazione::Passo(Valore v, std::int32_t s)
{
    const std::size_t i = static_cast<std::size_t>(k());
    switch (v) {
    case Valore::Limite1Dbl:
        // Subtracting the step makes an upward move stop one step short of the upper limit: 85 +
        // 10 under a limit of 100 gives 90, not 95.
        Limite1Decimi = ApplicaPasso(Limite1Decimi, s, 0, Limite2Decimi - s);
        // Not above 0 is 0, whatever the upper bound says.
        Limite1Decimi = std::max(Limite1Decimi, 0);
        break;
    case Valore::Limite2Dbl:
        // The mirror case: s is negative for Down, so 115 - 10 above a lower limit of 100 stops at
        // 110.
        Limite2Decimi = ApplicaPasso(Limite2Decimi, s, Limite1Decimi - s, kMassimoDecimi);
        break;
    case Valore::Limite1Int:
        Limite1Int[i] = ApplicaPasso(Limite1Int[i], s, 0, Limite2Int[i] - s);
        break;
    case Valore::Limite2Int:
        Limite2Int[i] = ApplicaPasso(Limite2Int[i], s, Limite1Int[i] - s, LimiteLInt[i]);
        break;
    case Valore::Limite3Int:
        // The companion value is in the other mapping's unit, so its ceiling comes from the other
        // half: in proportional mapping, a time limited by LimiteLInt[0].
        Limite3Int[i] = ApplicaPasso(Limite3Int[i], s, 0, LimiteLInt[1 - i]);
        break;
    }
}

std::string TFinSettaggiDspCalibrazione::Caption(Valore v) const
{
    const char* modo = AbilitaProp ? "Prop." : "Timer";
    switch (v) {
    case Valore::Limite1Dbl:
        return "Min Value";
    case Valore::Limite2Dbl:
        return "Max Value";
    case Valore::Limite1Int:
        return std::string("Min ") + modo;
    case Valore::Limite2Int:
        return std::string("Max ") + modo;
    case Valore::Limite3Int:
        return AbilitaProp ? "Timer" : "Prop.";
    }
    return {};
}

std::string TFinSettaggiDspCalibrazione::Testo(Valore v) const
{
    const std::size_t i = static_cast<std::size_t>(k());
    auto cm = [](std::int32_t decimi) {
        char b[32];
        // The sign is printed apart because integer division drops it: -5 tenths would otherwise
        // read "0.5 cm".
        std::snprintf(b, sizeof b, "%s%d.%d cm", decimi < 0 ? "-" : "", std::abs(decimi) / 10, std::abs(decimi) % 10);
        return std::string(b);
    };
    switch (v) {
    case Valore::Limite1Dbl:
        return cm(Limite1Decimi);
    case Valore::Limite2Dbl:
        return cm(Limite2Decimi);
    case Valore::Limite1Int:
        return std::to_string(Limite1Int[i]);
    case Valore::Limite2Int:
        return std::to_string(Limite2Int[i]);
    case Valore::Limite3Int:
        return std::to_string(Limite3Int[i]);
    }
    return {};
}

bool TFinSettaggiDspCalibrazione::Salva()
{
    // Without this check an unserved type would fall into the else branch below and overwrite the
    // row-following record.
    if (!Valido())
        return false;
    return attrezzo_.ModificaCorrente([this](TDatiAttrezzo& t) {
        if (DspCaterpillar)
            scrivi(*this, t.DspCaterpillarDev);
        else
            scrivi(*this, t.Industria40AutoDev);
    });
}

} // namespace velkor
