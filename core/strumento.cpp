/*
 * Copies a base's position between records and tells when the motion data cannot back a position
 * yet.
 */
#include "core/strumento.h"

namespace velkor {

void TBaseInfo::CopyTo(TBaseInfo& Dest) const
{
    Dest.Attiva = Attiva;
    Dest.X = X;
    Dest.Y = Y;
    Dest.Z = Z;
    Dest.Est = Est;
    Dest.Nord = Nord;
    Dest.Quota = Quota;
    Dest.TimeReadStr = TimeReadStr;
    Dest.TimeRead = TimeRead;
}

bool TStatoGPS::IsInvalidPos(int GPSFreq) const
{
    // With a decided status and one sample, a GPSFreq of 1 passes and 5 does not.
    return Moving.Status == kMoveSconosciuto || (Moving.NumCampioni() < 2 && GPSFreq > 1);
}

} // namespace velkor
