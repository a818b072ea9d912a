#include "core/cmove.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"

namespace velkor {

const CMoveSample& CMove::Campione(int i) const
{
    // An index outside the kept samples is a caller's mistake; give the
    // oldest rather than memory that is not a sample.
    if (i < 0 || i >= count_)
        i = 0;
    return ring_[static_cast<std::size_t>((first_ + i) % kMaxCampioni)];
}

void CMove::SvuotaCampioni()
{
    first_ = 0;
    count_ = 0;
}

void CMove::dropOldest()
{
    if (count_ == 0)
        return;
    first_ = (first_ + 1) % kMaxCampioni;
    --count_;
}

void CMove::AddData(std::uint8_t stato, double E, double N, double dir, double speed, double time,
                    platform::Tick adesso, int frequenzaGPS)
{
    if (!rateChecked_) {
        rateChecked_ = true;
        LastCheckGpsRate = adesso;
    } else if (platform::ticksBetween(LastCheckGpsRate, adesso) > 29999) {
        MaxNumSavedData = std::clamp(frequenzaGPS, 1, kMaxCampioni);
        LastCheckGpsRate = adesso;
    }
    const int keep = std::clamp(MaxNumSavedData, 1, kMaxCampioni);
    if (count_ == kMaxCampioni)
        dropOldest();
    ring_[static_cast<std::size_t>((first_ + count_) % kMaxCampioni)] = CMoveSample{E, N, dir, speed, stato, time};
    ++count_;
    while (count_ > keep)
        dropOldest();
}

void CMove::Beep(platform::Tick adesso, const VKSuonaFn& suona)
{
    if (Status != kMoveIndietro)
        return;
    if (platform::ticksBetween(LastBackSound, adesso) > 3000) {
        LastBackSound = adesso;
        if (suona)
            suona(kSuonoRetromarcia);
    }
}

void CMove::CalcStatus(bool IsAlign, const CMoveContesto& ctx)
{
    if (Status == kMoveRiparti) {
        SvuotaCampioni();
        return;
    }
    if (!IsAlign) {
        Beep(ctx.Adesso, ctx.Suona);
        LastStatus = Status;
        return;
    }
    const THeadingRicevitore* src = (ctx.AlignNov && ctx.AlignNov->Attivo) ? ctx.AlignNov : ctx.HeadingU;
    const double H = src ? src->In_Direz : -100.0;
    const double S = src ? src->In_DirezRMS : 200.0;
    if (count_ <= 1) {
        Beep(ctx.Adesso, ctx.Suona);
        LastStatus = Status;
        return;
    }
    if (S > 5.0) {
        if (Status == kMoveIndietro)
            Status = kMoveAvanti;
        return;
    }
    const CMoveSample& oldest = Campione(0);
    const double D = Distanza2D(oldest.E, oldest.N, ctx.EstGPSCentro, ctx.NordGPSCentro);
    if (D < ctx.PrecPtDistMin) {
        if (Status == kMoveIndietro)
            Status = kMoveAvanti;
        return;
    }
    const double A = Cal_Azip(oldest.E, oldest.N, ctx.EstGPSCentro, ctx.NordGPSCentro) * 200.0 / std::numbers::pi;
    const bool farFromHeading =
        std::fabs(A - H) > 50.0 && std::fabs(A + 400.0 - H) > 50.0 && std::fabs(A - 400.0 - H) > 50.0;
    if (farFromHeading && Status == kMoveAvanti) {
        Status = kMoveIndietro;
        if (LastStatus != kMoveIndietro)
            LastBackSound = ctx.Adesso;
    }
    Beep(ctx.Adesso, ctx.Suona);
    LastStatus = Status;
}

} // namespace velkor
