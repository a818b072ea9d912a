/*
 * Copies the shared GNSS records out under their mutex, either the position group picked field by
 * field or the whole set.
 */
#include "core/gnss_state.h"

namespace velkor {

GnssSnapshot GnssState::Snapshot() const
{
    // The lock spans all the assignments below; a field added to GnssSnapshot keeps its default
    // until it is copied here too.
    std::lock_guard lock(m_);
    GnssSnapshot s;
    s.StatoGPS = r_.Strumento.StatoGPS;
    s.Precisione = r_.Strumento.Precisione;
    s.Base = r_.Strumento.Base;
    s.DoppioGPS = r_.DoppioGPS;
    s.TriploGPS = r_.TriploGPS;
    s.AlignNov = r_.AlignNov;
    s.HeadingU = r_.HeadingU;
    s.InclinNov = r_.InclinNov;
    s.SatUsati = r_.Strumento.Satelliti.SatUsati;
    s.SatVisibili = r_.Strumento.Satelliti.SatVisibili;
    s.ChkCom1_LastValidMessage = r_.Strumento.ChkCom1_LastValidMessage;
    s.ChkCom2_LastValidMessage = r_.Strumento.ChkCom2_LastValidMessage;
    s.ChkCom3_LastValidMessage = r_.Strumento.ChkCom3_LastValidMessage;
    return s;
}

GnssRecords GnssState::Copia() const
{
    std::lock_guard lock(m_);
    return r_;
}

} // namespace velkor
