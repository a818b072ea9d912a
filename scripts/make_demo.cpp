// Writes the demo job the programs ship (scripts/make_demo.sh): a straight
// AB job on a field at 45 N 9 E, A and B taken and its passes laid out, 6 m
// apart for a 6 m implement, marked DEMO=1; and its track, a synthetic drive
// as an RTK receiver would report it at 5 Hz (GGA, GST and RMC, fix quality
// 4): from south of the field up the first pass, a U-turn at each end, six
// passes in all at 5 m/s.
//
// Usage: make_demo <folder>   writes <folder>/Demo_field.VKW and
//                             <folder>/Demo_field.VKD
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/lavoro.h"
#include "guidance/crea_sezioni.h"
#include "guidance/modo_ab.h"
#include "jobs/file_lavoro.h"
#include "platform/file_system.h"
#include "positioning/datum.h"

namespace {

namespace fs = std::filesystem;
using namespace velkor;

constexpr const char* kNome = "Demo_field";
constexpr double kE0 = 500000.0;  // the AB line: the central meridian of UTM zone 32
constexpr double kN0 = 4983000.0; // point A, about 45 N
constexpr double kLunghezza = 150.0;
constexpr double kLarghezza = 6.0;
constexpr int kPassate = 6;
constexpr double kVelocita = 5.0;  // m/s
constexpr double kFrequenza = 5.0; // fixes a second
constexpr double kQuota = 120.0;

std::string conChecksum(const std::string& corpo)
{
    unsigned char x = 0;
    for (std::size_t i = 1; i < corpo.size(); ++i)
        x ^= static_cast<unsigned char>(corpo[i]);
    char buf[8];
    std::snprintf(buf, sizeof buf, "*%02X", x);
    return corpo + buf;
}

std::string gradiMinuti(double gradi, int cifreGradi)
{
    const double minuti = std::round(std::fabs(gradi) * 60.0 * 1e8) / 1e8;
    int g = static_cast<int>(minuti / 60.0);
    double m = minuti - g * 60.0;
    if (m >= 60.0 - 0.5e-8) {
        ++g;
        m -= 60.0;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%0*d%011.8f", cifreGradi, g, std::max(0.0, m));
    return buf;
}

class Traccia {
public:
    bool fix(double E, double N, double corso)
    {
        double quota = kQuota;
        double lat = 0.0;
        double lon = 0.0;
        const PlaneFrame zona{SistemaUTM, 32, Hemisphere::North};
        if (datum_.Piane2Geografiche(E, N, quota, zona, lat, lon) != DatumStatus::Ok)
            return false;
        lat *= 180.0 / std::numbers::pi;
        lon *= 180.0 / std::numbers::pi;
        const int centesimi = static_cast<int>(std::lround(n_ * 100.0 / kFrequenza));
        ++n_;
        const int s = centesimi / 100;
        char ora[32];
        std::snprintf(ora, sizeof ora, "%02d%02d%02d.%02d", 9 + s / 3600, (s / 60) % 60, s % 60, centesimi % 100);
        const std::string la = gradiMinuti(lat, 2);
        const std::string lo = gradiMinuti(lon, 3);
        righe_.push_back(conChecksum("$GPGGA," + std::string(ora) + "," + la + ",N," + lo +
                                     ",E,4,14,0.7,120.000,M,47.000,M,1.0,0001"));
        righe_.push_back(conChecksum("$GPGST," + std::string(ora) + ",0.02,0.01,0.01,0.0,0.010,0.010,0.020"));
        char vel[64];
        std::snprintf(vel, sizeof vel, "%.3f,%.2f", kVelocita / 0.514444, std::fmod(corso + 360.0, 360.0));
        righe_.push_back(
            conChecksum("$GPRMC," + std::string(ora) + ",A," + la + ",N," + lo + ",E," + vel + ",170526,,,R"));
        return true;
    }
    // Straight north or south along E from N1 to N2.
    bool dritto(double E, double N1, double N2)
    {
        const double verso = N2 > N1 ? 1.0 : -1.0;
        const double passo = kVelocita / kFrequenza;
        for (double n = N1; verso * (N2 - n) > -1e-9; n += verso * passo)
            if (!fix(E, n, verso > 0 ? 0.0 : 180.0))
                return false;
        return true;
    }
    // Half a circle from (E1, N) to (E2, N) beyond the north end (alto) or
    // the south end.
    bool inversione(double E1, double E2, double N, bool alto)
    {
        const double r = (E2 - E1) / 2.0;
        const int passi = std::max(4, static_cast<int>(std::numbers::pi * r / (kVelocita / kFrequenza)));
        for (int i = 1; i < passi; ++i) {
            const double t = std::numbers::pi * i / passi;
            const double e = E1 + r - r * std::cos(t);
            const double n = alto ? N + r * std::sin(t) : N - r * std::sin(t);
            const double corso = alto ? t * 180.0 / std::numbers::pi : 180.0 - t * 180.0 / std::numbers::pi;
            if (!fix(e, n, corso))
                return false;
        }
        return true;
    }
    std::string testo() const
    {
        std::string t;
        for (const std::string& r : righe_)
            t += r + "\r\n";
        return t;
    }

private:
    TClassDatum datum_;
    std::vector<std::string> righe_;
    long n_ = 0;
};

bool scriviLavoro(const fs::path& cartella)
{
    TWorkInizio inizio;
    inizio.Oggi = "20260517";
    TWork w(inizio);
    w.Empty();
    w.Nome = kNome;
    w.DataIniz = inizio.Oggi;
    w.Modalita = 1;
    w.TipoLav = "Spraying";
    w.Campo = "Demo field";
    w.Campitor.Macchina = "Tractor";
    w.Campitor.Attrezzatura = "Sprayer 6 m";
    w.Campitor.LargMax = kLarghezza;
    w.Campitor.LargSezStr = "";
    w.Campitor.SezPrimaPass = "<ALL>";
    ToolExtensionPre(w.Campitor, StatoUgelli{}, nullptr);
    ToolExtensionCalc(w.Campitor);
    // A and B taken: the job is in its working phase with its passes laid
    // out, as after the operator touched B.
    w.ModPtA.Est = kE0;
    w.ModPtA.Nord = kN0;
    w.ModPtA.Quota = kQuota;
    w.ModPtB.Est = kE0;
    w.ModPtB.Nord = kN0 + kLunghezza;
    w.ModPtB.Quota = kQuota;
    w.IsWorking = true;
    w.Fase = 2;
    w.SubFase = 0;
    w.Agganciato = 0;
    w.FilaCorr = kFilaRiferimento;
    w.FilaUltimaFinita = kFilaRiferimento;
    TFile rif = CreaFilaAB(w.Campitor, kFilaRiferimento, 1, kE0, kN0, kE0, kN0 + kLunghezza);
    rif.First = w.ModPtA;
    rif.Last = w.ModPtB;
    rif.DistSx = -kLarghezza / 2.0;
    rif.DistDx = kLarghezza / 2.0;
    w.LFile.push_back(std::move(rif));
    ApplicaRegolaPrimaPassata(CalcolaRegolaPrimaPassata(w.Campitor), w.LFile.front());
    VKModPtABCreaFileNuove(w, kPassate);
    w.FileFatte = 1;

    ContestoScrittura ctx;
    ctx.FusoUTM = 32;
    if (!VKSalvaLavoro(w, ctx, cartella, CodificaFile{}))
        return false;
    // The demo mark is never written by the program: it goes into [INFO]
    // here (the file is ANSI).
    const fs::path file = cartella / (std::string(kNome) + ".VKW");
    auto testo = platform::readFileBytes(file);
    const auto info = testo ? testo->find("[INFO]\r\n") : std::string::npos;
    if (info == std::string::npos)
        return false;
    testo->insert(info + 8, "DEMO=1\r\n");
    return platform::writeFileAtomic(file, *testo);
}

bool scriviTraccia(const fs::path& cartella)
{
    Traccia t;
    const double nord = kN0 + kLunghezza + 10.0;
    const double sud = kN0 - 10.0;
    bool ok = t.dritto(kE0 + kLarghezza, kN0 - 25.0, nord);
    for (int i = 1; ok && i < kPassate; ++i) {
        const bool alto = i % 2 == 1;
        const double da = kE0 + kLarghezza * i;
        const double a = da + kLarghezza;
        ok = t.inversione(da, a, alto ? nord : sud, alto) && t.dritto(a, alto ? nord : sud, alto ? sud : nord);
    }
    return ok && platform::writeFileAtomic(cartella / (std::string(kNome) + ".VKD"), t.testo());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <folder>\n");
        return 2;
    }
    const fs::path cartella = argv[1];
    std::error_code ec;
    fs::create_directories(cartella, ec);
    if (!scriviLavoro(cartella) || !scriviTraccia(cartella)) {
        std::fprintf(stderr, "make_demo: the demo could not be written in %s\n", cartella.string().c_str());
        return 1;
    }
    return 0;
}
