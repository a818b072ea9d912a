// The numeric fields of NMEA sentences, read strictly. A receiver's stream
// torn on a serial line or a TCP link can put stray bytes inside a field and
// still pass the checksum (the stray bytes cancel out in the XOR): a field
// that is not entirely a number in the form its sentence defines, or whose
// value is out of range, is an error, never a 0, and the sentence that
// carries it gives nothing. An empty field is not an error: it keeps the
// meaning each sentence gives it.
//
// The lenient reading of settings files (FVal, LVal) is a different thing
// and stays where it is.
#pragma once

#include <cstdint>
#include <string_view>

namespace velkor {

// One field as read.
struct CampoNmea {
    enum class Stato : std::uint8_t { Vuoto, Numero, Errato };
    Stato stato = Stato::Vuoto;
    double valore = 0.0; // 0 unless stato is Numero

    bool Vuoto() const { return stato == Stato::Vuoto; }
    bool Errato() const { return stato == Stato::Errato; }
    bool Numero() const { return stato == Stato::Numero; }
};

// A decimal number: an optional "-", digits with an optional fraction ("5",
// "5.25", ".5", "5."), at least one digit. No blanks, no "+", no exponent, no
// "," separator. Out of minimo..massimo is an error.
CampoNmea CampoReale(std::string_view campo, double minimo, double massimo);

// An integer: digits only (no sign), within minimo..massimo (minimo >= 0).
CampoNmea CampoIntero(std::string_view campo, std::int64_t minimo, std::int64_t massimo);

// A latitude ("ddmm.mmmm", at most 90 degrees) or longitude ("dddmm.mmmm", at
// most 180 degrees) in decimal degrees, with its hemisphere word: "N"/"S" or
// "E"/"W" (either case, blanks around it allowed); the southern and western
// ones make it negative. The minutes are below 60. An empty value is empty
// whatever the hemisphere says; a value without a hemisphere is an error.
CampoNmea CampoLatitudine(std::string_view valore, std::string_view emisfero);
CampoNmea CampoLongitudine(std::string_view valore, std::string_view emisfero);

// A UTC time "hhmmss" with an optional fraction ("hhmmss.s..."): hours below
// 24, minutes below 60, seconds at most 60 (a leap second). Its value is
// hhmmss as a number.
CampoNmea CampoOra(std::string_view campo);

} // namespace velkor
