// Stereo 70: the Romanian oblique stereographic system reached from WGS84 by
// the projection on GRS80, a plane similarity and two correction grids (a
// plane shift grid and a quasi-geoid height grid) read from the support
// folder.
//
// Grid file layout (both files): six little-endian binary64 header values
// MinE, MaxE, MinN, MaxN, StepE, StepN, then the node values row by row from
// the row at MinN northwards, each row from MinE eastwards, V values per node.
//
// The grids are loaded once, by whichever conversion first finds the file,
// and then only read; conversions on several threads need no lock. A missing
// or unreadable file is looked for again at most once every few seconds.
#pragma once

#include "positioning/datum_params.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velkor {

namespace platform {
class Clock;
}

// One grid file in memory with its validated header.
struct GrigliaCorrezione {
    std::string bytes; // the whole file
    double MinE = 0.0, MaxE = 0.0, MinN = 0.0, MaxN = 0.0, StepE = 0.0, StepN = 0.0;
    std::size_t NrjX = 0; // columns
    std::size_t NrjY = 0; // rows
    int valori = 1;       // values per node

    // Checks the header against the content: finite values, steps above 0,
    // at least a 4 x 4 window of nodes, and every node inside the file.
    // GridInvalid when any of it fails.
    static DatumStatus Leggi(std::string bytes, int valoriPerNodo, GrigliaCorrezione& out);

    // The values of one grid at (e, n): the nearest node's 4 x 4 window
    // interpolated bicubically. OutsideGrid when the point is not more than one
    // step inside the border or the window would reach past the last column or
    // row; GridNoData when a node of the window holds 999.
    DatumStatus Interpola(double e, double n, std::array<double, 2>& valoriOut) const;
};

class TClassStereo70 {
public:
    static constexpr std::string_view FileGrigliaPiana = "ETRS89_KRASOVSCHI42_2DJ.GRD";
    static constexpr std::string_view FileGrigliaQuota = "EGG97_QGRJ.GRD";

    // How long a missing grid file is not looked for again.
    static constexpr std::uint32_t IntervalloRicercaMs = 5000;

    // dirSupport: the support folder ([Dir] DirSupport). clock: the tick
    // source of the search interval (the process clock when null).
    explicit TClassStereo70(std::filesystem::path dirSupport, const platform::Clock* clock = nullptr);
    ~TClassStereo70();
    TClassStereo70(const TClassStereo70&) = delete;
    TClassStereo70& operator=(const TClassStereo70&) = delete;

    static constexpr TClassEllissoide ImpostaEllissoide() { return EllissoideGRS80; }
    // The single zone is 0 ("Romania"); nullopt for any other.
    static std::optional<TClassProiezione> ImpostaProiezione(int zona);
    static std::optional<TClassScala> ImpostaScala(int zona, bool inverti);

    // The projection step alone, on the ellipsoid and projection given.
    static DatumStatus Geografiche2Piane(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                         double lat, double lon, double& est, double& nord);
    static DatumStatus Piane2Geografiche(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                         double est, double nord, double& lat, double& lon);

    // Loads each grid not yet in memory whose file can be found (subject to
    // the search interval). Ok when both grids are in memory; otherwise why
    // one of them is not.
    DatumStatus ImpostaGriglia() const;

    // With estNord true: est and nord += the plane grid's shifts at (est,
    // nord). With estNord false: quota -= the quasi-geoid height at the
    // longitude and latitude (radians, looked up in degrees). Nothing is
    // changed unless Ok.
    DatumStatus TraslazGriglia(double& est, double& nord, double lat, double lon, double& quota,
                               bool estNord) const;

    // Takes the plane grid's shifts off a corrected position: the lookup point
    // is found by fixed-point iteration, since the shifts are read at the
    // uncorrected position.
    DatumStatus TraslazGrigliaInversa(double& est, double& nord) const;

    // The quasi-geoid height at a WGS84 position (radians).
    DatumStatus Quasigeoide(double lat, double lon, double& zeta) const;

    // Bicubic value at the local offsets (x, y) in grid steps, each in
    // [-0.5, 0.5] around the window's second row and column. window holds the
    // 4 x 4 node values row by row, southern row first, each row west to east.
    static double Interpolation(double x, double y, const std::array<double, 16>& window);

    // One little-endian IEEE value of `length` bytes (8, or 4 for binary32)
    // at `offset`; nullopt when it does not lie wholly within `bytes` or the
    // length is neither.
    static std::optional<double> EstraiReal(std::string_view bytes, std::size_t offset, std::size_t length);

private:
    struct Slot;
    DatumStatus griglia(Slot& slot, const GrigliaCorrezione*& out) const;
    DatumStatus carica(Slot& slot) const;

    std::filesystem::path dirSupport_;
    const platform::Clock* clock_;
    std::unique_ptr<Slot> FBEN_; // plane shift grid, 2 values per node
    std::unique_ptr<Slot> FBQ_;  // quasi-geoid height grid, 1 value per node
};

} // namespace velkor
