#include "positioning/datum.h"

#include "positioning/angles.h"
#include "positioning/oblique_stereographic.h"

#include <cmath>

namespace velkor {

const char* toString(DatumStatus status)
{
    switch (status) {
    case DatumStatus::Ok: return "ok";
    case DatumStatus::InvalidInput: return "invalid coordinates";
    case DatumStatus::InvalidSystem: return "invalid reference system";
    case DatumStatus::InvalidZone: return "invalid zone";
    case DatumStatus::UnknownHemisphere: return "hemisphere not known";
    case DatumStatus::GridMissing: return "correction grid missing";
    case DatumStatus::GridInvalid: return "correction grid unreadable";
    case DatumStatus::OutsideGrid: return "outside the correction grid";
    case DatumStatus::GridNoData: return "no data in the correction grid";
    }
    return "unknown";
}

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFalsoNordSud = 10000000.0;

bool finiteGeographic(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= kPi / 2.0;
}

// ---------------------------------------------------------------------------
// Transverse Mercator series (Snyder): constants of the ellipsoid, worked out
// once at compile time.

struct TMSeries {
    double a, e2, ep2, k0;
    double m1, m2, m3, m4; // meridian arc: m1 phi - m2 sin2phi + m3 sin4phi - m4 sin6phi
    double p2, p4, p6, p8; // footpoint latitude series in e1
};

constexpr TMSeries tmSeries(const TClassEllissoide& el, double k0)
{
    const double e2 = el.Ecce_Sec;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    const double e1 = el.F / (2.0 - el.F);
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_3 * e1;
    return TMSeries{
        el.A,
        e2,
        e2 / (1.0 - e2),
        k0,
        1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0,
        3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0,
        15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0,
        35.0 * e6 / 3072.0,
        3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0,
        21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0,
        151.0 * e1_3 / 96.0,
        1097.0 * e1_4 / 512.0,
    };
}

constexpr TMSeries kUTM = tmSeries(EllissoideWGS84, 0.9996);

// Meridian arc from the equator; the multiple angles from sin and cos of phi.
double meridianArc(const TMSeries& s, double phi, double sinPhi, double cosPhi)
{
    const double sin2 = 2.0 * sinPhi * cosPhi;
    const double cos2 = cosPhi * cosPhi - sinPhi * sinPhi;
    const double sin4 = 2.0 * sin2 * cos2;
    const double cos4 = 1.0 - 2.0 * sin2 * sin2;
    const double sin6 = sin4 * cos2 + cos4 * sin2;
    return s.a * (s.m1 * phi - s.m2 * sin2 + s.m3 * sin4 - s.m4 * sin6);
}

// UTM origin latitude is 0, so M(phi0) is 0 and drops out.
DatumStatus utmForward(double lat, double lon, int zona, bool sud, double& est, double& nord)
{
    const TClassProiezione proi = proiezioneUTM(zona);
    const double dLambda = normalizeLongitude(lon - proi.OrigLongi);
    // The series means nothing a quarter of the globe away from its meridian.
    if (std::fabs(dLambda) > kPi / 2.0)
        return DatumStatus::InvalidInput;

    const TMSeries& s = kUTM;
    const double sinPhi = std::sin(lat);
    const double cosPhi = std::cos(lat);
    const double tanPhi = sinPhi / cosPhi;
    const double N = s.a / std::sqrt(1.0 - s.e2 * sinPhi * sinPhi);
    const double T = tanPhi * tanPhi;
    const double C = s.ep2 * cosPhi * cosPhi;
    const double A = dLambda * cosPhi;
    const double A2 = A * A;
    const double M = meridianArc(s, lat, sinPhi, cosPhi);

    const double x =
        s.k0 * N *
        (A + (1.0 - T + C) * A2 * A / 6.0 + (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * s.ep2) * A2 * A2 * A / 120.0);
    const double y =
        s.k0 * (M + N * tanPhi *
                        (A2 / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * A2 * A2 / 24.0 +
                         (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * s.ep2) * A2 * A2 * A2 / 720.0));
    const double e = proi.FO_Est + x;
    const double n = proi.FO_Nord + y + (sud ? kFalsoNordSud : 0.0);
    if (!std::isfinite(e) || !std::isfinite(n))
        return DatumStatus::InvalidInput;
    est = e;
    nord = n;
    return DatumStatus::Ok;
}

DatumStatus utmInverse(double est, double nord, int zona, bool sud, double& lat, double& lon)
{
    const TClassProiezione proi = proiezioneUTM(zona);
    const TMSeries& s = kUTM;
    const double x = est - proi.FO_Est;
    const double y = nord - proi.FO_Nord - (sud ? kFalsoNordSud : 0.0);

    const double mu = (y / s.k0) / (s.a * s.m1);
    const double sin2 = std::sin(2.0 * mu);
    const double cos2 = std::cos(2.0 * mu);
    const double sin4 = 2.0 * sin2 * cos2;
    const double cos4 = 1.0 - 2.0 * sin2 * sin2;
    const double sin6 = sin4 * cos2 + cos4 * sin2;
    const double sin8 = 2.0 * sin4 * cos4;
    const double phi1 = mu + s.p2 * sin2 + s.p4 * sin4 + s.p6 * sin6 + s.p8 * sin8;

    const double sinPhi1 = std::sin(phi1);
    const double cosPhi1 = std::cos(phi1);
    if (!(std::fabs(cosPhi1) > 1e-12)) // the footpoint at a pole: no meridian to measure from
        return DatumStatus::InvalidInput;
    const double tanPhi1 = sinPhi1 / cosPhi1;
    const double w = 1.0 - s.e2 * sinPhi1 * sinPhi1;
    const double N1 = s.a / std::sqrt(w);
    const double R1 = s.a * (1.0 - s.e2) / (w * std::sqrt(w));
    const double T1 = tanPhi1 * tanPhi1;
    const double C1 = s.ep2 * cosPhi1 * cosPhi1;
    const double D = x / (N1 * s.k0);
    const double D2 = D * D;

    const double phi =
        phi1 - (N1 * tanPhi1 / R1) *
                   (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - 9.0 * s.ep2) * D2 * D2 / 24.0 +
                    (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - 252.0 * s.ep2 - 3.0 * C1 * C1) * D2 * D2 *
                        D2 / 720.0);
    const double lambda =
        proi.OrigLongi + (D - (1.0 + 2.0 * T1 + C1) * D2 * D / 6.0 +
                          (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + 8.0 * s.ep2 + 24.0 * T1 * T1) * D2 * D2 * D /
                              120.0) /
                             cosPhi1;
    if (!std::isfinite(phi) || !std::isfinite(lambda) || std::fabs(phi) > kPi / 2.0)
        return DatumStatus::InvalidInput;
    lat = phi;
    lon = normalizeLongitude(lambda);
    return DatumStatus::Ok;
}

// ---------------------------------------------------------------------------
// Settings packed into one word so a reader always sees one whole set.

std::uint64_t pack(const ReferenceSettings& s)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.GPSZona)) |
           (static_cast<std::uint64_t>(static_cast<std::uint8_t>(s.GPSSistema)) << 32) |
           (static_cast<std::uint64_t>(static_cast<std::uint8_t>(s.GPSFuso)) << 40);
}

ReferenceSettings unpack(std::uint64_t v)
{
    ReferenceSettings s;
    s.GPSZona = static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xffffffffu));
    s.GPSSistema = static_cast<int>((v >> 32) & 0xffu);
    s.GPSFuso = static_cast<int>((v >> 40) & 0xffu);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

TClassDatum::TClassDatum(std::filesystem::path dirSupport, const platform::Clock* clock)
    : Stereo70_(std::move(dirSupport), clock)
{
    riferimento_.store(pack(ReferenceSettings{}), std::memory_order_relaxed);
}

DatumStatus TClassDatum::validateReference(const ReferenceSettings& s)
{
    if (s.GPSSistema != SistemaUTM && s.GPSSistema != SistemaStereo70 && s.GPSSistema != SistemaPulkovo)
        return DatumStatus::InvalidSystem;
    if (s.GPSFuso < 0 || s.GPSFuso > FusoMassimo)
        return DatumStatus::InvalidZone;
    // Only the zone "Romania" exists for Stereo 70 and Pulkovo; any other
    // value would leave the conversion without parameters.
    if (s.GPSSistema != SistemaUTM && s.GPSZona != 0)
        return DatumStatus::InvalidZone;
    return DatumStatus::Ok;
}

DatumStatus TClassDatum::setReference(const ReferenceSettings& settings)
{
    const DatumStatus status = validateReference(settings);
    if (status == DatumStatus::Ok)
        riferimento_.store(pack(settings), std::memory_order_release);
    return status;
}

ReferenceSettings TClassDatum::reference() const
{
    return unpack(riferimento_.load(std::memory_order_acquire));
}

PlaneFrame TClassDatum::frameForFix(double lat, double lon) const
{
    const ReferenceSettings s = reference();
    PlaneFrame frame;
    frame.Sistema = s.GPSSistema;
    if (s.GPSSistema == SistemaUTM) {
        frame.Zona = s.GPSFuso > 0 ? s.GPSFuso : TrovaFuso(lon);
        frame.emisfero = lat < 0.0 ? Hemisphere::South : Hemisphere::North;
    } else {
        frame.Zona = s.GPSZona;
        frame.emisfero = Hemisphere::North;
    }
    return frame;
}

int TClassDatum::TrovaFuso(double lon)
{
    double gradi = lon / GradiInRadianti;
    if (!std::isfinite(gradi))
        return 0;
    // 180 E is the same meridian as 180 W, the western edge of zone 1.
    // fmod is exact at any size, so the result is within one turn and the
    // cast below is always in range.
    if (gradi < -180.0 || gradi >= 180.0) {
        gradi = std::fmod(gradi + 180.0, 360.0);
        if (gradi < 0.0)
            gradi += 360.0;
        gradi -= 180.0;
    }
    const double f = gradi / 6.0 + 31.0;
    if (!(f >= FusoMinimo))
        return FusoMinimo;
    if (f >= FusoMassimo)
        return FusoMassimo;
    return static_cast<int>(f);
}

TClassEllissoide TClassDatum::ImpostaEllissoide(int sistema)
{
    switch (sistema) {
    case SistemaStereo70: return TClassStereo70::ImpostaEllissoide();
    case SistemaPulkovo: return TClassPulkovo::ImpostaEllissoide();
    default: return EllissoideWGS84;
    }
}

std::optional<TClassProiezione> TClassDatum::ImpostaProiezione(int sistema, int zona)
{
    switch (sistema) {
    case SistemaUTM:
        if (zona < FusoMinimo || zona > FusoMassimo)
            return std::nullopt;
        return proiezioneUTM(zona);
    case SistemaStereo70: return TClassStereo70::ImpostaProiezione(zona);
    case SistemaPulkovo: return TClassPulkovo::ImpostaProiezione(zona);
    default: return std::nullopt;
    }
}

std::optional<TClassScala> TClassDatum::ImpostaScala(int sistema, int zona, bool inverti)
{
    switch (sistema) {
    case SistemaUTM: return TClassScala{};
    case SistemaStereo70: return TClassStereo70::ImpostaScala(zona, inverti);
    case SistemaPulkovo: return TClassPulkovo::ImpostaScala(zona, inverti);
    default: return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Geographic <-> plane

DatumStatus TClassDatum::Geografiche2Piane(double lat, double lon, double& quota, double& est,
                                           double& nord) const
{
    return Geografiche2Piane(lat, lon, quota, frameForFix(lat, lon), est, nord);
}

DatumStatus TClassDatum::Geografiche2Piane(double lat, double lon, double& quota, const PlaneFrame& frame,
                                           double& est, double& nord) const
{
    if (!finiteGeographic(lat, lon) || !std::isfinite(quota))
        return DatumStatus::InvalidInput;

    switch (frame.Sistema) {
    case SistemaUTM: {
        const int zona = frame.Zona == 0 ? TrovaFuso(lon) : frame.Zona;
        if (zona < FusoMinimo || zona > FusoMassimo)
            return DatumStatus::InvalidZone;
        const bool sud = frame.emisfero == Hemisphere::South ||
                         (frame.emisfero == Hemisphere::Automatic && lat < 0.0);
        return utmForward(lat, lon, zona, sud, est, nord);
    }
    case SistemaStereo70:
        if (frame.Zona != 0)
            return DatumStatus::InvalidZone;
        return stereo70Forward(lat, lon, quota, est, nord);
    case SistemaPulkovo: {
        if (frame.Zona != 0)
            return DatumStatus::InvalidZone;
        double la = lat, lo = lon, q = quota;
        DatumStatus status = Geografiche2Geografiche(la, lo, q, SistemaPulkovo, 0, true);
        if (status != DatumStatus::Ok)
            return status;
        double e = 0.0, n = 0.0;
        status = TClassPulkovo::Geografiche2Piane(TClassPulkovo::ImpostaEllissoide(), ProiezioneStereo70, la, lo,
                                                  e, n);
        if (status != DatumStatus::Ok)
            return status;
        est = e;
        nord = n;
        quota = q;
        return DatumStatus::Ok;
    }
    default: return DatumStatus::InvalidSystem;
    }
}

DatumStatus TClassDatum::Piane2Geografiche(double est, double nord, double& quota, const PlaneFrame& frame,
                                           double& lat, double& lon) const
{
    if (!std::isfinite(est) || !std::isfinite(nord) || !std::isfinite(quota))
        return DatumStatus::InvalidInput;

    switch (frame.Sistema) {
    case SistemaUTM:
        if (frame.Zona < FusoMinimo || frame.Zona > FusoMassimo)
            return DatumStatus::InvalidZone;
        if (frame.emisfero == Hemisphere::Automatic)
            return DatumStatus::UnknownHemisphere;
        return utmInverse(est, nord, frame.Zona, frame.emisfero == Hemisphere::South, lat, lon);
    case SistemaStereo70:
        if (frame.Zona != 0)
            return DatumStatus::InvalidZone;
        return stereo70Inverse(est, nord, quota, lat, lon);
    case SistemaPulkovo: {
        if (frame.Zona != 0)
            return DatumStatus::InvalidZone;
        double la = 0.0, lo = 0.0, q = quota;
        DatumStatus status =
            TClassPulkovo::Piane2Geografiche(TClassPulkovo::ImpostaEllissoide(), ProiezioneStereo70, est, nord, la, lo);
        if (status != DatumStatus::Ok)
            return status;
        status = Geografiche2Geografiche(la, lo, q, SistemaPulkovo, 0, false);
        if (status != DatumStatus::Ok)
            return status;
        lat = la;
        lon = lo;
        quota = q;
        return DatumStatus::Ok;
    }
    default: return DatumStatus::InvalidSystem;
    }
}

DatumStatus TClassDatum::stereo70Forward(double lat, double lon, double& quota, double& est, double& nord) const
{
    double e = 0.0, n = 0.0;
    DatumStatus status =
        TClassStereo70::Geografiche2Piane(TClassStereo70::ImpostaEllissoide(), ProiezioneStereo70, lat, lon, e, n);
    if (status != DatumStatus::Ok)
        return status;
    status = Piane2Piane(e, n, SistemaStereo70, 0, true);
    if (status != DatumStatus::Ok)
        return status;
    // Either grid missing, or the point outside either, makes the position
    // unusable: without them it is up to a metre off.
    double q = quota;
    status = Stereo70_.TraslazGriglia(e, n, lat, lon, q, false);
    if (status != DatumStatus::Ok)
        return status;
    status = Stereo70_.TraslazGriglia(e, n, lat, lon, q, true);
    if (status != DatumStatus::Ok)
        return status;
    est = e;
    nord = n;
    quota = q;
    return DatumStatus::Ok;
}

DatumStatus TClassDatum::stereo70Inverse(double est, double nord, double& quota, double& lat, double& lon) const
{
    double e = est, n = nord;
    DatumStatus status = Stereo70_.TraslazGrigliaInversa(e, n);
    if (status != DatumStatus::Ok)
        return status;
    status = Piane2Piane(e, n, SistemaStereo70, 0, false);
    if (status != DatumStatus::Ok)
        return status;
    double la = 0.0, lo = 0.0;
    status = TClassStereo70::Piane2Geografiche(TClassStereo70::ImpostaEllissoide(), ProiezioneStereo70, e, n, la, lo);
    if (status != DatumStatus::Ok)
        return status;
    double zeta = 0.0;
    status = Stereo70_.Quasigeoide(la, lo, zeta);
    if (status != DatumStatus::Ok)
        return status;
    lat = la;
    lon = lo;
    quota += zeta;
    return DatumStatus::Ok;
}

// ---------------------------------------------------------------------------
// Earth-centred cartesian

DatumStatus TClassDatum::Geografiche2Cartesiane(double lat, double lon, double quota, int sistema, double& x,
                                                double& y, double& z)
{
    if (!finiteGeographic(lat, lon) || !std::isfinite(quota))
        return DatumStatus::InvalidInput;
    const TClassEllissoide el = ImpostaEllissoide(sistema);
    const double sinPhi = std::sin(lat);
    const double cosPhi = std::cos(lat);
    const double N = el.A / std::sqrt(1.0 - el.Ecce_Sec * sinPhi * sinPhi);
    x = (N + quota) * cosPhi * std::cos(lon);
    y = (N + quota) * cosPhi * std::sin(lon);
    z = (N * (1.0 - el.Ecce_Sec) + quota) * sinPhi;
    return DatumStatus::Ok;
}

DatumStatus TClassDatum::Cartesiane2Geografiche(double x, double y, double z, int sistema, double& lat, double& lon,
                                                double& quota)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return DatumStatus::InvalidInput;
    const TClassEllissoide el = ImpostaEllissoide(sistema);
    const double p = std::hypot(x, y);
    const double d = z / (1.0 - el.F);
    const double r = std::hypot(p, d);
    // The Earth's centre has no latitude or height.
    if (!(r > 0.0))
        return DatumStatus::InvalidInput;
    const double sinBeta = d / r;
    const double cosBeta = p / r;
    const double num = z + el.Ecce1_Sec * el.B * sinBeta * sinBeta * sinBeta;
    const double den = p - el.Ecce_Sec * el.A * cosBeta * cosBeta * cosBeta;
    const double g = std::hypot(num, den);
    if (!(g > 0.0))
        return DatumStatus::InvalidInput;
    const double sinPhi = num / g;
    const double cosPhi = den / g;
    const double N = el.A / std::sqrt(1.0 - el.Ecce_Sec * sinPhi * sinPhi);
    // Away from the poles the height is taken from the horizontal distance,
    // near them from the vertical one, whichever divides by the larger number.
    static const double cos675 = std::cos(67.5 * GradiInRadianti);
    const double h = std::fabs(cosPhi) > cos675 ? p / std::fabs(cosPhi) - N
                                                 : z / sinPhi - N * (1.0 - el.Ecce_Sec);
    const double phi = std::atan2(sinPhi, cosPhi);
    const double lambda = std::atan2(y, x);
    if (!std::isfinite(h) || !std::isfinite(phi) || !std::isfinite(lambda))
        return DatumStatus::InvalidInput;
    lat = phi;
    lon = lambda;
    quota = h;
    return DatumStatus::Ok;
}

// ---------------------------------------------------------------------------
// Transformations

DatumStatus TClassDatum::Piane2Piane(double& est, double& nord, int sistema, int zona, bool inverti)
{
    // The Pulkovo parameters are a spatial shift, not a plane one.
    if (sistema != SistemaUTM && sistema != SistemaStereo70)
        return DatumStatus::InvalidSystem;
    const auto scala = ImpostaScala(sistema, zona, inverti);
    if (!scala)
        return DatumStatus::InvalidZone;
    if (!std::isfinite(est) || !std::isfinite(nord))
        return DatumStatus::InvalidInput;
    const double theta = scala->Rotaz_Z * SecondiInRadianti;
    const double m = 1.0 + scala->Stiram * 1e-6;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double e = est;
    const double n = nord;
    est = (c * e - s * n) * m + scala->Delta_X;
    nord = m * (c * n + s * e) + scala->Delta_Y;
    return DatumStatus::Ok;
}

DatumStatus TClassDatum::Cartesiane2Cartesiane(double& x, double& y, double& z, int sistema, int zona, bool inverti)
{
    // The Stereo 70 parameters are a plane similarity, not a spatial shift.
    if (sistema != SistemaUTM && sistema != SistemaPulkovo)
        return DatumStatus::InvalidSystem;
    const auto stored = ImpostaScala(sistema, zona, false);
    if (!stored)
        return DatumStatus::InvalidZone;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return DatumStatus::InvalidInput;
    const TClassScala& t = *stored;
    const double rx = t.Rotaz_X * SecondiInRadianti;
    const double ry = t.Rotaz_Y * SecondiInRadianti;
    const double rz = t.Rotaz_Z * SecondiInRadianti;
    const double m = 1.0 + t.Stiram * 1e-6;
    const double x0 = x, y0 = y, z0 = z;
    if (!inverti) {
        // Coordinate-frame rotation (EPSG 9607), small-angle form.
        x = m * (x0 + rz * y0 - ry * z0) + t.Delta_X;
        y = m * (-rz * x0 + y0 + rx * z0) + t.Delta_Y;
        z = m * (ry * x0 - rx * y0 + z0) + t.Delta_Z;
    } else {
        // The reverse: translation taken off first, then the transposed
        // rotation and the scale divided out, as PROJ computes it; a round
        // trip then returns within hundredths of a millimetre, where the
        // negated parameter set would leave a millimetre or more.
        const double u = x0 - t.Delta_X;
        const double v = y0 - t.Delta_Y;
        const double w = z0 - t.Delta_Z;
        x = (u - rz * v + ry * w) / m;
        y = (rz * u + v - rx * w) / m;
        z = (-ry * u + rx * v + w) / m;
    }
    return DatumStatus::Ok;
}

DatumStatus TClassDatum::Geografiche2Geografiche(double& lat, double& lon, double& quota, int sistema, int zona,
                                                 bool inverti)
{
    if (sistema != SistemaUTM && sistema != SistemaPulkovo)
        return DatumStatus::InvalidSystem;
    if (!ImpostaScala(sistema, zona, inverti))
        return DatumStatus::InvalidZone;
    double x = 0.0, y = 0.0, z = 0.0;
    DatumStatus status = Geografiche2Cartesiane(lat, lon, quota, inverti ? SistemaUTM : sistema, x, y, z);
    if (status != DatumStatus::Ok)
        return status;
    status = Cartesiane2Cartesiane(x, y, z, sistema, zona, inverti);
    if (status != DatumStatus::Ok)
        return status;
    double la = 0.0, lo = 0.0, q = 0.0;
    status = Cartesiane2Geografiche(x, y, z, inverti ? sistema : SistemaUTM, la, lo, q);
    if (status != DatumStatus::Ok)
        return status;
    lat = la;
    lon = lo;
    quota = q;
    return DatumStatus::Ok;
}

} // namespace velkor
