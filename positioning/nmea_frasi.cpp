#include "positioning/nmea_frasi.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/stringhe.h"
#include "platform/numbers.h"
#include "positioning/nmea_campi.h"

namespace velkor {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isBlankNmeaFrasi(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u == 127;
}

std::string_view trimmedNmeaFrasi(std::string_view s)
{
    while (!s.empty() && isBlankNmeaFrasi(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankNmeaFrasi(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr double kRealeMax = std::numeric_limits<double>::max();
constexpr double kQuotaMax = 1000000.0; // m, above or below the ellipsoid

// The number words of one sentence, each read strictly; one malformed word
// makes the sentence invalid.
class Campi {
public:
    explicit Campi(const ParoleNmea& p) : p_(p) {}

    double Reale(int n, double minimo, double massimo) { return tieni(CampoReale(p_(n), minimo, massimo)); }
    int Intero(int n, int minimo, int massimo) { return static_cast<int>(tieni(CampoIntero(p_(n), minimo, massimo))); }
    CampoNmea Campo(CampoNmea c)
    {
        errato_ = errato_ || c.Errato();
        return c;
    }
    bool Validi() const { return !errato_; }

private:
    double tieni(CampoNmea c) { return Campo(c).valore; }

    const ParoleNmea& p_;
    bool errato_ = false;
};

} // namespace

std::uint8_t ChecksumNmea(std::string_view frase)
{
    std::uint8_t x = 0;
    for (const char c : frase) {
        if (c == '*')
            break;
        if (c != '$')
            x = static_cast<std::uint8_t>(x ^ static_cast<std::uint8_t>(c));
    }
    return x;
}

std::string NMEAGetChecksum(std::string_view frase)
{
    const std::uint8_t x = ChecksumNmea(frase);
    return std::string{kHex[x >> 4], kHex[x & 0x0F]};
}

bool ChecksumNmeaValido(std::string_view riga)
{
    const std::size_t star = riga.find('*');
    if (star == std::string_view::npos || riga.size() - star < 3)
        return false;
    const std::uint8_t x = ChecksumNmea(riga);
    return riga[star + 1] == kHex[x >> 4] && riga[star + 2] == kHex[x & 0x0F];
}

std::string_view SenzaChecksum(std::string_view riga)
{
    const std::size_t star = riga.find('*');
    return star == std::string_view::npos ? riga : riga.substr(0, star);
}

ParoleNmea::ParoleNmea(std::string_view testo, char separatore)
{
    std::size_t from = 0;
    while (numero_ < kMax) {
        const std::size_t at = testo.find(separatore, from);
        if (at == std::string_view::npos) {
            parole_[static_cast<std::size_t>(numero_++)] = testo.substr(from);
            return;
        }
        parole_[static_cast<std::size_t>(numero_++)] = testo.substr(from, at - from);
        from = at + 1;
    }
}

ParoleNmea ParoleNmea::Frase(std::string_view riga, bool& checksumValido)
{
    ParoleNmea p;
    std::uint8_t x = 0;
    std::size_t inizio = 0;
    std::size_t i = 0;
    const std::size_t n = riga.size();
    for (; i < n; ++i) {
        const char c = riga[i];
        if (c == '*')
            break;
        if (c != '$')
            x = static_cast<std::uint8_t>(x ^ static_cast<std::uint8_t>(c));
        if (c == ',' && p.numero_ < kMax) {
            p.parole_[static_cast<std::size_t>(p.numero_++)] = riga.substr(inizio, i - inizio);
            inizio = i + 1;
        }
    }
    if (p.numero_ < kMax)
        p.parole_[static_cast<std::size_t>(p.numero_++)] = riga.substr(inizio, i - inizio);
    checksumValido = i < n && n - i >= 3 && riga[i + 1] == kHex[x >> 4] && riga[i + 2] == kHex[x & 0x0F];
    return p;
}

double LimitaDOP(double dop) { return dop > 30.0 ? 26.0 : dop; }

double LimitaQuota(double quota) { return quota > 10000.0 ? 0.0 : quota; }

double Normalizza400(double gon)
{
    if (!std::isfinite(gon))
        return 0.0;
    double r = std::fmod(gon, 400.0);
    if (r < 0.0)
        r += 400.0;
    if (r >= 400.0) // -1e-18 + 400 rounds to 400
        r = 0.0;
    return r;
}

FraseGGA LeggiGGA(const ParoleNmea& p)
{
    FraseGGA g;
    Campi c(p);
    g.Ora = p(2);
    (void)c.Campo(CampoOra(g.Ora));
    const CampoNmea lat = c.Campo(CampoLatitudine(p(3), p(4)));
    const CampoNmea lon = c.Campo(CampoLongitudine(p(5), p(6)));
    g.Qualita = c.Intero(7, 0, 9);
    g.HaPosizione = g.Qualita > 0 && lat.Numero() && lon.Numero();
    g.Latitudine = lat.valore;
    g.Longitudine = lon.valore;
    g.Satelliti = c.Intero(8, 0, kSatInVistaMax);
    g.HDOP = LimitaDOP(c.Reale(9, 0.0, kRealeMax));
    g.QuotaSLM = LimitaQuota(c.Reale(10, -kQuotaMax, kQuotaMax));
    g.DeltaEllis = LimitaQuota(c.Reale(12, -kQuotaMax, kQuotaMax));
    // The age of the corrections, s.
    const CampoNmea eta = c.Campo(CampoReale(p(14), 0.0, 1000000.0));
    g.Latenza = eta.Numero() ? static_cast<int>(platform::roundHalfEven(eta.valore)) : -1;
    g.Valida = c.Validi();
    return g;
}

FraseRMC LeggiRMC(const ParoleNmea& p)
{
    FraseRMC r;
    Campi c(p);
    (void)c.Campo(CampoOra(p(2)));
    (void)c.Campo(CampoLatitudine(p(4), p(5)));
    (void)c.Campo(CampoLongitudine(p(6), p(7)));
    r.VelocitaKmh = std::min(c.Reale(8, 0.0, kRealeMax) * 1.852, 199.99);
    r.RottaGon = c.Reale(9, 0.0, 360.0) / 0.9;
    r.Data = p(10);
    // The date keeps its own reading (DataDaRMC); a stray character in it is
    // a torn word all the same.
    if (!std::all_of(r.Data.begin(), r.Data.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        (void)c.Campo(CampoNmea{CampoNmea::Stato::Errato, 0.0});
    r.Valida = c.Validi();
    return r;
}

std::string TestoData(const CivilDate& d)
{
    char buf[9];
    const int y = std::clamp(d.year, 0, 9999);
    const int m = std::clamp(d.month, 0, 99);
    const int g = std::clamp(d.day, 0, 99);
    buf[0] = char('0' + y / 1000);
    buf[1] = char('0' + y / 100 % 10);
    buf[2] = char('0' + y / 10 % 10);
    buf[3] = char('0' + y % 10);
    buf[4] = char('0' + m / 10);
    buf[5] = char('0' + m % 10);
    buf[6] = char('0' + g / 10);
    buf[7] = char('0' + g % 10);
    return std::string(buf, 8);
}

std::optional<std::string> DataDaRMC(std::string_view parola, const TodaySource& oggi)
{
    const double valore = FVal(parola);
    if (valore == 0.0 || valore > 999999.0)
        return TestoData(oggi ? oggi() : localToday());
    const std::string_view t = trimmedNmeaFrasi(parola);
    if (t.size() < 6)
        return std::nullopt;
    for (std::size_t i = 0; i < 6; ++i)
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
    const auto due = [&](std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
    const CivilDate d{2000 + due(4), due(2), due(0)};
    if (!isValidDate(d))
        return std::nullopt;
    return TestoData(d);
}

FraseGSA LeggiGSA(const ParoleNmea& p)
{
    FraseGSA g;
    Campi c(p);
    (void)c.Intero(3, 1, 3); // fix mode
    for (int n = 4; n <= 15; ++n)
        if (!p(n).empty()) {
            (void)c.Intero(n, 0, 9999);
            ++g.SatUsati;
        }
    g.PDOP = LimitaDOP(c.Reale(16, 0.0, kRealeMax));
    g.HDOP = LimitaDOP(c.Reale(17, 0.0, kRealeMax));
    g.VDOP = LimitaDOP(c.Reale(18, 0.0, kRealeMax));
    g.Valida = c.Validi();
    return g;
}

FraseGSV LeggiGSV(const ParoleNmea& p)
{
    FraseGSV g;
    Campi c(p);
    (void)c.Intero(2, 1, 99);
    const int riga = c.Intero(3, 1, 99);
    g.SatInVista = c.Intero(4, 0, kSatInVistaMax);
    int attesi = 4;
    if (!p(4).empty() && riga >= 1)
        attesi = std::clamp(g.SatInVista - (riga - 1) * 4, 0, 4);
    for (int i = 0; i < attesi; ++i) {
        const int w = 5 + i * 4;
        if (w > p.Numero())
            break;
        SatelliteGSV& s = g.Sat[static_cast<std::size_t>(g.NumSat++)];
        s.Testo = p(w);
        s.Numero = c.Intero(w, 0, 9999);
        s.Elevazione = c.Reale(w + 1, -90.0, 90.0);
        s.Azimut = c.Reale(w + 2, 0.0, 360.0);
        s.SNR = c.Reale(w + 3, 0.0, 255.0);
    }
    g.Valida = c.Validi();
    return g;
}

FraseGST LeggiGST(const ParoleNmea& p)
{
    Campi c(p);
    (void)c.Campo(CampoOra(p(2)));
    FraseGST g;
    g.RMSLat = c.Reale(7, 0.0, kRealeMax);
    g.RMSLon = c.Reale(8, 0.0, kRealeMax);
    g.RMSAlt = c.Reale(9, 0.0, kRealeMax);
    g.Valida = c.Validi();
    return g;
}

FraseAssetto LeggiTRA(const ParoleNmea& p)
{
    Campi c(p);
    FraseAssetto a;
    a.Direzione = c.Reale(3, -360.0, 360.0);
    a.Inclinazione = c.Reale(4, -360.0, 360.0);
    a.Valida = c.Validi();
    return a;
}

FraseAssetto LeggiPASHR(const ParoleNmea& p)
{
    Campi c(p);
    FraseAssetto a;
    a.Direzione = c.Reale(4, -360.0, 360.0);
    a.Inclinazione = c.Reale(5, -360.0, 360.0);
    a.DirezioneRMS = c.Reale(7, 0.0, kRealeMax);
    a.InclinazioneRMS = c.Reale(8, 0.0, kRealeMax);
    a.Valida = c.Validi();
    return a;
}

bool ElaboraPMCAG(const ParoleNmea& p, TStrumento& s)
{
    const std::string_view codice = trimmedNmeaFrasi(p(2));
    const auto w = [&](int n) { return std::string(p(n)); };
    if (codice == "900") {
        struct Modo {
            std::string_view codice, testo;
        };
        static constexpr Modo kModi[] = {
            {"3DD", "3D DGPS"},        {"3-D", "3D FIX"},      {"2DD", "2D DGPS"},
            {"2-D", "2D FIX"},         {"D-R", "Dead-Reckoning"}, {"INI", "Initialized"},
            {"NCD", "Fix invalid (no computed data)"},
        };
        const std::string u = Upper(p(3));
        s.Tipo_HwSw.NomeStrZR = w(3);
        for (const Modo& m : kModi)
            if (u == m.codice)
                s.Tipo_HwSw.NomeStrZR = std::string(m.testo);
        return true;
    }
    if (codice == "902") {
        s.Tipo_HwSw.Modello = "SSII " + w(3) + "-" + w(4) + "-" + w(5);
        const std::string prova = w(8);
        std::string capacity = w(6) + "-" + w(7) + "-" + prova + " ";
        if (!trimmedNmeaFrasi(prova).empty()) {
            static constexpr std::string_view kBit[] = {"RAM", "Flash", "EEPROM", "UART", "RTC", "Cor/RF"};
            const std::int32_t bit = LVal(prova);
            for (std::size_t i = 0; i < std::size(kBit); ++i)
                if ((bit & (1 << i)) == 0) {
                    capacity += kBit[i];
                    capacity += ",";
                }
        }
        s.Tipo_HwSw.Capacity = std::move(capacity);
        return true;
    }
    if (codice == "908") {
        s.StatoGPS.TipoQuota = trimmedNmeaFrasi(p(5)) == "E" ? 2 : 1;
        s.StatoGPS.CorrIono = Upper(p(6));
        s.Satelliti.MinElev = FVal(p(7));
        s.StatoGPS.TipoDatum = w(8);
        s.StatoGPS.TipoDGPS = w(9);
        s.Opzioni.LatLonPrec = w(13);
        return true;
    }
    if (codice == "912") {
        struct Filtro {
            std::string_view codice, testo;
        };
        static constexpr Filtro kFiltri[] = {
            {"0", "User defined"}, {"1", "Man"},    {"2", "Tractor"}, {"3", "Marine"},
            {"4", "Car"},          {"5", "Plane"},  {"6", "Rocket"},  {"15", "Unlimited"},
        };
        std::string modello = w(3);
        for (const Filtro& f : kFiltri)
            if (trimmedNmeaFrasi(p(3)) == f.codice)
                modello = std::string(f.testo);
        s.StatoGPS.Filtro = modello + ",Ant:" + w(4) + ",MaxSpeed:" + w(7) + ",MaxAcc:" + w(8);
        s.StatoGPS.FiltroPassToPass = "SST:" + w(9) + ",DRT:" + w(10) + ",FPSM:" + w(11) + ",FPDM:" + w(12);
        return true;
    }
    return false;
}

} // namespace velkor
