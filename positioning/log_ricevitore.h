// The main receiver's own ASCII output besides NMEA: logs ("#NAME...;data"
// with a CRC-32 after "*") and abbreviated command replies ("<NAME ...").
// From them the terminal reads the receiver's identity and settings, the
// heading and pitch of a dual-antenna receiver, and the RTK base: once the
// base position is known, every later position is given relative to it.
//
// Everything here works on plain records handed in; the parser
// (nmea_parser.h) takes the GNSS lock around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/antenne.h"
#include "core/strumento.h"
#include "positioning/datum.h"

namespace velkor {

// --- logs

// CRC-32 of NovAtel-style ASCII logs (the same one Unicore and ComNav use):
// reflected polynomial 0xEDB88320, starting from 0, no final inversion.
std::uint32_t Crc32Log(std::string_view dati);

// A "#" log whose CRC is right: the characters between "#" and the first "*"
// give the eight hexadecimal digits (either case) after it. A log without
// them is not accepted: its base position or heading could be anything.
bool Crc32LogValido(std::string_view riga);

// --- replies

// The reply body expected next on the main channel.
enum class RispostaAttesa : std::uint8_t {
    Nessuna,
    PDPFILTER,
    PASSTOPASS,
    PDPMODE,
    SETIONOTYPE,
    PSRDOP,
    VERSION,
    CNOUPDATE,
};

// Its name ("" for Nessuna).
std::string_view NomeRisposta(RispostaAttesa r);

// The reply whose header the line is: a line holding "<VERSION",
// "<PDPFILTER", "<PDPMODE", "<PSRDOP", "<SETIONOTYPE", "<PASSTOPASS" or
// "<CNOUPDATE". Nessuna for any other line.
RispostaAttesa IntestazioneRisposta(std::string_view riga);

// The n-th word (1-based) of a text split at runs of blanks; empty when
// there are fewer.
std::string_view ParolaSpazi(std::string_view testo, int n);

// The body text of a reply line: characters 2 to 101, trimmed.
std::string CorpoRisposta(std::string_view riga);

// The VERSION body is a NovAtel-type one: upper-cased, it holds "OEM or
// "M6XV right after a double quote, or K528 right before one.
bool CorpoVersioneNovatel(std::string_view corpo);

// What the identification needs from the rest of the terminal.
struct ContestoVersione {
    std::string Receiver;              // [GPS] Receiver ("COM": ComNav commands)
    bool UsaDirezionePrecisa = false;  // the model gives the heading itself
    int FrequenzaUscita = 5;           // fixes per second the model is set to
};

// The lines to queue on the main channel after an identification, in order.
struct ComandiVersione {
    bool ImpostaUnicoreHeading = false; // the heading set-up script goes first
    std::vector<std::string> Righe;
};

// Receiver identification from the VERSION body (the body text of
// CorpoRisposta). Its words are split at the double quote character, so
// word 2 is the first quoted text.
//  - Not NovAtel-type and Receiver not "COM": Capacity word 4, SN 6,
//    Modello 8, BiosMinorVer 10; a model that gives its own heading moves
//    the heading source from AlignNov to HeadingU; the heading set-up
//    script, then "LOG GPGGA ONTIME " + 1 / rate with two decimals.
//  - Otherwise: Capacity word 2, SN 4, Modello 6, BiosMajorVer 10,
//    BiosMinorVer word 8 + " - " + word 12 + " " + word 14; "LOG GPGGA
//    ONTIME p", "LOG GPRMC ONTIME p", "CNOUPDATE 20HZ" above 2 fixes a
//    second; and, when AlignNov is active with a configuration pending
//    (ConfRicev, which is then used up), the dual-antenna set-up.
// A rate below 1 is taken as 1.
ComandiVersione ElaboraVersione(std::string_view corpo, const ContestoVersione& c, TTipo_HwSw& hw,
                                TNovatelAlign& align, TUnicoreHeading& headingU);

// Stores an expected reply body into the records: PDPFILTER, PASSTOPASS,
// PDPMODE, SETIONOTYPE, PSRDOP (the 6th blank-separated word is the
// elevation mask), CNOUPDATE ("DEFAULT" 4, "20HZ" 20). VERSION is done by
// LeggiVersione / ElaboraVersione.
void ElaboraCorpo(RispostaAttesa attesa, std::string_view riga, TStrumento& s);

// --- heading and pitch of a dual-antenna receiver

// Heading in degrees into gon, turned by the rotation offset (gon) and
// brought into 0..400.
double DirezioneGon(double gradi, double offsetRotazione);

// Heading and pitch as a log gives them.
struct LogHeading {
    std::string Status;              // data word 2, the solution type
    double Distanza = 0.0;           // data word 3, antenna base line, m
    double DirezioneGradi = 0.0;     // data word 4
    double InclinazioneGradi = 0.0;  // data word 5
    double DirezioneRMSGradi = 0.0;  // data word 7
    double InclinazioneRMSGradi = 0.0; // data word 8
};
// The data of a "#HEADING" log: the part after the first ";" split at ",".
// nullopt when the line has no ";".
std::optional<LogHeading> LeggiHeading(std::string_view riga);

// Into one heading record: In_Direz = DirezioneGon, In_Inclin = pitch / 0.9
// less the pitch offset, the deviations / 0.9, Status and In_DistanzaMR.
void ScriviHeading(THeadingRicevitore& h, const LogHeading& l, double offsetRotazione, double offsetInclinazione);

// --- the RTK base

// The main receiver's fix the base is worked out from.
struct FixPerBase {
    double EstGPSOrig = 0.0; // plane position as received
    double NordGPSOrig = 0.0;
    double QuotaGPSOrig = 0.0;
    double Latitudine = 0.0; // degrees: which half of a UTM zone
    int Fuso = 0;            // StatoGPS.Fuso
    bool IsFixed = false;
    double RMSNav = 10.0;
};

// Each handler works on `base` (the state's Base, or a copy of it): nothing
// happens unless a base is expected (Prevista) and not yet known (Attiva);
// with a UTM datum the fix's zone is needed. Then StazID and Status are set;
// and while the fix is RTK fixed with RMSNav at most 0.2 m the base position
// (X, Y, Z geocentric WGS84; Est, Nord, Quota in the datum's plane) and its
// time are stored and Attiva set. They return true when the position was
// set; a conversion that fails sets nothing. The caller then sets the motion
// status to restart (4).
//
// "#BSLNXYZ" (NovAtel): base line rover - base, geocentric; the base is the
// fix less the base line. The station identifier is data word 9, as the
// receiver documents it; the time is header word 7.
bool BaseLinePrecision(TBaseInfo& base, const FixPerBase& fix, const TClassDatum& datum, std::string_view riga);
// "#REFSTATION" (Unicore, NovAtel): the base position itself, geocentric;
// station identifier data word 7.
bool BaseLineUnicore(TBaseInfo& base, const FixPerBase& fix, const TClassDatum& datum, std::string_view riga);
// "$GPNTR" / "$GNNTR" (ComNav): north, east and up from the base to the
// rover; mode 4 "OK", 5 "Float", else "Single".
bool BaseLineComNav(TBaseInfo& base, const FixPerBase& fix, const TClassDatum& datum, std::string_view riga);

} // namespace velkor
