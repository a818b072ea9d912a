// The datum facade: every conversion between WGS84 geographic coordinates
// from the receivers, plane coordinates (East, North, height in metres) and
// Earth-centred cartesian coordinates goes through TClassDatum.
//
// Systems (Sistema): 0 UTM on WGS84 (zones 1..60), 1 Stereo 70 (oblique
// stereographic on GRS80, plane similarity, correction grids), 2 Pulkovo
// (seven-parameter shift to Krasovsky, oblique stereographic). Systems 1 and 2
// have the single zone 0, "Romania".
//
// Angles are radians (latitude positive north, longitude positive east),
// lengths metres. Every conversion returns a DatumStatus; its outputs are
// written only when it is Ok, so a failed conversion is never mistaken for a
// position.
//
// All operations may be called from several threads at once: the parameters
// are constants, nothing is shared between calls except the Stereo 70 grids,
// which are loaded once and then only read.
#pragma once

#include "positioning/datum_params.h"
#include "positioning/pulkovo.h"
#include "positioning/stereo70.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace velkor {

// Which half of a UTM zone a plane position belongs to. Southern northings
// carry the false northing 10,000,000 m; the same numbers are a different
// place in the other half, so going back to geographic needs it.
enum class Hemisphere : std::uint8_t {
    Automatic, // geographic to plane: from the latitude's sign (0 is north)
    North,
    South,
};

// The plane frame a conversion works in. For UTM, Zona 0 asks for the zone of
// the position's longitude (geographic to plane only). A job keeps the frame
// of its first fix (TClassDatum::frameForFix) and converts every later fix in
// it, so a field across a zone edge stays in one frame.
struct PlaneFrame {
    int Sistema = SistemaUTM;
    int Zona = 0;
    Hemisphere emisfero = Hemisphere::Automatic;

    bool operator==(const PlaneFrame&) const = default;
};

// The settings [GPS] Sistema, Fuso and Zona.
struct ReferenceSettings {
    int GPSSistema = SistemaUTM;
    int GPSFuso = 0; // UTM zone, 0 = the zone of each position
    int GPSZona = 0; // zone of systems 1 and 2: only 0 exists

    bool operator==(const ReferenceSettings&) const = default;
};

class TClassDatum {
public:
    // dirSupport: the support folder holding the Stereo 70 grids. clock: the
    // tick source of the grid search interval (the process clock when null).
    explicit TClassDatum(std::filesystem::path dirSupport = {}, const platform::Clock* clock = nullptr);
    TClassDatum(const TClassDatum&) = delete;
    TClassDatum& operator=(const TClassDatum&) = delete;

    // --- settings
    // Ok when the settings can be converted with: Sistema 0..2, GPSFuso 0..60,
    // and GPSZona 0 when Sistema is 1 or 2.
    static DatumStatus validateReference(const ReferenceSettings& settings);
    // Takes the settings when valid; otherwise keeps the ones in use and
    // returns why.
    DatumStatus setReference(const ReferenceSettings& settings);
    ReferenceSettings reference() const;

    // The frame the current settings give a fix at (lat, lon): for UTM the
    // zone GPSFuso, or the longitude's zone when GPSFuso is 0, and the
    // hemisphere of the latitude.
    PlaneFrame frameForFix(double lat, double lon) const;

    // The UTM zone of a longitude: trunc(lon_degrees / 6 + 31), with the
    // longitude first brought into [-180, 180) so 180 E is zone 1. 0 when the
    // longitude is not finite.
    static int TrovaFuso(double lon);

    // --- parameters of a system (nullopt: no such system or zone)
    static TClassEllissoide ImpostaEllissoide(int sistema);
    static std::optional<TClassProiezione> ImpostaProiezione(int sistema, int zona);
    static std::optional<TClassScala> ImpostaScala(int sistema, int zona, bool inverti);

    // --- geographic WGS84 <-> plane
    // quota in: WGS84 ellipsoidal height; out: unchanged for UTM, normal
    // height for Stereo 70, Krasovsky ellipsoidal height for Pulkovo.
    DatumStatus Geografiche2Piane(double lat, double lon, double& quota, const PlaneFrame& frame,
                                  double& est, double& nord) const;
    // Same, in the frame the current settings give this fix.
    DatumStatus Geografiche2Piane(double lat, double lon, double& quota, double& est, double& nord) const;
    // The way back. UTM needs the zone (1..60) and the hemisphere.
    DatumStatus Piane2Geografiche(double est, double nord, double& quota, const PlaneFrame& frame,
                                  double& lat, double& lon) const;

    // --- Earth-centred cartesian on the ellipsoid of a system (0 WGS84,
    // 1 GRS80, 2 Krasovsky)
    static DatumStatus Geografiche2Cartesiane(double lat, double lon, double quota, int sistema, double& x,
                                              double& y, double& z);
    // Bowring's method in one step; InvalidInput at the Earth's centre.
    static DatumStatus Cartesiane2Geografiche(double x, double y, double z, int sistema, double& lat,
                                              double& lon, double& quota);

    // --- transformations
    // Plane similarity of Stereo 70 (system 0: identity). With inverti the
    // parameters are negated (projection towards Stereo 70).
    static DatumStatus Piane2Piane(double& est, double& nord, int sistema, int zona, bool inverti);
    // Seven-parameter shift of Pulkovo (system 0: identity), coordinate-frame
    // rotations: Krasovsky to WGS84, or with inverti its inverse.
    static DatumStatus Cartesiane2Cartesiane(double& x, double& y, double& z, int sistema, int zona,
                                             bool inverti);
    // Datum shift: without inverti from the system's ellipsoid to WGS84, with
    // inverti from WGS84 to the system's ellipsoid; quota is the ellipsoidal
    // height on the side it belongs to.
    static DatumStatus Geografiche2Geografiche(double& lat, double& lon, double& quota, int sistema, int zona,
                                               bool inverti);

    TClassStereo70& Stereo70() { return Stereo70_; }
    const TClassStereo70& Stereo70() const { return Stereo70_; }

private:
    DatumStatus stereo70Forward(double lat, double lon, double& quota, double& est, double& nord) const;
    DatumStatus stereo70Inverse(double est, double nord, double& quota, double& lat, double& lon) const;

    TClassStereo70 Stereo70_;
    std::atomic<std::uint64_t> riferimento_{0}; // ReferenceSettings packed, read whole
};

} // namespace velkor
