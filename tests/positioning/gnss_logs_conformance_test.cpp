// labels: nmea gnss-logs
//
// Conformance against an independent decoder. Every recorded log (the shared
// folder, plus the folders named in VELKOR_GNSS_LOGS, separated by ":") goes
// through the reader's assembly path in chunks of varying size into the
// parser; what the parser decodes is compared, epoch by epoch, with gpsd's
// decoding of the same bytes in the matching *.log.chk ("class":"TPV"
// lines): time, fix quality, latitude, longitude, height, speed and course.
//
// Where the terminal reads a log differently by its own rules, the test
// applies the rule, never a file or line name:
//  - only $GPGGA/$GNGGA give positions and only $GPRMC/$GNRMC speed,
//    course and date; a GGA repeating the previous GGA's time is not taken;
//  - a GGA with quality 0 or without coordinates is not a position;
//  - heights above 10000 m read 0, empty numbers read 0, the RMC year is
//    2000 + yy; speeds stop at 199.99 km/h;
// and gpsd's own: a GGA with fewer than 3 satellites is no fix to gpsd;
// without a year gpsd gives no time (the TPV that follows the sentence is
// used then).
//
// Where gpsd itself gives nothing to compare with, or moves a value by a
// rule of its own, the test says so with the reason and counts the case
// apart: a position before gpsd knows the date (no epoch, no TPV after the
// sentence), and a date gpsd moved by whole GPS week rollovers (1024 weeks).
//
// Besides the values: every valid GGA is taken unless a number word of it
// is torn or out of range (counted), and no line with a bad checksum is.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/stringhe.h"
#include "positioning/nmea_frasi.h"
#include "positioning/nmea_parser.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

constexpr double kTolGradi = 1e-9;
constexpr double kTolMetri = 0.001;
constexpr double kTolVelocita = 0.01; // m/s
constexpr double kTolRotta = 0.01;    // degrees

// --- gpsd's side

std::optional<std::string> campoTesto(std::string_view json, std::string_view chiave)
{
    const std::string cerca = "\"" + std::string(chiave) + "\":\"";
    const std::size_t at = json.find(cerca);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t inizio = at + cerca.size();
    const std::size_t fine = json.find('"', inizio);
    if (fine == std::string_view::npos)
        return std::nullopt;
    return std::string(json.substr(inizio, fine - inizio));
}

std::optional<double> campoNumero(std::string_view json, std::string_view chiave)
{
    const std::string cerca = "\"" + std::string(chiave) + "\":";
    const std::size_t at = json.find(cerca);
    if (at == std::string_view::npos)
        return std::nullopt;
    const char* p = json.data() + at + cerca.size();
    const char* fine = json.data() + json.size();
    double v = 0;
    const auto [ptr, ec] = std::from_chars(p, fine, v);
    if (ec != std::errc())
        return std::nullopt;
    return v;
}

struct Tpv {
    std::optional<std::string> time;
    std::optional<double> status, mode, lat, lon, altMSL, altHAE, speed, track;
};

Tpv leggiTpv(std::string_view json)
{
    Tpv t;
    t.time = campoTesto(json, "time");
    t.status = campoNumero(json, "status");
    t.mode = campoNumero(json, "mode");
    t.lat = campoNumero(json, "lat");
    t.lon = campoNumero(json, "lon");
    t.altMSL = campoNumero(json, "altMSL");
    t.altHAE = campoNumero(json, "altHAE");
    t.speed = campoNumero(json, "speed");
    t.track = campoNumero(json, "track");
    return t;
}

// Milliseconds of the day of an ISO time "yyyy-mm-ddThh:mm:ss.sssZ".
std::optional<long> msIso(const std::string& iso)
{
    if (iso.size() < 19)
        return std::nullopt;
    const auto n = [&](std::size_t at, std::size_t len) { return std::stol(iso.substr(at, len)); };
    long ms = ((n(11, 2) * 60 + n(14, 2)) * 60 + n(17, 2)) * 1000;
    if (iso.size() > 20 && iso[19] == '.')
        ms += std::lround(std::stod("0" + iso.substr(19, iso.find('Z') - 19)) * 1000);
    return ms;
}

// Milliseconds of the day of an NMEA time "hhmmss.ss"; nullopt when it is
// not one.
std::optional<long> msNmea(std::string_view t)
{
    if (t.size() < 6)
        return std::nullopt;
    for (std::size_t i = 0; i < 6; ++i)
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
    const auto d = [&](std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
    long ms = ((d(0) * 60L + d(2)) * 60 + d(4)) * 1000;
    if (t.size() > 7 && t[6] == '.')
        ms += std::lround(FVal("0" + std::string(t.substr(6))) * 1000);
    return ms;
}

// One epoch of gpsd's: its best report, the last one of the highest fix
// mode. (A new cycle's first sentence may repeat the previous time with no
// fix before gpsd takes the new time.)
struct Epoca {
    long ms = 0;
    Tpv valori;
};

struct Riferimento {
    std::vector<Epoca> epoche;
    // For sentences gpsd could not time: the TPV right after each echoed
    // sentence, by the sentence text (in order).
    std::vector<std::pair<std::string, std::optional<Tpv>>> eco;
};

Riferimento leggiChk(const std::string& testo)
{
    Riferimento r;
    std::istringstream in(testo);
    std::string riga;
    while (std::getline(in, riga)) {
        if (!riga.empty() && riga.back() == '\r')
            riga.pop_back();
        if (riga.empty())
            continue;
        if (riga.front() == '$') {
            r.eco.emplace_back(riga, std::nullopt);
            continue;
        }
        if (riga.find("\"class\":\"TPV\"") == std::string::npos)
            continue;
        const Tpv t = leggiTpv(riga);
        if (!r.eco.empty() && !r.eco.back().second)
            r.eco.back().second = t;
        if (!t.time)
            continue;
        const std::optional<long> ms = msIso(*t.time);
        if (!ms)
            continue;
        if (r.epoche.empty() || r.epoche.back().ms != *ms)
            r.epoche.push_back(Epoca{*ms, t});
        else if (t.mode.value_or(0) >= r.epoche.back().valori.mode.value_or(0))
            r.epoche.back().valori = t;
    }
    return r;
}

// gpsd's status for a GGA quality (printed only from 2 up).
std::optional<double> statoGpsd(int qualita)
{
    static const std::map<int, int> kTabella = {{0, 0}, {1, 1}, {2, 2}, {3, 9}, {4, 3},
                                                {5, 4}, {6, 5}, {7, 7}, {8, 8}};
    const auto it = kTabella.find(qualita);
    if (it == kTabella.end() || it->second < 2)
        return std::nullopt;
    return it->second;
}

// Days since 1970-01-01 of a civil date.
long giorniCivili(int y, int m, int d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

double differenzaAngolo(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// --- our side

struct Osservazione {
    enum Tipo { GGA, RMC } tipo;
    std::string riga;
    RisultatoRiga esito;
    GnssRecords dopo; // only the few fields used are read
};

struct Raccolta final : GnssLineSink {
    NmeaParser* parser = nullptr;
    GnssState* stato = nullptr;
    std::vector<Osservazione> osservazioni;
    std::vector<std::string> rifiutateValide;  // a valid $ line the parser called corrupt
    std::vector<std::string> presaNonValida;   // a line with a bad checksum the parser took
    std::vector<std::string> ggaNonPresa;      // a valid, new GGA the parser did not take
    int campiErrati = 0;                       // valid lines dropped for a torn number word
    std::string ultimaOraGGA;

    GnssLineOutcome OnLine(TZRCanalCom& canal, std::string_view l) override
    {
        const RisultatoRiga r = parser->ElaboraRiga(canal, l);
        const bool valida = testing::checksumGiusto(l);
        if (l.front() == '$' && l.substr(0, 5) != "$&IMU") {
            if (!valida && r.Esito != EsitoRiga::ChecksumErrato && r.Esito != EsitoRiga::Ignorata)
                presaNonValida.emplace_back(l);
            if (valida && r.Esito == EsitoRiga::ChecksumErrato)
                rifiutateValide.emplace_back(l);
            if (r.Esito == EsitoRiga::CampoErrato)
                ++campiErrati;
        }
        const ParoleNmea w(SenzaChecksum(l));
        const bool tipoGGA = w(1) == "$GPGGA" || w(1) == "$GNGGA";
        if (valida && tipoGGA) {
            const std::string ora(w(2));
            const bool duplicata = !ora.empty() && ora == ultimaOraGGA;
            ultimaOraGGA = ora;
            if (!duplicata && !r.GGAPresa() && r.Esito != EsitoRiga::CampoErrato)
                ggaNonPresa.emplace_back(l);
        }
        if (r.Tipo == TipoRiga::GGA && r.GGAPresa())
            osservazioni.push_back({Osservazione::GGA, std::string(l), r, stato->Copia()});
        if (r.Tipo == TipoRiga::RMC && r.Esito == EsitoRiga::Gestita)
            osservazioni.push_back({Osservazione::RMC, std::string(l), r, stato->Copia()});
        return GnssLineOutcome::Done;
    }
};

struct Conteggio {
    int file = 0;
    int epoche = 0;
    int differenze = 0;
    int campiErrati = 0;
    std::map<std::string, int> aParte; // by reason
};

void confronta(const fs::path& log, Conteggio& c, std::uint32_t seme)
{
    const std::string bytes = testing::leggiFile(log);
    GnssState stato;
    TClassDatum datum;
    platform::FakeClock orologio(1000);
    NmeaParserOpzioni op;
    op.Orologio = &orologio;
    op.Oggi = [] { return CivilDate{2030, 1, 1}; };
    // The machine's motion is another part's work: here the machine always
    // moves forward, so the speeds pass the motion rule.
    op.Hooks.CalcolaMovimento = [](GnssRecords& r, platform::Tick) {
        r.Strumento.StatoGPS.SetMoveStatus(kMoveAvanti);
    };
    NmeaParser parser(stato, datum, op);
    stato.Scrivi([](GnssRecords& r) { r.Strumento.StatoGPS.SetMoveStatus(kMoveAvanti); });
    TZRCanalCom canale;
    canale.Canale = 1;
    Raccolta raccolta;
    raccolta.parser = &parser;
    raccolta.stato = &stato;
    std::mt19937 rng(seme);
    testing::alimenta(canale, raccolta, bytes, rng);
    ++c.file;
    c.campiErrati += raccolta.campiErrati;

    const auto differenza = [&](const std::string& cosa) {
        ++c.differenze;
        ADD_FAILURE() << log.filename().string() << ": " << cosa;
    };
    for (const std::string& l : raccolta.presaNonValida)
        differenza("line with a bad checksum taken: " + l);
    for (const std::string& l : raccolta.rifiutateValide)
        differenza("valid line refused: " + l);
    for (const std::string& l : raccolta.ggaNonPresa)
        differenza("valid GGA not taken: " + l);

    fs::path chk = log;
    chk += ".chk";
    if (!fs::exists(chk))
        return;
    const Riferimento rif = leggiChk(testing::leggiFile(chk));

    std::size_t cercaEpoca = 0, cercaEco = 0;
    const auto epocaDi = [&](long ms) -> const Epoca* {
        for (std::size_t k = 0; k < rif.epoche.size(); ++k) {
            const std::size_t i = (cercaEpoca + k) % rif.epoche.size();
            if (rif.epoche[i].ms == ms) {
                cercaEpoca = i;
                return &rif.epoche[i];
            }
        }
        return nullptr;
    };
    const auto ecoDi = [&](const std::string& riga) -> std::optional<Tpv> {
        for (std::size_t i = cercaEco; i < rif.eco.size(); ++i)
            if (rif.eco[i].first == riga) {
                cercaEco = i + 1;
                return rif.eco[i].second;
            }
        return std::nullopt;
    };

    const auto aParte = [&](const std::string& motivo, const std::string& riga) {
        if (c.aParte[motivo]++ == 0)
            std::printf("gnss-logs: %s, counted apart (first: %s: %s)\n", motivo.c_str(),
                        log.filename().string().c_str(), riga.c_str());
    };
    bool dataNota = false; // an RMC with a date came before: gpsd can time a GGA
    for (const Osservazione& o : raccolta.osservazioni) {
        const ParoleNmea w(SenzaChecksum(o.riga));
        const TStrumento& s = o.dopo.Strumento;
        const std::optional<long> ms = msNmea(w(2));
        std::optional<Tpv> g;
        if (const Epoca* e = ms ? epocaDi(*ms) : nullptr; e != nullptr)
            g = e->valori;
        else
            g = ecoDi(o.riga); // gpsd could not time it
        if (o.tipo == Osservazione::RMC && w(10).size() == 6 && FVal(w(10)) != 0.0)
            dataNota = true;
        if (!g) {
            if (o.esito.Esito == EsitoRiga::Posizione && dataNota)
                differenza("no gpsd epoch for a position: " + o.riga);
            else if (o.esito.Esito == EsitoRiga::Posizione)
                aParte("gpsd reports no epoch before it knows the date", o.riga);
            continue;
        }
        int confrontati = 0;
        const auto confronto = [&](const char* nome, double nostro, double loro, double tol) {
            ++confrontati;
            if (!(std::fabs(nostro - loro) <= tol)) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s ours %.10f gpsd %.10f: ", nome, nostro, loro);
                differenza(buf + o.riga);
            }
        };

        if (o.tipo == Osservazione::GGA) {
            // Fix quality: gpsd prints its status from 2 up.
            ++confrontati;
            const std::optional<double> atteso = statoGpsd(s.Precisione.NavValid);
            if (atteso != g->status)
                differenza("fix quality " + std::to_string(s.Precisione.NavValid) + ": " + o.riga);
            if (o.esito.Esito != EsitoRiga::Posizione) {
                c.epoche += 1;
                continue;
            }
            if (!g->lat || !g->lon) {
                if (LVal(w(8)) >= 3) // below 3 satellites gpsd reports no fix
                    differenza("gpsd has no position: " + o.riga);
                c.epoche += 1;
                continue;
            }
            confronto("latitude", s.StatoGPS.LatitSesDec, *g->lat, kTolGradi);
            confronto("longitude", s.StatoGPS.LongiSesDec, *g->lon, kTolGradi);
            if (g->altMSL) {
                const double msl = *g->altMSL > 10000.0 ? 0.0 : *g->altMSL;
                confronto("height above sea level", s.StatoGPS.QuotaSLM, msl, kTolMetri);
                // gpsd models the geoid where the sentence gives none; we read 0.
                if (g->altHAE && !w(12).empty() && FVal(w(12)) <= 10000.0)
                    confronto("ellipsoidal height", s.StatoGPS.Quota, *g->altHAE, kTolMetri);
            } else if (!w(10).empty()) {
                differenza("gpsd has no height: " + o.riga);
            }
        } else {
            if (g->speed && !w(8).empty()) {
                const double atteso = std::min(*g->speed * 3.6, 199.99) / 3.6;
                confronto("speed", s.StatoGPS.Speed / 3.6, atteso, kTolVelocita);
            }
            if (g->track && !w(9).empty()) {
                ++confrontati;
                if (differenzaAngolo(s.StatoGPS.DirDaGPS * 0.9, *g->track) > kTolRotta)
                    differenza("course: " + o.riga);
            }
            // The date, where the sentence carries one and gpsd timed it.
            const std::string_view data = w(10);
            if (g->time && data.size() == 6 && DataDaRMC(data, nullptr) && FVal(data) != 0.0) {
                ++confrontati;
                const std::string& t = *g->time; // yyyy-mm-dd
                const std::string loro = t.substr(2, 2) + t.substr(5, 2) + t.substr(8, 2);
                const std::string nostro = s.StatoGPS.Data.size() == 8 ? s.StatoGPS.Data.substr(2) : "";
                const std::string& d = s.StatoGPS.Data;
                const auto giorni = [](const std::string& y4, const std::string& m2, const std::string& d2) {
                    return giorniCivili(std::stoi(y4), std::stoi(m2), std::stoi(d2));
                };
                const long scarto = d.size() == 8 ? giorni(t.substr(0, 4), t.substr(5, 2), t.substr(8, 2)) -
                                                        giorni(d.substr(0, 4), d.substr(4, 2), d.substr(6, 2))
                                                  : 0;
                if (scarto != 0 && scarto % (1024 * 7) == 0)
                    aParte("gpsd moved the date by its week-rollover rule", o.riga);
                else if (nostro != loro || s.StatoGPS.Data.substr(0, 2) != "20")
                    differenza("date " + s.StatoGPS.Data + " against " + t + ": " + o.riga);
            }
        }
        if (confrontati > 0)
            ++c.epoche;
    }
}

TEST(GnssLogsConformance, EveryLogAgainstGpsd)
{
    const std::vector<fs::path> logs = testing::fileGnssLogs();
    ASSERT_FALSE(logs.empty()) << testing::cartellaGnssLogs();
    Conteggio c;
    std::uint32_t seme = 1;
    for (const fs::path& log : logs)
        confronta(log, c, seme++);
    int aParte = 0;
    for (const auto& [motivo, n] : c.aParte)
        aParte += n;
    std::printf("gnss-logs: %d files, %d epochs compared, %d mismatches, %d counted apart, "
                "%d lines dropped for a torn number word\n",
                c.file, c.epoche, c.differenze, aParte, c.campiErrati);
    EXPECT_EQ(c.differenze, 0);
    EXPECT_GT(c.epoche, 0);
}

} // namespace
} // namespace velkor
