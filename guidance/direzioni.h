// Headings of the machine in mathematical radians, and the normalisation
// and comparison of angles, for every guidance mode, the section checks, the
// autosteer and the drawing.
//
// Headings in the GNSS state are in gon (400 a turn, clockwise from north);
// the guidance works with mathematical angles (radians, 0 east,
// counter-clockwise): angle = π/2 − heading × π/200.
//
// Every routine is pure: the caller passes the GNSS snapshot it took for its
// cycle and where the main receiver sits (on the implement or on the
// tractor), so the routines can run on any thread at once.
#pragma once

#include "core/gnss_state.h"

namespace velkor {

// Mathematical angle of a heading in gon: 100 gon (east) is 0, 0 gon
// (north) is π/2. Not brought into a range.
double headingToMathAngle(double gon) noexcept;

// Current heading of the machine, for the guidance, the section checks and
// the drawing of passes: the receiver's heading, or the dual-antenna
// heading when the main receiver is on the tractor and that solution is
// active and precise.
double VKTrovaDirCorrente(const GnssSnapshot& gnss, bool posizioneAttrezzo) noexcept;

// Heading of the tractor, for the machine geometry, the autosteer, the turn
// curves and the drawing of the tractor: as VKTrovaDirCorrente, except that
// the dual-antenna heading is taken when the main receiver is on the
// implement.
double VKTrovaDirTrattore(const GnssSnapshot& gnss, bool posizioneAttrezzo) noexcept;

// Wheel turn for drawing the tractor: the receiver's Rotaz (the
// dual-antenna one when the main receiver is on the implement and that
// solution is active and precise) × 0.3.
double VKTrovaRotazioneRuote(const GnssSnapshot& gnss, bool posizioneAttrezzo) noexcept;

// The angle in gon brought into [0, 400). A magnitude of 100000 or more,
// and a value that is not a number, give 0.
double a400(double gon) noexcept;

// The angle in radians brought into [0, 2π). A magnitude of 100000 or more,
// and a value that is not a number, give 0.
double AngCheckRad(double rad) noexcept;

// The two directions (radians) differ by at most π/2, bound included;
// directions near 0 and near 2π count as similar.
bool IsSimilarDirectionR(double Dir1, double Dir2) noexcept;

} // namespace velkor
