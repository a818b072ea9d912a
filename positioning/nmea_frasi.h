// NMEA 0183 sentences as the receivers send them: the checksum, the words of
// a line, and what each sentence the terminal reads says, decoded into plain
// values. Nothing here touches the GNSS state; the parser (nmea_parser.h)
// decides what to do with the values.
//
// Words are numbered as the comma-separated words of the line, the sentence
// name being word 1 (so the GGA time is word 2). A missing word reads as an
// empty text, and an empty number as 0, the way the terminal has always read
// receivers. A number word that is not entirely a number in its form, or is
// out of range (nmea_campi.h), makes the whole sentence invalid (`Valida`
// false): the parser drops it as it drops a bad checksum.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/data_ora.h"
#include "core/strumento.h"

namespace velkor {

// The longest line a reader thread hands over (characters).
inline constexpr std::size_t kRigaNmeaMax = 301;

// Exclusive-or of every character before the first "*", every "$" skipped
// wherever it stands.
std::uint8_t ChecksumNmea(std::string_view frase);

// The checksum of a sentence as two upper-case hexadecimal digits.
std::string NMEAGetChecksum(std::string_view frase);

// The line carries a valid checksum: the two characters after its first "*"
// are exactly the upper-case text of ChecksumNmea. Lower-case digits, a
// missing "*" or fewer than two characters after it are not valid.
bool ChecksumNmeaValido(std::string_view riga);

// The line up to its first "*" (all of it when there is none).
std::string_view SenzaChecksum(std::string_view riga);

// The words of one line, split once. Views point into the line, which must
// outlive them. A line of kRigaNmeaMax characters has at most
// kRigaNmeaMax + 1 words, so they always fit; words beyond the capacity (a
// longer text) are not kept.
class ParoleNmea {
public:
    static constexpr int kMax = static_cast<int>(kRigaNmeaMax) + 1;

    explicit ParoleNmea(std::string_view testo, char separatore = ',');

    // A sentence checked and split in one pass over its characters: the
    // words up to the first "*", and `checksumValido` as ChecksumNmeaValido
    // gives it.
    static ParoleNmea Frase(std::string_view riga, bool& checksumValido);

    // Word n (1-based); empty when n is outside 1..Numero().
    std::string_view operator()(int n) const
    {
        return (n >= 1 && n <= numero_) ? parole_[static_cast<std::size_t>(n - 1)] : std::string_view{};
    }
    int Numero() const { return numero_; }

private:
    ParoleNmea() = default;

    std::array<std::string_view, kMax> parole_{};
    int numero_ = 0;
};

// A DOP above 30 reads as 26 (receivers send 99.99 for "unknown").
double LimitaDOP(double dop);

// Heights above 10000 m read as 0.
double LimitaQuota(double quota);

// An angle in gon brought into 0 <= a < 400.
double Normalizza400(double gon);

// Fix data (GGA).
struct FraseGGA {
    bool Valida = true;
    std::string_view Ora;        // word 2 as received, hhmmss[.s] or empty
    bool HaPosizione = false;    // fix quality above 0 and both coordinates given
    double Latitudine = 0.0;     // degrees, negative south
    double Longitudine = 0.0;    // degrees, negative west
    int Qualita = 0;             // word 7, 0..9
    int Satelliti = 0;           // word 8, 0..kSatInVistaMax
    double HDOP = 0.0;           // word 9, LimitaDOP
    double QuotaSLM = 0.0;       // word 10, LimitaQuota
    double DeltaEllis = 0.0;     // word 12, LimitaQuota
    int Latenza = -1;            // word 14 rounded halves to even; -1 when empty
};
FraseGGA LeggiGGA(const ParoleNmea& p);

// Speed, course and date (RMC).
struct FraseRMC {
    bool Valida = true;        // time, position, speed, course and date words
    double VelocitaKmh = 0.0; // word 8 knots x 1.852, at most 199.99
    double RottaGon = 0.0;    // word 9 degrees (0..360) / 0.9
    std::string_view Data;    // word 10, ddmmyy (digits only)
};
FraseRMC LeggiRMC(const ParoleNmea& p);

// The "yyyymmdd" text of an RMC date word ddmmyy (year 2000 + yy). A value
// of 0 (or an empty word), and a value above 999999, give today (asked of
// `oggi` only then); a date that is no calendar date gives nullopt (the
// caller keeps the date it has).
std::optional<std::string> DataDaRMC(std::string_view parola, const TodaySource& oggi);

// "yyyymmdd" of a date.
std::string TestoData(const CivilDate& d);

// Satellites used and DOP (GSA).
struct FraseGSA {
    bool Valida = true;
    int SatUsati = 0; // non-empty words 4 to 15
    double PDOP = 0.0; // words 16, 17, 18, LimitaDOP
    double HDOP = 0.0;
    double VDOP = 0.0;
};
FraseGSA LeggiGSA(const ParoleNmea& p);

// More satellites than anyone has in view: counts are held below it.
inline constexpr int kSatInVistaMax = 1000;

// Satellites in view (GSV): the group header and up to four satellites.
struct SatelliteGSV {
    int Numero = 0; // 0 when the word is empty
    std::string_view Testo; // the number word as received
    double Elevazione = 0.0;
    double Azimut = 0.0;
    double SNR = 0.0;
};
struct FraseGSV {
    bool Valida = true;
    int SatInVista = 0; // word 4, 0..kSatInVistaMax
    std::array<SatelliteGSV, 4> Sat{};
    int NumSat = 0; // satellites this line lists
};
// The satellites of a line: blocks of four words from word 5. When the
// header gives the satellites in view and the line number, a line lists at
// most what they leave for it (in view less 4 for each earlier line), so the
// signal identifier that NMEA 4.10 adds after the last block is never taken
// for a satellite. Message numbers are 1..99.
FraseGSV LeggiGSV(const ParoleNmea& p);

// Position errors (GST): latitude, longitude and height, m.
struct FraseGST {
    bool Valida = true;
    double RMSLat = 0.0; // word 7
    double RMSLon = 0.0; // word 8
    double RMSAlt = 0.0; // word 9
};
FraseGST LeggiGST(const ParoleNmea& p);

// Heading and pitch of a dual-antenna receiver: TRA (words 3 and 4) and the
// Ashtech attitude PASHR (word 4 heading, 5 pitch, 7 and 8 deviations),
// degrees.
struct FraseAssetto {
    bool Valida = true;
    double Direzione = 0.0;
    double Inclinazione = 0.0;
    double DirezioneRMS = 0.0;
    double InclinazioneRMS = 0.0;
};
FraseAssetto LeggiTRA(const ParoleNmea& p);
FraseAssetto LeggiPASHR(const ParoleNmea& p);

// The proprietary status sentence "$PMCAG" by its code (word 2): 900 fix
// mode text, 902 receiver model and self test, 908 height, ionosphere,
// elevation mask, datum and DGPS settings, 912 dynamic filter settings.
// False (nothing changed) for any other code.
bool ElaboraPMCAG(const ParoleNmea& p, TStrumento& s);

} // namespace velkor
