/*
 * Turns each GNSS fix into a work point and a centre for the excavator, and drives the sounds that
 * follow from them. Abilitazione picks the kind of tool and Contesto hands the resulting flags and
 * two callbacks to the geometry code. For a fix, CalcoloPosizioni first notes where the receiver
 * sits, then builds cabin, tool and ground points and keeps the results in atomics. GestioneSuoni
 * reads those atomics, so it has to run after the computation. Calibration changes go out through
 * ModificaSet and take effect when a later fix asks Set for the settings.
 */
#include "piledriver/escavatore.h"

#include <cmath>
#include <exception>
#include <numbers>
#include <string>

#include "core/ini_file.h"
#include "core/stringhe.h"
#include "positioning/geometria_macchina.h"

namespace velkor {

namespace {

constexpr double kGonRad = std::numbers::pi / 200.0;
constexpr double kGradiRad = std::numbers::pi / 180.0;
constexpr std::string_view kSezione = "Escavatore";
constexpr double kRaggioTono = 0.3; // m
constexpr int kFrequenzaTono = 1000;  // Hz
constexpr int kSuonoClick = 101;

struct P3 {
    double v[3] = {0.0, 0.0, 0.0};
};

// The result is built in a separate point, so a step can be chained on its own input, as G =
// ruota(G, ...) does below.
P3 ruota(const P3& da, double x, double y, double z, double rx, double ry, double rz)
{
    P3 o;
    RotazioneEulero(o.v[0], o.v[1], o.v[2], da.v[0], da.v[1], da.v[2], x, y, z, rx, ry, rz);
    return o;
}

bool finito(const P3& p) { return std::isfinite(p.v[0]) && std::isfinite(p.v[1]) && std::isfinite(p.v[2]); }

// Without a callback, the receiver's heading in gon, clockwise from north, becomes a
// counterclockwise angle from east: 0 gon gives pi/2, 100 gon gives 0. Callers subtract pi/2, so
// north ends up as rotation 0.
double direzione(const std::function<double(const GnssRecords&, bool)>& f, const GnssRecords& r, bool posAtt)
{
    if (f)
        return f(r, posAtt);
    return std::numbers::pi / 2.0 - r.Strumento.StatoGPS.Direz * kGonRad;
}

} // namespace

double AltezzaPiomboLungoAsse(const double B[3], const double TG[3], const double asse[3], double lunghezzaPunta)
{
    // The dot product is a length in metres only because the axis is a unit vector. With B 3.0 m
    // up the axis from TG and a 2.5 m tip, the result is 0.5.
    const double d = (B[0] - TG[0]) * asse[0] + (B[1] - TG[1]) * asse[1] + (B[2] - TG[2]) * asse[2];
    return d - lunghezzaPunta;
}

int DurataTonoProssimita(double distanza)
{
    const double f = 1.0 - distanza / kRaggioTono;
    // Written as a negation so that a NaN distance also gives 0. At 0.15 m f is 0.5, hence 500 ms.
    if (!(f > 0.0))
        return 0;
    return static_cast<int>(std::lround(f * 1000.0));
}

TEscavatoreMcn::TEscavatoreMcn(DipendenzeEscavatore d) : d_(std::move(d)) {}

void TEscavatoreMcn::Importa(const IniFile& ini)
{
    croceFissa_.store(ini.readBool(kSezione, "CroceFissa", true));
    suonoPosizione_.store(ini.readBool(kSezione, "SuonoPosizione", false));
    suonoPiombo_.store(ini.readBool(kSezione, "SuonoPiombo", true));
}

void TEscavatoreMcn::Esporta(IniFile& ini) const
{
    ini.writeBool(kSezione, "CroceFissa", croceFissa_.load());
    ini.writeBool(kSezione, "SuonoPosizione", suonoPosizione_.load());
    ini.writeBool(kSezione, "SuonoPiombo", suonoPiombo_.load());
}

void TEscavatoreMcn::Abilitazione(int VKModalita, std::string_view attrezzatura)
{
    const std::string nome = Upper(TRIMALL(std::string(attrezzatura)));
    const bool f = VKModalita == 6;
    const bool martello = f && nome == "ESCAVATORE MARTELLO";
    const bool fissa = f && nome == "ESCAVATORE PUNTA FISSA";
    const bool snodo = f && nome == "ESCAVATORE PUNTA SNODO";
    martello_.store(martello);
    puntaFissa_.store(fissa);
    puntaSnodo_.store(snodo);
    // Until a fix says otherwise, the receiver is where the kind puts it.
    suAttrezzo_.store(martello);
    // Stored last, so a reader that sees it turn true also sees the kind flags behind it.
    attivo_.store(martello || fissa || snodo);
}

bool TEscavatoreMcn::PuntaAssente() const { return !suAttrezzo_.load() && !doppioAttivo_.load(); }

bool TEscavatoreMcn::CabinaAssente() const { return suAttrezzo_.load() && !doppioAttivo_.load(); }

int TEscavatoreMcn::PiantaAbilitata() const
{
    if (!ModConPianta())
        return 0;
    return piantaAttiva_.load() ? 1 : -1;
}

int TEscavatoreMcn::PosizioneTerra() const
{
    // With the plant switch off and the cabin unknown the answer is 0, and CalcoloPosizioni then
    // works at the tool's end instead of a ground point.
    if (!(PiantaAbilitata() == 1 || !CabinaAssente()))
        return 0;
    return piomboInAlto_.load() ? 1 : -1;
}

bool TEscavatoreMcn::CalcoloPosizioni(const GnssRecords& r, const ContestoGeometria& c, double& EstLav,
                                      double& NordLav, double& QuotaLav, double& EstCentro, double& NordCentro,
                                      double& QuotaCentro)
{
    // Taken before any early return, so the tone timer in GestioneSuoni keeps running on fixes
    // that give no position.
    if (d_.Millisecondi)
        millisecondi_.store(d_.Millisecondi());
    const bool C = Posizione_Trattore(c);
    // Both receiver flags must be stored before Abilitato, which decides from them.
    suAttrezzo_.store(!C);
    doppioAttivo_.store(r.DoppioGPS.Attivo);
    if (!Abilitato())
        return false;
    try {
        // One copy serves the whole fix, so a calibration made meanwhile cannot mix old and new
        // values.
        const TEscavatoreSet S = d_.Set ? d_.Set() : TEscavatoreSet{};
        // Cabin.
        double tLat = 0, tAv = 0, tAlt = 0, iLat = 0, iAv = 0, iAlt = 0;
        VKDistanzeTracLatAvAnt(c, r, tLat, tAv, tAlt);
        (void)iLat, (void)iAv, (void)iAlt;
        double tX = 0, tY = 0, iX = 0, iY = 0;
        int ok1 = 0, ok2 = 0;
        VKInclinazioniTracAsseXY(c, r, tX, tY, ok1, ok2);
        VKInclinazioniToolAsseXY(c, r, iX, iY, ok1, ok2);
        tX *= kGradiRad, tY *= kGradiRad, iX *= kGradiRad, iY *= kGradiRad;
        const double psiC = direzione(c.DirezioneTrattore, r, !C) - std::numbers::pi / 2.0;
        // Tool.
        const double toolX = ModInclinFissa() ? tX : iX;
        const double toolY = iY;
        const double psiT =
            (C ? direzione(c.DirezioneTrattore, r, !C) : direzione(c.DirezioneCorrente, r, !C)) - std::numbers::pi / 2.0;
        // Antennas.
        const auto& s = r.Strumento.StatoGPS;
        const P3 M{{s.EstGPSLat, s.NordGPSLat, s.Quota}};
        // Without a second antenna both points are the same. Abilitato has already refused that
        // case for a receiver on the cabin, so here it means a receiver on the tool.
        const P3 M2 = r.DoppioGPS.Attivo ? P3{{r.DoppioGPS.Est, r.DoppioGPS.Nord, r.DoppioGPS.Quota}} : M;
        const P3& cabina = C ? M : M2;
        const P3& braccio = C ? M2 : M;
        // Cabin ground point.
        P3 G = ruota(cabina, -tLat, tAv, 0.0, 0.0, 0.0, psiC);
        // The horizontal offsets were applied with the heading alone; the drop to the ground
        // follows the cabin's tilt.
        G = ruota(G, 0.0, 0.0, -tAlt, tX, tY, psiC);
        // An unmeasured cabin gives no reliable ground height, so the calibrated one replaces it:
        // 100.00 plus a shift of 0.05 gives 100.05.
        if (CabinaAssente() && S.FattaCalibBasePiombo)
            G.v[2] = S.QuotaCalibBasePiombo + S.DislCalibBasePiombo;
        // Tool axis, base, end and ground point.
        const P3 T0 = ruota(braccio, -S.DistPunta1, S.DistPunta2, 0.0, 0.0, 0.0, psiT);
        const P3 B = ruota(T0, 0.0, 0.0, -S.AltezzaPunta, toolX, toolY, psiT);
        const P3 E = ruota(B, 0.0, 0.0, -S.LunghezzaPunta, toolX, toolY, psiT);
        P3 TG;
        // The ground is the plane through G with the cabin's tilt, not a horizontal one.
        IntersezioneRettaSuPiano3D(TG.v[0], TG.v[1], TG.v[2], T0.v[0], T0.v[1], T0.v[2], toolX, toolY, psiT, G.v[0],
                                   G.v[1], G.v[2], tX, tY, psiC);
        // Planting axis.
        const P3 P0 = ruota(braccio, -S.DistPianta1, S.DistPianta2, 0.0, 0.0, 0.0, psiT);
        P3 PG;
        IntersezioneRettaSuPiano3D(PG.v[0], PG.v[1], PG.v[2], P0.v[0], P0.v[1], P0.v[2], toolX, toolY, psiT, G.v[0],
                                   G.v[1], G.v[2], tX, tY, psiC);
        // The plumb, signed along the tool axis.
        const P3 su = ruota(P3{}, 0.0, 0.0, 1.0, toolX, toolY, psiT);
        const double altezza = AltezzaPiomboLungoAsse(B.v, TG.v, su.v, S.LunghezzaPunta);
        // An axis parallel to the ground can yield non-finite values. Testing before the first
        // store leaves the outputs and the last good plumb intact.
        if (!std::isfinite(altezza) || !finito(G) || !finito(TG) || !finito(PG) || !finito(E))
            return false;
        altezzaPiombo_.store(altezza);
        const bool alto = altezza > 0.0;
        // exchange returns the previous side, so the flag is true just for a fix that crossed;
        // exactly 0 counts as not above.
        piomboCambio_.store(alto != piomboInAlto_.exchange(alto));
        // Reads piomboInAlto_, so it must follow the exchange. A plumb at 0.5 gives 1 and selects
        // PG, one at -0.2 gives -1 and selects TG.
        const int terra = PosizioneTerra();
        const P3& lavoro = terra > 0 ? PG : (terra < 0 ? TG : E);
        EstLav = lavoro.v[0], NordLav = lavoro.v[1], QuotaLav = lavoro.v[2];
        estLav_.store(EstLav);
        nordLav_.store(NordLav);
        EstCentro = G.v[0], NordCentro = G.v[1], QuotaCentro = G.v[2];
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TEscavatoreMcn::GestioneSuoni()
{
    if (suonoPiombo_.load() && piomboCambio_.load() && d_.Suona)
        d_.Suona(kSuonoClick);
    if (!suonoPosizione_.load())
        return;
    const std::int64_t adesso = millisecondi_.load();
    // The absolute value covers midnight, when the clock of the day falls back to near 0; a plain
    // difference would stay negative and silence the tone.
    if (std::llabs(adesso - timerSnd_.load()) <= 1000)
        return;
    // Restarted even if no target is found, so the target is looked up at most once a second too.
    timerSnd_.store(adesso);
    const auto o = d_.DistanzaBersaglio ? d_.DistanzaBersaglio(estLav_.load(), nordLav_.load()) : std::nullopt;
    if (!o)
        return;
    const int durata = DurataTonoProssimita(*o);
    if (durata > 0 && d_.Tono)
        d_.Tono(kFrequenzaTono, durata);
}

// The command table clicks for 4101 and 4102.
void TEscavatoreMcn::InvertiPianta()
{
    bool v = piantaAttiva_.load();
    // A failed exchange reloads v, so simultaneous toggles each count.
    while (!piantaAttiva_.compare_exchange_weak(v, !v)) {
    }
}

void TEscavatoreMcn::CalibraBasePiombo(double quota)
{
    if (d_.ModificaSet)
        d_.ModificaSet([quota](TEscavatoreSet& s) {
            s.QuotaCalibBasePiombo = quota;
            // A new calibration discards earlier shifts, which belonged to the old height.
            s.DislCalibBasePiombo = 0.0;
            s.FattaCalibBasePiombo = true;
        });
}

void TEscavatoreMcn::SpostaBasePiombo(double delta)
{
    // Because of the rounding, a step under half a centimetre is lost: 0.10 plus 0.004 stays 0.10.
    if (d_.ModificaSet)
        d_.ModificaSet([delta](TEscavatoreSet& s) {
            // Whole centimetres: a run of steps never drifts off by rounding.
            s.DislCalibBasePiombo = std::round((s.DislCalibBasePiombo + delta) * 100.0) / 100.0;
        });
}

void TEscavatoreMcn::Contesto(EscavatoreGeometria& g)
{
    // The flags are copied at this moment, so a later Abilitazione needs another call here to
    // reach g.
    g.Attivo = Attivo();
    // The per-fix call decides itself whether the tool can be known (it
    // answers false, and the lever arm serves the fix, when not).
    g.Abilitato = Attivo();
    g.ModAntennaSuCabina = ModAntennaSuCabina();
    g.ModDoppiaAntenna = ModDoppiaAntenna();
    g.ModTriplaAntenna = ModTriplaAntenna();
    // The callbacks hold this object's address, so it must outlive g.
    g.CalcoloPosizioni = [this](const GnssRecords& r, const ContestoGeometria& c, double& a, double& b, double& cc,
                                double& d, double& e, double& f) { return CalcoloPosizioni(r, c, a, b, cc, d, e, f); };
    g.GestioneSuoni = [this] { GestioneSuoni(); };
}

} // namespace velkor
