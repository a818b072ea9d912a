/*
 * Cuts the receiver's logs and command replies into words and stores them in records that the
 * caller owns. A log is split at the semicolon into header and data, then at commas; a version
 * reply is split at double quotes. The three base readers follow one path: check that a base is
 * wanted, choose the plane frame, store identifier and status, wait for a good fix, convert, and
 * activate the base last. The readers do not check the CRC themselves; Crc32LogValido is a
 * separate step.
 */
#include "positioning/log_ricevitore.h"

#include <array>
#include <initializer_list>
#include <cmath>

#include "core/stringhe.h"
#include "positioning/nmea_frasi.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

bool isBlank(char c)
{
    // Without the cast, bytes above 127 would be negative where char is signed and would count as
    // blanks.
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u == 127;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool contiene(std::string_view testo, std::string_view cosa) { return testo.find(cosa) != std::string_view::npos; }

// Each entry is one byte value taken through eight shift steps, so Crc32Log can handle a whole
// byte with one lookup. The table is built at compile time.
constexpr std::array<std::uint32_t, 256> tabellaCrc()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1U) ? (c >> 1) ^ 0xEDB88320U : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<std::uint32_t, 256> kCrc = tabellaCrc();

int cifraHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted identifier without its quotes.
std::string senzaVirgolette(std::string_view s)
{
    s = trimmed(s);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// Header and data of a "#" log, cut at the first "*".
struct ParteLog {
    // Both parts are views into the received line and are valid only as long as its text is.
    std::string_view intestazione;
    std::string_view dati;
    bool ok = false;
};
ParteLog divisioneLog(std::string_view riga)
{
    riga = SenzaChecksum(riga);
    const std::size_t sc = riga.find(';');
    if (sc == std::string_view::npos)
        return {};
    return ParteLog{riga.substr(0, sc), riga.substr(sc + 1), true};
}

// The plane frame of the base: the zone of the fix for UTM, [GPS] Zona
// otherwise. nullopt for UTM without a zone.
std::optional<PlaneFrame> frameBase(const TClassDatum& datum, const FixPerBase& fix)
{
    const ReferenceSettings ref = datum.reference();
    PlaneFrame f;
    f.Sistema = ref.GPSSistema;
    if (ref.GPSSistema == SistemaUTM) {
        // Zone 0 stands for a zone not yet known; converting with it would put the base in no real
        // place.
        if (fix.Fuso == 0)
            return std::nullopt;
        f.Zona = fix.Fuso;
        // The equator itself counts as north.
        f.emisfero = fix.Latitudine < 0.0 ? Hemisphere::South : Hemisphere::North;
    } else {
        f.Zona = ref.GPSZona;
        f.emisfero = Hemisphere::North;
    }
    return f;
}

// An RMSNav that is not a number fails the comparison, so such a fix is refused too.
bool fixBuono(const FixPerBase& fix) { return fix.IsFixed && fix.RMSNav <= 0.2; }

bool finiti(std::initializer_list<double> valori)
{
    for (const double v : valori)
        if (!std::isfinite(v))
            return false;
    return true;
}

void tempo(TBaseInfo& base, std::string_view parola)
{
    base.TimeReadStr = std::string(trimmed(parola));
    base.TimeRead = FVal(parola);
}

} // namespace

std::uint32_t Crc32Log(std::string_view dati)
{
    std::uint32_t crc = 0;
    for (const char c : dati)
        crc = (crc >> 8) ^ kCrc[(crc ^ static_cast<std::uint8_t>(c)) & 0xFFU];
    return crc;
}

bool Crc32LogValido(std::string_view riga)
{
    if (riga.empty() || riga.front() != '#')
        return false;
    const std::size_t star = riga.find('*');
    // Nine characters are the star and its eight digits; this also keeps the loop below inside the
    // line.
    if (star == std::string_view::npos || riga.size() - star < 9)
        return false;
    std::uint32_t atteso = 0;
    for (std::size_t i = star + 1; i < star + 9; ++i) {
        const int d = cifraHex(riga[i]);
        if (d < 0)
            return false;
        // Each digit adds four bits, so eight digits fill the 32 bits exactly: "1F" would give 1,
        // then 31.
        atteso = (atteso << 4) | static_cast<std::uint32_t>(d);
    }
    // Only blanks may follow the CRC.
    if (!trimmed(riga.substr(star + 9)).empty())
        return false;
    // With the star at index 10, the nine characters at indexes 1 to 9 are summed, leaving out
    // both "#" and "*".
    return Crc32Log(riga.substr(1, star - 1)) == atteso;
}

std::string_view NomeRisposta(RispostaAttesa r)
{
    switch (r) {
    case RispostaAttesa::Nessuna:
        return "";
    case RispostaAttesa::PDPFILTER:
        return "PDPFILTER";
    case RispostaAttesa::PASSTOPASS:
        return "PASSTOPASS";
    case RispostaAttesa::PDPMODE:
        return "PDPMODE";
    case RispostaAttesa::SETIONOTYPE:
        return "SETIONOTYPE";
    case RispostaAttesa::PSRDOP:
        return "PSRDOP";
    case RispostaAttesa::VERSION:
        return "VERSION";
    case RispostaAttesa::CNOUPDATE:
        return "CNOUPDATE";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

RispostaAttesa IntestazioneRisposta(std::string_view riga)
{
    struct Voce {
        std::string_view marca;
        RispostaAttesa r;
    };
    static constexpr Voce kVoci[] = {
        {"<VERSION", RispostaAttesa::VERSION},         {"<PDPFILTER", RispostaAttesa::PDPFILTER},
        {"<PDPMODE", RispostaAttesa::PDPMODE},         {"<PSRDOP", RispostaAttesa::PSRDOP},
        {"<SETIONOTYPE", RispostaAttesa::SETIONOTYPE}, {"<PASSTOPASS", RispostaAttesa::PASSTOPASS},
        {"<CNOUPDATE", RispostaAttesa::CNOUPDATE},
    };
    // The mark may stand anywhere in the line, and the first match in table order wins.
    for (const Voce& v : kVoci)
        if (contiene(riga, v.marca))
            return v.r;
    return RispostaAttesa::Nessuna;
}

// The result is a view into testo. For "  A  BB", word 2 is "BB"; an n below 1 matches no word and
// gives an empty view.
std::string_view ParolaSpazi(std::string_view testo, int n)
{
    int i = 0;
    std::size_t pos = 0;
    while (pos < testo.size()) {
        while (pos < testo.size() && isBlank(testo[pos]))
            ++pos;
        if (pos >= testo.size())
            break;
        std::size_t fine = pos;
        while (fine < testo.size() && !isBlank(testo[fine]))
            ++fine;
        if (++i == n)
            return testo.substr(pos, fine - pos);
        pos = fine;
    }
    return {};
}

std::string CorpoRisposta(std::string_view riga)
{
    // The first character is dropped whatever it is, and a line with nothing after it gives an
    // empty body.
    if (riga.size() <= 1)
        return {};
    return std::string(trimmed(riga.substr(1, 100)));
}

bool CorpoVersioneNovatel(std::string_view corpo)
{
    const std::string u = Upper(corpo);
    return contiene(u, "\"OEM") || contiene(u, "\"M6XV") || contiene(u, "K528\"");
}

ComandiVersione ElaboraVersione(std::string_view corpo, const ContestoVersione& c, TTipo_HwSw& hw,
                                TNovatelAlign& align, TUnicoreHeading& headingU)
{
    // Splitting at quotes makes the even words the quoted texts and the odd ones what lies between
    // them: in X "A" "B", word 2 is A, word 3 a blank and word 4 B.
    const ParoleNmea w(corpo, '"');
    const auto parola = [&](int n) { return std::string(w(n)); };
    // The rate is a divisor in the next step, so zero must not get through.
    const int frequenza = c.FrequenzaUscita < 1 ? 1 : c.FrequenzaUscita;
    // The period is in seconds: 5 fixes a second give "0.20", 20 give "0.05".
    const std::string periodo = platform::formatFixed(1.0 / frequenza, 2);
    const bool comNav = Upper(trimmed(c.Receiver)) == "COM";

    ComandiVersione out;
    // A Receiver set to "COM" takes the second layout even when the body does not look like a
    // NovAtel one.
    if (!CorpoVersioneNovatel(corpo) && !comNav) {
        // Without a model heading, both heading sources stay as they were.
        if (c.UsaDirezionePrecisa) {
            align.Attivo = false;
            headingU.Attivo = true;
        }
        hw.Capacity = parola(4);
        hw.SN = parola(6);
        hw.Modello = parola(8);
        hw.BiosMinorVer = parola(10);
        out.ImpostaUnicoreHeading = true;
        out.Righe.push_back("LOG GPGGA ONTIME " + periodo);
        return out;
    }

    hw.Capacity = parola(2);
    hw.SN = parola(4);
    hw.Modello = parola(6);
    hw.BiosMajorVer = parola(10);
    hw.BiosMinorVer = parola(8) + " - " + parola(12) + " " + parola(14);
    out.Righe.push_back("LOG GPGGA ONTIME " + periodo);
    out.Righe.push_back("LOG GPRMC ONTIME " + periodo);
    if (frequenza > 2)
        out.Righe.push_back("CNOUPDATE 20HZ");
    // The set-up is sent once: ConfRicev is cleared below, so a later identification does not
    // queue it again.
    if (align.Attivo && align.ConfRicev) {
        if (!comNav) {
            // This tests the model just stored from the reply, so the words must be read before
            // this point.
            if (!contiene(hw.Modello, "OEM617")) {
                // The port appears twice: outside the quotes as the destination of SEND, and
                // inside them as part of the command carried there.
                out.Righe.push_back("SEND " + align.CfgPort + " \"" + align.CfgCommand + " " + align.CfgPort + " " +
                                    align.CfgSpeed + "\"");
            } else {
                out.Righe.push_back("DUALANTENNAALIGN ENABLE 20 20");
            }
            out.Righe.push_back("LOG HEADINGA ONCHANGED");
        } else {
            // ComNav gets no alignment command here, only the heading log at a period of one
            // second.
            out.Righe.push_back("LOG HEADINGA ONTIME 1");
        }
        align.ConfRicev = false;
    }
    return out;
}

void ElaboraCorpo(RispostaAttesa attesa, std::string_view riga, TStrumento& s)
{
    const std::string b = CorpoRisposta(riga);
    switch (attesa) {
    case RispostaAttesa::PDPFILTER:
        s.StatoGPS.Filtro = b;
        break;
    case RispostaAttesa::PASSTOPASS:
        s.StatoGPS.FiltroPassToPass = b;
        break;
    case RispostaAttesa::PDPMODE:
        // The mode is added after the filter text, while PDPFILTER replaces that text. The
        // PDPFILTER reply therefore has to be stored first, or it would wipe out the mode.
        s.StatoGPS.Filtro = s.StatoGPS.Filtro + " " + b;
        break;
    case RispostaAttesa::SETIONOTYPE:
        s.StatoGPS.CorrIono = b;
        break;
    case RispostaAttesa::PSRDOP:
        s.Satelliti.MinElev = FVal(ParolaSpazi(b, 6));
        break;
    case RispostaAttesa::CNOUPDATE: {
        // This case searches the whole line, not the trimmed body. If both marks are present, 20HZ
        // wins because it is tested last.
        const std::string u = Upper(riga);
        if (contiene(u, "DEFAULT"))
            s.Opzioni.FreqStatusMode = 4;
        if (contiene(u, "20HZ"))
            s.Opzioni.FreqStatusMode = 20;
        break;
    }
    case RispostaAttesa::VERSION:
    case RispostaAttesa::Nessuna:
        break;
    }
}

// A right angle is 90 degrees or 100 gon, hence the division by 0.9. With an offset of 350, 90
// degrees give 450, which is brought back to 50.
double DirezioneGon(double gradi, double offsetRotazione) { return Normalizza400(gradi / 0.9 + offsetRotazione); }

std::optional<LogHeading> LeggiHeading(std::string_view riga)
{
    const ParteLog parti = divisioneLog(riga);
    if (!parti.ok)
        return std::nullopt;
    const ParoleNmea d(parti.dati);
    LogHeading l;
    // Data words 1 and 6 are not used.
    l.Status = std::string(trimmed(d(2)));
    l.Distanza = FVal(d(3));
    l.DirezioneGradi = FVal(d(4));
    l.InclinazioneGradi = FVal(d(5));
    l.DirezioneRMSGradi = FVal(d(7));
    l.InclinazioneRMSGradi = FVal(d(8));
    return l;
}

void ScriviHeading(THeadingRicevitore& h, const LogHeading& l, double offsetRotazione, double offsetInclinazione)
{
    h.Status = l.Status;
    h.In_DistanzaMR = l.Distanza;
    h.In_Direz = DirezioneGon(l.DirezioneGradi, offsetRotazione);
    // The pitch is not wrapped, so it keeps its sign: 4.5 degrees are 5 gon, and an offset of 0.5
    // leaves 4.5. This offset is subtracted, whereas the rotation offset is added.
    h.In_Inclin = l.InclinazioneGradi / 0.9 - offsetInclinazione;
    h.In_DirezRMS = l.DirezioneRMSGradi / 0.9;
    h.In_InclinRMS = l.InclinazioneRMSGradi / 0.9;
}

namespace {

// Callers fill this by position in braces, so the order of the fields must not change.
struct PosizioneBase {
    double X, Y, Z, Est, Nord, Quota;
};

// The base is known from here on: every reader ends the same way.
bool attivaBase(TBaseInfo& base, const PosizioneBase& p, std::string_view ora)
{
    base.X = p.X;
    base.Y = p.Y;
    base.Z = p.Z;
    base.Est = p.Est;
    base.Nord = p.Nord;
    base.Quota = p.Quota;
    tempo(base, ora);
    // Once this is set, the three readers return at their first test, so the base stays put until
    // the flag is cleared.
    base.Attiva = true;
    return true;
}

// A base given in Earth-centred WGS84 coordinates, placed in the job's frame.
bool baseDaCartesiane(TBaseInfo& base, const TClassDatum& datum, const PlaneFrame& frame, double x, double y,
                      double z, std::string_view ora)
{
    double lat = 0.0, lon = 0.0, quota = 0.0;
    // SistemaUTM is passed whatever the job's system is, because the geocentric side is WGS84; the
    // job's frame enters only with the plane conversion below.
    if (TClassDatum::Cartesiane2Geografiche(x, y, z, SistemaUTM, lat, lon, quota) != DatumStatus::Ok)
        return false;
    double est = 0.0, nord = 0.0;
    // Results stay in local variables until all of them have passed, so a failed conversion leaves
    // the stored position untouched.
    if (datum.Geografiche2Piane(lat, lon, quota, frame, est, nord) != DatumStatus::Ok ||
        !finiti({x, y, z, est, nord, quota}))
        return false;
    return attivaBase(base, {x, y, z, est, nord, quota}, ora);
}

} // namespace

bool BaseLinePrecision(TBaseInfo& base, const FixPerBase& fix, const TClassDatum& datum, std::string_view riga)
{
    if (!base.Prevista || base.Attiva)
        return false;
    // The frame is settled before anything is stored, so a UTM fix without a zone leaves the
    // identifier and status as they were.
    const std::optional<PlaneFrame> frame = frameBase(datum, fix);
    if (!frame)
        return false;
    const ParteLog parti = divisioneLog(riga);
    if (!parti.ok)
        return false;
    const ParoleNmea h(parti.intestazione);
    const ParoleNmea d(parti.dati);

    const std::string tipo(trimmed(d(2)));
    // The three deviations are combined into one length for the status: 0.1 each give about 0.173
    // and "OK", while 0.12 each give about 0.208 and the solution type is shown instead.
    const double sx = FVal(d(6)), sy = FVal(d(7)), sz = FVal(d(8));
    base.StazID = senzaVirgolette(d(9));
    base.Status = ((tipo == "NARROW_INT" || tipo == "L1_INT") && std::sqrt(sx * sx + sy * sy + sz * sz) < 0.2)
                      ? std::string("OK")
                      : tipo;
    // Identifier and status are already stored here, so they keep following the logs while the fix
    // is not yet good enough.
    if (!fixBuono(fix))
        return false;

    // The base line is geocentric, so the rover's plane position has to become geocentric before
    // the two can be subtracted.
    double quota = fix.QuotaGPSOrig, lat = 0.0, lon = 0.0;
    if (datum.Piane2Geografiche(fix.EstGPSOrig, fix.NordGPSOrig, quota, *frame, lat, lon) != DatumStatus::Ok)
        return false;
    double x = 0.0, y = 0.0, z = 0.0;
    if (TClassDatum::Geografiche2Cartesiane(lat, lon, quota, SistemaUTM, x, y, z) != DatumStatus::Ok)
        return false;
    // Rover less base line gives the base: a rover X of 4000100 with a difference of 100 puts the
    // base at 4000000.
    x -= FVal(d(3));
    y -= FVal(d(4));
    z -= FVal(d(5));
    return baseDaCartesiane(base, datum, *frame, x, y, z, h(7));
}

bool BaseLineUnicore(TBaseInfo& base, const FixPerBase& fix, const TClassDatum& datum, std::string_view riga)
{
    if (!base.Prevista || base.Attiva)
        return false;
    const std::optional<PlaneFrame> frame = frameBase(datum, fix);
    if (!frame)
        return false;
    const ParteLog parti = divisioneLog(riga);
    if (!parti.ok)
        return false;
    const ParoleNmea h(parti.intestazione);
    const ParoleNmea d(parti.dati);

    // These are the base's own coordinates. The fix serves only to choose the frame and to decide
    // when to accept them; its plane position is not used.
    const double x = FVal(d(2)), y = FVal(d(3)), z = FVal(d(4));
    base.StazID = senzaVirgolette(d(7));
    // The length test tells a real position from one with all coordinates zero, which gives
    // "Single".
    base.Status = (LVal(d(1)) == 0 && std::sqrt(x * x + y * y + z * z) > 0.0000001) ? "OK" : "Single";
    if (!fixBuono(fix))
        return false;

    return baseDaCartesiane(base, datum, *frame, x, y, z, h(7));
}

bool BaseLineComNav(TBaseInfo& base, const FixPerBase& fix, const TClassDatum& datum, std::string_view riga)
{
    if (!base.Prevista || base.Attiva)
        return false;
    const std::optional<PlaneFrame> frame = frameBase(datum, fix);
    if (!frame)
        return false;
    // This sentence has no semicolon header, so it is split whole: word 1 is its name and word 2
    // the time.
    const ParoleNmea w(SenzaChecksum(riga));

    const int modo = LVal(w(3));
    base.StazID = std::string(trimmed(w(8)));
    base.Status = modo == 4 ? "OK" : (modo == 5 ? "Float" : "Single");
    if (!fixBuono(fix))
        return false;

    // The differences are already in plane directions, so they are subtracted directly: east
    // 500100 less 100 gives 500000. North comes before east in the sentence, hence word 6 for east
    // and word 5 for north.
    const double est = fix.EstGPSOrig - FVal(w(6));
    const double nord = fix.NordGPSOrig - FVal(w(5));
    const double quota = fix.QuotaGPSOrig - FVal(w(7));
    // The conversion works on a copy of the height, so the value stored as Quota remains the one
    // computed above.
    double q = quota, lat = 0.0, lon = 0.0;
    if (datum.Piane2Geografiche(est, nord, q, *frame, lat, lon) != DatumStatus::Ok)
        return false;
    // Geocentric values are derived only to complete the record; the plane ones are stored as
    // subtracted, with no conversion back.
    double x = 0.0, y = 0.0, z = 0.0;
    if (TClassDatum::Geografiche2Cartesiane(lat, lon, q, SistemaUTM, x, y, z) != DatumStatus::Ok ||
        !finiti({x, y, z, est, nord, quota}))
        return false;
    return attivaBase(base, {x, y, z, est, nord, quota}, w(2));
}

} // namespace velkor
