#include "positioning/simulazione_posizione.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace velkor {
namespace {

void copiaValidita(TDoppiaAnt& a, const TPrecisione& p)
{
    a.NavValid = p.NavValid;
    a.IsFixed = p.IsFixed;
    a.Preciso = p.IsFixed;
    a.RMSLat = p.RMSLat;
    a.RMSLon = p.RMSLon;
}

} // namespace

SorgenteCasuale SorgenteCasualeMt(std::uint32_t seme)
{
    auto gen = std::make_shared<std::mt19937>(seme);
    return [gen](int massimo) {
        if (massimo < 1)
            return 0;
        return std::uniform_int_distribution<int>(0, massimo)(*gen);
    };
}

double SimulazioneValoreCasuale(const SorgenteCasuale& casuale, int Intervallo, double Range)
{
    if (Intervallo < 1 || !casuale)
        return 0.0;
    int r = casuale(Intervallo);
    if (r < 0)
        r = 0;
    if (r > Intervallo)
        r = Intervallo;
    return (r - Intervallo / 2.0) * Range / Intervallo;
}

void SimulazionePosBase(GnssRecords& r)
{
    TBaseInfo& base = r.Strumento.Base;
    if (!base.Prevista || base.Attiva)
        return;
    const TStatoGPS& s = r.Strumento.StatoGPS;
    base.StazID = "Simulation";
    base.Status = "OK";
    base.Est = s.EstGPSLat;
    base.Nord = s.NordGPSLat;
    base.Quota = s.Quota;
    base.Attiva = true;
}

void SimulazionePosSingolaAntenna(GnssRecords& r, const SorgenteCasuale& casuale)
{
    const auto simula = [&](THeadingRicevitore& h) {
        if (!h.Attivo)
            return;
        h.In_Inclin = SimulazioneValoreCasuale(casuale, 10, 4);
        h.In_DirezRMS = SimulazioneValoreCasuale(casuale, 10, 1);
        h.In_InclinRMS = SimulazioneValoreCasuale(casuale, 10, 1);
        h.In_DistanzaMR = 2 + SimulazioneValoreCasuale(casuale, 10, 0.1);
        h.Status = "OK";
    };
    simula(r.AlignNov);
    simula(r.HeadingU);
}

void SimulazioneDirSingolaAntenna(GnssRecords& r, const GeometriaSimulazione& g, const SorgenteCasuale& casuale)
{
    TStatoGPS& s = r.Strumento.StatoGPS;
    if (g.DueAntenne) {
        s.DirDaGPS -= g.OffsetRotazioneMasterSlave;
        if (r.AlignNov.Attivo)
            r.AlignNov.In_Direz = g.OffsetRotazioneMasterSlave + s.DirDaGPS;
        if (r.HeadingU.Attivo)
            r.HeadingU.In_Direz = g.OffsetRotazioneMasterSlave + s.DirDaGPS;
        return;
    }
    if (std::fabs(s.Speed) >= 2.0)
        s.DirDaGPS += SimulazioneValoreCasuale(casuale, 100, 40.0 / s.Speed);
    else
        s.DirDaGPS = casuale ? static_cast<double>(casuale(359)) : 0.0;
}

void SimulazionePosSecondaAntenna(GnssRecords& r, const GeometriaSimulazione& g, double direzione,
                                  const SorgenteCasuale& casuale)
{
    TDoppiaAnt& a2 = r.DoppioGPS;
    if (!a2.Attivo)
        return;
    const TStatoGPS& s = r.Strumento.StatoGPS;
    double e = s.EstGPSLat, n = s.NordGPSLat, q = s.Quota;
    if (g.DueAntenne) {
        if (g.AntenneLongitudinali) {
            if (g.MasterAvanti != g.PosizioneAttrezzo) {
                e = s.EstSlave;
                n = s.NordSlave;
                q = s.QuotaSlave;
            }
        } else {
            e = (e + s.EstSlave) / 2.0;
            n = (n + s.NordSlave) / 2.0;
            q = (q + s.QuotaSlave) / 2.0;
        }
    }
    const double ca = std::cos(direzione), sa = std::sin(direzione);
    // Ahead of the main antenna when it is on the implement or on an
    // excavator, behind it otherwise.
    const double verso = (g.EscavatoreAbilitato != g.AntennaSuAttrezzo) ? 1.0 : -1.0;
    e += verso * ca * 2.0;
    n += verso * sa * 2.0;
    const double d = SimulazioneValoreCasuale(casuale, 10, 0.1);
    e -= sa * d;
    n += ca * d;
    q += SimulazioneValoreCasuale(casuale, 10, 0.1);

    a2.Est = e;
    a2.Nord = n;
    a2.Quota = q;
    copiaValidita(a2, r.Strumento.Precisione);
    a2.ElabConDislOffset(s, g.OffsetDislivello12);
}

void SimulazionePosTerzaAntenna(GnssRecords& r, const GeometriaSimulazione& g, double direzione,
                                const SorgenteCasuale& casuale)
{
    TDoppiaAnt& a3 = r.TriploGPS;
    if (!a3.Attivo)
        return;
    const TStatoGPS& s = r.Strumento.StatoGPS;
    const double a = direzione + g.OffsetRotazioneMaster1Master3 * std::numbers::pi / 200.0;
    const double dist = 1.0 + SimulazioneValoreCasuale(casuale, 10, 0.1);
    a3.Est = s.EstGPSLat + std::cos(a) * dist;
    a3.Nord = s.NordGPSLat + std::sin(a) * dist;
    a3.Quota = s.Quota + SimulazioneValoreCasuale(casuale, 10, 0.1);
    copiaValidita(a3, r.Strumento.Precisione);
    a3.ElabConInclOffset(s, g.OffsetInclinazione13);
}

std::optional<PuntoCentroCampo> CalcolaEstNordCentroCampo(double RaggioCampo, double LatCentroCampo,
                                                          double LonCentroCampo, const TClassDatum& datum)
{
    if (!(RaggioCampo >= 0.0000001))
        return std::nullopt;
    const double lat = LatCentroCampo * GradiInRadianti;
    const double lon = LonCentroCampo * GradiInRadianti;
    double quota = 0.0;
    PuntoCentroCampo c;
    if (datum.Geografiche2Piane(lat, lon, quota, c.Est, c.Nord) != DatumStatus::Ok)
        return std::nullopt;
    return c;
}

} // namespace velkor
