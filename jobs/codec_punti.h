// The point text: one point of a job (of the track, a pass, a contour) as
// sixteen fields joined by "§", the form every geometric line of the job
// file uses, and the cleaning of free texts before they go into a file.
//
// Fields, in order: East, North, height, heading ("%15.3f" without the
// leading blanks), note, date, time (texts), satellites, DOP ("%5.1f"),
// pass number, phase, treated-strip text, an always empty field, speed
// ("%7.1f"), running colour, final colour. Latitude and longitude are not
// part of it: they come back from the KML companion.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/lavoro.h"

namespace velkor::formato {
class UscitaFile;
}

namespace velkor {

// The section sign that separates the fields, as it is in UTF-8 text.
inline constexpr std::string_view kSepPunto = "\xC2\xA7";

// The point text of `p`. Its texts are cleaned (TestoLibero), so the text
// always splits back into the same sixteen fields.
std::string Punto2Stringa(const TPunti& p);
// The same, appended to `out`.
void AccodaPunto2Stringa(std::string& out, const TPunti& p);
// The same, into the bounded output of a file.
void AccodaPunto2Stringa(formato::UscitaFile& out, const TPunti& p);

// Fills `p` from a point text: field n is the text between the (n-1)-th and
// the n-th "§"; a missing field reads as empty, a number that does not
// parse as 0. Satellites, pass and phase are 32-bit integers (satellites
// kept in their low 8 bits), the colours 64-bit integers kept in their low
// 32 bits. Lat and Lon are left as they are.
void Stringa2Punto(std::string_view text, TPunti& p);
// Same, into a new point.
TPunti Stringa2Punto(std::string_view text);

// Stringa2Punto for the points of a file one after the other: a text field
// equal to the previous point's shares its text. `sep` is the separator as
// the line holds it ("§" in UTF-8, or the one byte A7 of an ANSI file).
class LettorePunti {
public:
    void Leggi(std::string_view text, TPunti& p, std::string_view sep = kSepPunto);

private:
    std::array<InternedText, 3> precedenti_; // note, date, strip text
};

// A free text (description, client, note, layer name ...) made safe for the
// job file: "=" becomes "-", "§" becomes "-", CR, LF and the other control
// characters become blanks, so the text can be neither cut at an "=" nor
// split at a "§" nor break a line. Everything else is kept.
std::string TestoLibero(std::string_view text);
// TestoLibero, and "," becomes ";" (texts of comma-separated lines).
std::string TestoLiberoSenzaVirgole(std::string_view text);
// True when TestoLibero would change nothing.
bool TestoLiberoPulito(std::string_view text);

} // namespace velkor
