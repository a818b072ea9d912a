// Parameters of the three reference systems the terminal converts positions
// into, and the small value types every conversion works with.
//
// The parameter sets are plain constant values: each conversion takes the set
// it needs by value, so the three GNSS reader threads and the window thread can
// convert at the same time through one datum without sharing any working
// storage.
#pragma once

#include <cstdint>
#include <numbers>

namespace velkor {

// Reference systems, as stored in [GPS] Sistema.
inline constexpr int SistemaUTM = 0;
inline constexpr int SistemaStereo70 = 1;
inline constexpr int SistemaPulkovo = 2;

inline constexpr int FusoMinimo = 1;  // UTM zones run from 1 to 60
inline constexpr int FusoMassimo = 60;

// Outcome of a conversion. Anything but Ok means the outputs were not written
// and the position must not be used.
enum class DatumStatus : std::uint8_t {
    Ok,
    InvalidInput,      // coordinates not finite, out of range, or outside what the projection covers
    InvalidSystem,     // Sistema is not 0, 1 or 2, or the operation does not exist for it
    InvalidZone,       // UTM zone not 1..60 (or 0 where a zone must be given); Zona not 0 for Stereo 70 / Pulkovo
    UnknownHemisphere, // UTM plane to geographic without the hemisphere of the frame
    GridMissing,       // a Stereo 70 correction grid file is not in the support folder
    GridInvalid,       // a grid file could not be read or its header does not describe its content
    OutsideGrid,       // the point is outside a correction grid (or too near its border)
    GridNoData,        // a node of the interpolation window holds the no-data value 999
};

const char* toString(DatumStatus status);

inline constexpr double GradiInRadianti = std::numbers::pi / 180.0;
inline constexpr double SecondiInRadianti = std::numbers::pi / (180.0 * 3600.0);

// Ellipsoid: semi-major axis, semi-minor axis, flattening, first and second
// eccentricity squared.
struct TClassEllissoide {
    double A = 0.0;
    double B = 0.0;
    double F = 0.0;
    double Ecce_Sec = 0.0;
    double Ecce1_Sec = 0.0;

    static constexpr TClassEllissoide Imposta(double a, double f)
    {
        TClassEllissoide e;
        e.A = a;
        e.F = f;
        e.B = a * (1.0 - f);
        e.Ecce_Sec = f * (2.0 - f);
        e.Ecce1_Sec = e.Ecce_Sec / ((1.0 - f) * (1.0 - f));
        return e;
    }
};

// Projection: false easting and northing, scale factor at the origin, and
// the origin (latitude, central meridian) in radians.
struct TClassProiezione {
    double FO_Est = 0.0;
    double FO_Nord = 0.0;
    double Scala = 0.0;
    double OrigLatit = 0.0;
    double OrigLongi = 0.0;

    // The two angles are given in degrees.
    static constexpr TClassProiezione Imposta(double foEst, double foNord, double scala,
                                              double origLatitGradi, double origLongiGradi)
    {
        TClassProiezione p;
        p.FO_Est = foEst;
        p.FO_Nord = foNord;
        p.Scala = scala;
        p.OrigLatit = origLatitGradi * GradiInRadianti;
        p.OrigLongi = origLongiGradi * GradiInRadianti;
        return p;
    }
};

// Similarity transformation: translations in metres, rotations in
// arc-seconds, scale change in parts per million. In the plane form Delta_X is
// the East and Delta_Y the North translation and only Rotaz_Z is used.
struct TClassScala {
    double Delta_X = 0.0;
    double Delta_Y = 0.0;
    double Delta_Z = 0.0;
    double Rotaz_X = 0.0;
    double Rotaz_Y = 0.0;
    double Rotaz_Z = 0.0;
    double Stiram = 0.0;

    // With Inverti every value is negated: the plane transformation is taken
    // back by the same formula with the opposite parameters.
    static constexpr TClassScala Imposta(bool inverti, double dx, double dy, double dz, double rx,
                                         double ry, double rz, double stiram)
    {
        const double s = inverti ? -1.0 : 1.0;
        TClassScala t;
        t.Delta_X = s * dx;
        t.Delta_Y = s * dy;
        t.Delta_Z = s * dz;
        t.Rotaz_X = s * rx;
        t.Rotaz_Y = s * ry;
        t.Rotaz_Z = s * rz;
        t.Stiram = s * stiram;
        return t;
    }
};

// WGS84 as the receivers deliver it (flattening 1/298.2572235).
inline constexpr TClassEllissoide EllissoideWGS84 =
    TClassEllissoide::Imposta(6378137.0, 0.0033528106654556853);
// GRS80, the ellipsoid of the Stereo 70 projection step.
inline constexpr TClassEllissoide EllissoideGRS80 =
    TClassEllissoide::Imposta(6378137.0, 0.003352810681182319);
// Krasovsky 1940, the ellipsoid of Pulkovo 1942(58).
inline constexpr TClassEllissoide EllissoideKrasovsky =
    TClassEllissoide::Imposta(6378245.0, 0.003352329869259135);

// The oblique stereographic projection of both Romanian systems.
inline constexpr TClassProiezione ProiezioneStereo70 =
    TClassProiezione::Imposta(500000.0, 500000.0, 0.99975, 46.0, 25.0);

// Plane similarity from the Stereo 70 projection on GRS80 back to the GRS80
// projection (applied negated on the way from geographic to plane).
inline constexpr TClassScala ScalaStereo70 =
    TClassScala::Imposta(false, -119.7358, -31.8051, 0.0, 0.0, 0.0, 0.22739706, -0.11559991);

// Seven parameters from Pulkovo 1942(58) to WGS84, rotations in the
// coordinate-frame convention (the published sense of these values).
inline constexpr TClassScala ScalaPulkovo =
    TClassScala::Imposta(false, 2.329, -147.042, -92.08, 0.309, -0.325, -0.497, 5.69);

// UTM projection of a zone (1..60): central meridian 6*zone - 183 degrees.
constexpr TClassProiezione proiezioneUTM(int zona)
{
    return TClassProiezione::Imposta(500000.0, 0.0, 0.9996, 0.0, 6.0 * zona - 183.0);
}

} // namespace velkor
