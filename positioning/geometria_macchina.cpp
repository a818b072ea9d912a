/*
 * Turns each fix into motion data and into two points, the tractor's centre and the implement's
 * work point. The free functions answer configuration questions from a ContestoGeometria: which
 * machine carries the main antenna, which offsets and tilts belong to which side, how the antennas
 * lie. VKCalcolaMovimento_AsseGPSCentrale runs them in a fixed order: jump check, direction
 * histories, motion status, heading and turning, second antennas, then the lever arms. Each step
 * reads what earlier ones left in GnssRecords, so the steps cannot be reordered freely. The two
 * TGestioneDirezione histories carry over from fix to fix, so one GeometriaMacchina must serve the
 * whole stream.
 */
#include "positioning/geometria_macchina.h"

#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"

namespace velkor {

namespace {

// Headings and antenna azimuths are in gon, 400 to the turn: 100 gon times this is π/2.
constexpr double kGonRad = std::numbers::pi / 200.0;
constexpr double kGradiRad = std::numbers::pi / 180.0;
// Also the search radius in DistanzaPosTracFila, so changing it moves both limits.
constexpr double kSaltoMassimo = 1000.0; // m between two fixes

bool attivoRicevitore(const GnssRecords& r) { return r.AlignNov.Attivo || r.HeadingU.Attivo; }

int flag(bool ok) { return ok ? 1 : -1; }

// Overlays one tilt source on the values gathered so far. Just the axes the device is set to give
// are replaced, and a poor reading still replaces a good one, with its flag at -1. An inactive
// source leaves values, flags and qualcosa untouched.
void applica(const FonteInclinazione& f, double& x, double& y, int& okx, int& oky, bool& qualcosa)
{
    if (!f.Attiva)
        return;
    if (f.X.Usa) {
        x = f.X.Gradi;
        okx = flag(f.X.Ok);
        qualcosa = true;
    }
    if (f.Y.Usa) {
        y = f.Y.Gradi;
        oky = flag(f.Y.Ok);
        qualcosa = true;
    }
}

double dirTrattore(const ContestoGeometria& c, const GnssRecords& r, bool posAtt)
{
    if (c.DirezioneTrattore)
        return c.DirezioneTrattore(r, posAtt);
    // Turns a clockwise heading from north into a counterclockwise angle from east: 0 gon gives
    // π/2 (north), 100 gon gives 0 (east).
    return std::numbers::pi / 2.0 - r.Strumento.StatoGPS.Direz * kGonRad;
}

double dirCorrente(const ContestoGeometria& c, const GnssRecords& r, bool posAtt)
{
    if (c.DirezioneCorrente)
        return c.DirezioneCorrente(r, posAtt);
    return std::numbers::pi / 2.0 - r.Strumento.StatoGPS.Direz * kGonRad;
}

struct Punto3 {
    double E = 0.0, N = 0.0, Q = 0.0;
};

// Two steps: the antenna's horizontal offset turned by the direction, then
// its height with the tilts.
Punto3 daAntenna(const Punto3& ant, double lat, double av, double alt, double tiltX, double tiltY, double dir)
{
    // The offset is turned with zero tilts, so it stays horizontal; the height then runs along the
    // tilted vertical axis. With alt -3, tiltX 0.1 rad and dir 0, the point moves about 0.30 m in
    // E and drops about 2.985 m rather than 3.
    Punto3 s;
    RotazioneEulero(s.E, s.N, s.Q, ant.E, ant.N, ant.Q, lat, av, 0.0, 0.0, 0.0, dir);
    Punto3 out;
    RotazioneEulero(out.E, out.N, out.Q, s.E, s.N, s.Q, 0.0, 0.0, alt, tiltX, tiltY, dir);
    return out;
}

bool finito(const Punto3& p) { return std::isfinite(p.E) && std::isfinite(p.N) && std::isfinite(p.Q); }

} // namespace

// Copies plain values, so the result keeps no tie to the tool configuration. A field added to
// AntenneAttrezzo but not here silently keeps its default, which for GPSAlignAdjAzim is -100 and
// not 0.
AntenneAttrezzo AntenneDa(const TDatiAttrezzo& a)
{
    AntenneAttrezzo g;
    g.GPSAltezzaAnt = a.GPSAltezzaAnt;
    g.GPSDistLaterale = a.GPSDistLaterale;
    g.GPSDistAvanti = a.GPSDistAvanti;
    g.GPS2AltezzaAnt = a.GPS2AltezzaAnt;
    g.GPS2DistLaterale = a.GPS2DistLaterale;
    g.GPS2DistAvanti = a.GPS2DistAvanti;
    g.GPS2DislOffset = a.GPS2DislOffset;
    g.GPSDistAsseSterzo = a.GPSDistAsseSterzo;
    g.GPSDistPtLavoro = a.GPSDistPtLavoro;
    g.GPSAlignAdjAzim = a.GPSAlignAdjAzim;
    g.GPSAlignAdjSlope = a.GPSAlignAdjSlope;
    g.GPS3AlignAdjAzim = a.GPS3AlignAdjAzim;
    g.GPS3AlignAdjSlope = a.GPS3AlignAdjSlope;
    g.GPSApplyCorr = a.GPSApplyCorr;
    g.GPS3ApplyCorr = a.GPS3ApplyCorr;
    g.GPSForceTool = a.GPSForceTool;
    return g;
}

double VKOffsetRotazioneMasterSlave(const ContestoGeometria& c) { return c.Antenne.GPSAlignAdjAzim; }
// The sign is reversed here, while the Master3 slope below is returned as stored.
double VKOffsetInclinazioneMasterSlave(const ContestoGeometria& c) { return -c.Antenne.GPSAlignAdjSlope; }
double VKOffsetDislivelloMaster1Master2(const ContestoGeometria& c) { return c.Antenne.GPS2DislOffset; }
double VKOffsetRotazioneMaster1Master3(const ContestoGeometria& c) { return c.Antenne.GPS3AlignAdjAzim; }
double VKOffsetInclinazioneMaster1Master3(const ContestoGeometria& c) { return c.Antenne.GPS3AlignAdjSlope; }

bool VKAntenneLongitudinali(const ContestoGeometria& c)
{
    // A tangent below 1 in size means the line between the antennas lies within 50 gon of the
    // direction of travel: 0 and 200 gon count as longitudinal, the default -100 gon as lateral.
    return c.ModelloDoppiaAntenna && std::fabs(std::tan(c.Antenne.GPSAlignAdjAzim * kGonRad)) < 1.0;
}
bool VKMasterDestra(const ContestoGeometria& c)
{
    // Also true for a single-antenna model with a positive sine, so ask ModelloDoppiaAntenna
    // first, as VKInclinazioniAsseXY does. At +100 gon the slave lies to the left and the master
    // to the right.
    return !VKAntenneLongitudinali(c) && std::sin(c.Antenne.GPSAlignAdjAzim * kGonRad) > 0.0;
}
bool VKMasterAvanti(const ContestoGeometria& c)
{
    // At 200 gon the slave lies behind the master, so the master is ahead; at 0 gon it is the
    // reverse. This matches the slave position computed in step 10.
    return VKAntenneLongitudinali(c) && std::cos(c.Antenne.GPSAlignAdjAzim * kGonRad) < 0.0;
}
bool VKDoppiGPSLongitudinali(const ContestoGeometria& c, const GnssRecords& r)
{
    return r.TriploGPS.Attivo && std::fabs(std::tan(c.Antenne.GPS3AlignAdjAzim * kGonRad)) < 1.0;
}
bool VKGPSPrincDestra(const ContestoGeometria& c, const GnssRecords& r)
{
    return !VKDoppiGPSLongitudinali(c, r) && r.TriploGPS.Attivo && std::sin(c.Antenne.GPS3AlignAdjAzim * kGonRad) > 0.0;
}
bool VKGPSPrincAvanti(const ContestoGeometria& c, const GnssRecords& r)
{
    return VKDoppiGPSLongitudinali(c, r) && r.TriploGPS.Attivo && std::cos(c.Antenne.GPS3AlignAdjAzim * kGonRad) < 0.0;
}

// 0 leaves the choice to PosizioneSuAttrezzo, 1 forces the tractor, 2 the implement.
int ForzaPosizioneGPS(const ContestoGeometria& c)
{
    if (!c.AbilitaGPSPos)
        return 0;
    return c.Antenne.GPSForceTool ? 2 : 1;
}

// The first rule that applies decides: the operator's forced position, the excavator, the
// autosteer, then the implement boards and the edition. With the autosteer thread running, edition
// 6 therefore still counts as tractor. Offsets, tilts and the choice of computed point all hang on
// this answer, so they must keep asking the same function.
bool PosizioneSuAttrezzo(const ContestoGeometria& c)
{
    const int forza = ForzaPosizioneGPS(c);
    if (forza > 0)
        return forza == 2;
    if (c.Escavatore.Attivo)
        return !c.Escavatore.ModAntennaSuCabina;
    if (c.AutosterzoThreadAttivo)
        return false;
    return c.Industria40ToolAttivo || c.VKModalita == 6 || c.VKModalita == 8;
}

bool Assenza_Trattore(const ContestoGeometria& c) { return c.VKModalita == 8; }

// The sign of the stored distance is dropped here, whereas Dist_PtLavoro keeps it.
double Dist_AsseSterzo(const ContestoGeometria& c)
{
    return Assenza_Trattore(c) ? 0.0 : std::fabs(c.Antenne.GPSDistAsseSterzo);
}

double Dist_PtLavoro(const ContestoGeometria& c) { return c.Antenne.GPSDistPtLavoro; }

// A running pile driver decides by its own two-antenna setting even if the planter runs too, and
// an active excavator overrides both. AbilitaGPS2 can add the second receiver but never remove it.
bool DoppioGPSAttivo(const ContestoGeometria& c)
{
    bool attivo = c.PiantaPaliThreadAttivo ? c.PiantaPaliModDueAntenne : c.PiantatriceThreadAttivo;
    if (c.Escavatore.Attivo)
        attivo = c.Escavatore.ModDoppiaAntenna;
    return attivo || c.AbilitaGPS2;
}

bool TriploGPSAttivo(const ContestoGeometria& c)
{
    return (c.Escavatore.Attivo && c.Escavatore.ModTriplaAntenna) || c.AbilitaGPS3;
}

// Projects the vector from work point to centre on the direction's right-hand side, (sin a, -cos
// a). Heading north, a centre 2 m east of the work point gives +2.
double DoppioGPSDistDX(const ContestoGeometria& c, const GnssRecords& r)
{
    const auto& s = r.Strumento.StatoGPS;
    const double a = dirCorrente(c, r, PosizioneSuAttrezzo(c));
    return std::sin(a) * (s.EstGPSCentro - s.EstLav) - std::cos(a) * (s.NordGPSCentro - s.NordLav);
}

// The same vector projected along the direction: positive when the centre is ahead of the work
// point.
double DoppioGPSDistDY(const ContestoGeometria& c, const GnssRecords& r)
{
    const auto& s = r.Strumento.StatoGPS;
    const double a = dirCorrente(c, r, PosizioneSuAttrezzo(c));
    return std::cos(a) * (s.EstGPSCentro - s.EstLav) + std::sin(a) * (s.NordGPSCentro - s.NordLav);
}

// Full horizontal distance, negative when the centre is behind the work point: dx 3 and dy -4 give
// -5.
double Dist_AsseLavoro(const ContestoGeometria& c, const GnssRecords& r)
{
    const double dx = DoppioGPSDistDX(c, r);
    const double dy = DoppioGPSDistDY(c, r);
    const double d = std::sqrt(dx * dx + dy * dy);
    return dy < 0.0 ? -d : d;
}

// The sign flips when the main antenna rides on the implement, because the two receivers then swap
// machines. A result of 0 can also mean that the second receiver is inactive or not precise.
double DoppioGPSDislivello(const ContestoGeometria& c, const GnssRecords& r)
{
    if (!(r.DoppioGPS.Attivo && r.DoppioGPS.Preciso))
        return 0.0;
    return PosizioneSuAttrezzo(c) ? -r.DoppioGPS.Dislivello : r.DoppioGPS.Dislivello;
}

// The second antenna's offsets serve the tractor when the main antenna is on the implement and a
// second receiver is active. Otherwise the main set is returned, even if that antenna sits on the
// implement; step 14 then ignores it and places the centre by the fixed distance.
void VKDistanzeTracLatAvAnt(const ContestoGeometria& c, const GnssRecords& r, double& DistLat, double& DistAv,
                            double& AltAnt)
{
    const auto& a = c.Antenne;
    if (PosizioneSuAttrezzo(c) && r.DoppioGPS.Attivo) {
        DistLat = a.GPS2DistLaterale;
        DistAv = a.GPS2DistAvanti;
        AltAnt = a.GPS2AltezzaAnt;
    } else {
        DistLat = a.GPSDistLaterale;
        DistAv = a.GPSDistAvanti;
        AltAnt = a.GPSAltezzaAnt;
    }
}

// Mirror of VKDistanzeTracLatAvAnt: with a second receiver active the two never return the same
// set.
void VKDistanzeToolLatAvAnt(const ContestoGeometria& c, const GnssRecords& r, double& DistLat, double& DistAv,
                            double& AltAnt)
{
    const auto& a = c.Antenne;
    if (!PosizioneSuAttrezzo(c) && r.DoppioGPS.Attivo) {
        DistLat = a.GPS2DistLaterale;
        DistAv = a.GPS2DistAvanti;
        AltAnt = a.GPS2AltezzaAnt;
    } else {
        DistLat = a.GPSDistLaterale;
        DistAv = a.GPSDistAvanti;
        AltAnt = a.GPSAltezzaAnt;
    }
}

// Later sources overwrite earlier ones: the antenna pair, then the third antenna, then InclinNov.
// The return value turns true for the last two; a tilt from the antenna pair alone shows in the
// flags.
bool VKInclinazioniAsseXY(const ContestoGeometria& c, const GnssRecords& r, double& InclX, double& InclY,
                          int& InclOkX, int& InclOkY)
{
    InclX = InclY = 0.0;
    InclOkX = InclOkY = 0;
    bool risultato = false;
    if (c.ModelloDoppiaAntenna && c.Antenne.GPSApplyCorr) {
        double v = 0.0;
        // Stays above the 2.0 limit when neither record is active, so the axis comes out as 0 with
        // flag -1.
        double rms = 200.0;
        if (r.AlignNov.Attivo) {
            v = r.AlignNov.In_Inclin;
            rms = r.AlignNov.In_InclinRMS;
        }
        // Checked second, so HeadingU wins when both records are active, as in steps 7 and 10.
        if (r.HeadingU.Attivo) {
            v = r.HeadingU.In_Inclin;
            rms = r.HeadingU.In_InclinRMS;
        }
        if (VKAntenneLongitudinali(c)) {
            // The factor 0.9 turns gon into degrees (100 gon is 90°). Measured tilt is positive
            // when the slave is higher, and a positive InclY raises the front, so the sign flips
            // when the master is the front antenna.
            InclY = VKMasterAvanti(c) ? -v * 0.9 : v * 0.9;
            InclOkY = flag(rms < 2.0);
        } else {
            InclX = VKMasterDestra(c) ? -v * 0.9 : v * 0.9;
            InclOkX = flag(rms < 2.0);
        }
    }
    // Replaces just the axis along which the third antenna lies. A lateral pair at -100 gon and a
    // third antenna at 0 gon thus give X and Y together.
    if (r.TriploGPS.Attivo && c.Antenne.GPS3ApplyCorr) {
        const double v = r.TriploGPS.Inclinazione * 0.9;
        if (VKDoppiGPSLongitudinali(c, r)) {
            InclY = VKGPSPrincAvanti(c, r) ? -v : v;
            InclOkY = flag(r.TriploGPS.Preciso);
        } else {
            InclX = VKGPSPrincDestra(c, r) ? -v : v;
            InclOkX = flag(r.TriploGPS.Preciso);
        }
        risultato = true;
    }
    // Takes both axes even when its readings are not good; the flags then say -1.
    if (r.InclinNov.Attivo) {
        InclX = r.InclinNov.In_InclLater * 0.9;
        InclY = r.InclinNov.In_InclAvIn * 0.9;
        InclOkX = flag(r.InclinNov.In_OkLater);
        InclOkY = flag(r.InclinNov.In_OkAvIn);
        risultato = true;
    }
    return risultato;
}

// The main receiver's own tilt and inclinometer 1 go with the machine carrying the main antenna,
// inclinometer 2 with the other one. VKInclinazioniToolAsseXY makes the opposite choice, so change
// the two together.
bool VKInclinazioniTracAsseXY(const ContestoGeometria& c, const GnssRecords& r, double& InclX, double& InclY,
                              int& InclOkX, int& InclOkY)
{
    bool risultato = false;
    bool dispositivo = false;
    InclX = InclY = 0.0;
    InclOkX = InclOkY = 0;
    if (!PosizioneSuAttrezzo(c)) {
        risultato = VKInclinazioniAsseXY(c, r, InclX, InclY, InclOkX, InclOkY);
        applica(c.Inclinometro1, InclX, InclY, InclOkX, InclOkY, dispositivo);
    } else {
        applica(c.Inclinometro2, InclX, InclY, InclOkX, InclOkY, dispositivo);
    }
    // Order is priority, axis by axis: if inclinometer 1 gave X 2.0 and Y 1.0 and this source
    // gives just X 1.5, the result is 1.5 and 1.0.
    applica(c.AutosterzoBolla, InclX, InclY, InclOkX, InclOkY, dispositivo);
    applica(c.Industria40Trac, InclX, InclY, InclOkX, InclOkY, dispositivo);
    applica(c.PiantaPaliTrac, InclX, InclY, InclOkX, InclOkY, dispositivo);
    return risultato || dispositivo;
}

bool VKInclinazioniToolAsseXY(const ContestoGeometria& c, const GnssRecords& r, double& InclX, double& InclY,
                              int& InclOkX, int& InclOkY)
{
    bool risultato = false;
    bool dispositivo = false;
    InclX = InclY = 0.0;
    InclOkX = InclOkY = 0;
    if (PosizioneSuAttrezzo(c)) {
        risultato = VKInclinazioniAsseXY(c, r, InclX, InclY, InclOkX, InclOkY);
        applica(c.Inclinometro1, InclX, InclY, InclOkX, InclOkY, dispositivo);
    } else {
        applica(c.Inclinometro2, InclX, InclY, InclOkX, InclOkY, dispositivo);
    }
    // The implement's own devices come last and override the general inclinometers.
    applica(c.Industria40Tool, InclX, InclY, InclOkX, InclOkY, dispositivo);
    applica(c.PiantaPaliTool, InclX, InclY, InclOkX, InclOkY, dispositivo);
    applica(c.PiantaPaliDevice, InclX, InclY, InclOkX, InclOkY, dispositivo);
    return risultato || dispositivo;
}

// Angles are in radians. YRot acts first and lifts the Y axis, XRot then lifts the X axis, and
// ZRot turns the result about the vertical: ZRot π/2 carries an offset of (1, 0, 0) to (0, 1, 0).
// Inputs are passed by value, so an output may be the same variable as an input.
void RotazioneEulero(double& XOutput, double& YOutput, double& ZOutput, double XInput, double YInput, double ZInput,
                     double XDist, double YDist, double ZDist, double XRot, double YRot, double ZRot) noexcept
{
    const double cX = std::cos(XRot), sX = std::sin(XRot);
    const double cY = std::cos(YRot), sY = std::sin(YRot);
    const double cZ = std::cos(ZRot), sZ = std::sin(ZRot);
    XOutput = XInput + cX * cZ * XDist + (-sX * sY * cZ - cY * sZ) * YDist + (-sX * cY * cZ + sY * sZ) * ZDist;
    YOutput = YInput + cX * sZ * XDist + (-sX * sY * sZ + cY * cZ) * YDist + (-sX * cY * sZ - sY * cZ) * ZDist;
    ZOutput = ZInput + sX * XDist + cX * sY * YDist + cX * cY * ZDist;
}

void IntersezioneRettaSuPiano3D(double& X, double& Y, double& Z, double X1R, double Y1R, double Z1R, double XRotR,
                                double YRotR, double ZRotR, double X1P, double Y1P, double Z1P, double XRotP,
                                double YRotP, double ZRotP) noexcept
{
    constexpr double kEps = 0.0000001;
    // Set before anything can return, so the caller gets the line's point when no intersection
    // exists.
    X = X1R;
    Y = Y1R;
    Z = Z1R;
    // Second point of the line: one metre along its rotated Z axis.
    double X2R = 0, Y2R = 0, Z2R = 0;
    RotazioneEulero(X2R, Y2R, Z2R, X1R, Y1R, Z1R, 0.0, 0.0, 1.0, XRotR, YRotR, ZRotR);
    // Two more points of the plane along its rotated X and Y axes.
    double X2P = 0, Y2P = 0, Z2P = 0, X3P = 0, Y3P = 0, Z3P = 0;
    RotazioneEulero(X2P, Y2P, Z2P, X1P, Y1P, Z1P, 1.0, 0.0, 0.0, XRotP, YRotP, ZRotP);
    RotazioneEulero(X3P, Y3P, Z3P, X1P, Y1P, Z1P, 0.0, 1.0, 0.0, XRotP, YRotP, ZRotP);
    // Plane normal n = (P2 − P1) × (P3 − P1); the line P = R1 + t (R2 − R1).
    const double ux = X2P - X1P, uy = Y2P - Y1P, uz = Z2P - Z1P;
    const double vx = X3P - X1P, vy = Y3P - Y1P, vz = Z3P - Z1P;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double dx = X2R - X1R, dy = Y2R - Y1R, dz = Z2R - Z1R;
    const double det = nx * dx + ny * dy + nz * dz;
    // Both vectors have unit length, so det is the cosine between the line and the plane's normal;
    // near 0 the line runs parallel to the plane. The negated test also stops on NaN.
    if (!(std::fabs(det) > kEps))
        return;
    const double t = (nx * (X1P - X1R) + ny * (Y1P - Y1R) + nz * (Z1P - Z1R)) / det;
    Z = Z1R + t * dz;
    if (std::fabs(dz) > kEps) {
        // X and Y follow from the line at that height.
        const double k = (Z - Z1R) / dz;
        X = X1R + k * dx;
        Y = Y1R + k * dy;
    }
}

// The nearest pass is picked by distance to the segment, but the result is just the sideways part.
// For a point 5 m past the end of a pass and 2 m to its right it is 2, not 5.39.
double DistanzaPosTracFila(std::span<const SegmentoFila> passate, double EstLav, double NordLav, double direzione)
{
    const SegmentoFila* migliore = nullptr;
    double dMin = kSaltoMassimo;
    for (const SegmentoFila& f : passate) {
        const double d = DistPSegmento(EstLav, NordLav, f.E1, f.N1, f.E2, f.N2);
        if (d <= dMin) { // ties go to the later pass
            dMin = d;
            migliore = &f;
        }
    }
    if (!migliore)
        return 0.0;
    // Foot of the work point on the pass's line, clamped to the segment.
    const double sx = migliore->E2 - migliore->E1, sy = migliore->N2 - migliore->N1;
    const double l2 = sx * sx + sy * sy;
    double pe = migliore->E1, pn = migliore->N1;
    // A pass of zero length has no direction to project on; its first point serves as the foot.
    if (l2 > 0.0) {
        double t = ((EstLav - migliore->E1) * sx + (NordLav - migliore->N1) * sy) / l2;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        pe += t * sx;
        pn += t * sy;
    }
    double b = TrovaAngolo(migliore->E1, migliore->N1, migliore->E2, migliore->N2);
    // A pass may have been recorded in either direction, so its bearing is turned to agree with
    // the travel. Driving north along a pass drawn southward, b becomes π/2 again and a point 2 m
    // east gives +2 instead of -2.
    double diff = std::remainder(b - direzione, 2.0 * std::numbers::pi);
    if (std::fabs(diff) > std::numbers::pi / 2.0)
        b += std::numbers::pi;
    return std::sin(b) * (EstLav - pe) - std::cos(b) * (NordLav - pn);
}

void GeometriaMacchina::VKCalcolaMovimento_AsseGPSCentrale(GnssRecords& r, const ContestoGeometria& c,
                                                         platform::Tick adesso)
{
    TStatoGPS& s = r.Strumento.StatoGPS;
    const TPrecisione& prec = r.Strumento.Precisione;
    const bool dueAntenne = c.ModelloDoppiaAntenna;

    // 1. A new base restarts the motion decision.
    if (s.GetMoveStatus() == kMoveRiparti)
        s.SetMoveStatus(kMoveSconosciuto);
    // Runs after the reset above, so a two-antenna receiver goes from restart to stopped within
    // one fix: it can give a heading without moving. A single antenna stays unknown until it first
    // moves far enough.
    if (dueAntenne && s.GetMoveStatus() == kMoveSconosciuto)
        s.SetMoveStatus(kMoveFermo);

    // 2. Jumps (and the first fix) only prime the last valid position.
    const double distTot = Distanza2D(s.LastValidEstGPSLat, s.LastValidNordGPSLat, s.EstGPSLat, s.NordGPSLat);
    // Stored before the jump test: after a leap of 1500 m this fix is dropped, but the next one is
    // measured from the new place. Otherwise every later fix would be rejected too.
    s.LastValidEstGPSLat = s.EstGPSLat;
    s.LastValidNordGPSLat = s.NordGPSLat;
    // Written negated so that a NaN distance returns as well. The machine points of the previous
    // fix then remain.
    if (!(distTot <= kSaltoMassimo))
        return;

    // 3. Direction histories.
    GestDir1.AggiornaListaPosizioniSecondi(s.Ora, s.NordGPSLat, s.EstGPSLat, c.FrequenzaGPS);
    if (r.DoppioGPS.Attivo)
        GestDir2.AggiornaListaPosizioniSecondi(s.Ora, r.DoppioGPS.Nord, r.DoppioGPS.Est, c.FrequenzaGPS);

    // 4. Speed of the decision.
    double d = GestDir1.DistanzaXSecondi(c.Direzione);
    if (c.GestDirezDaGPS) {
        const double dt = std::fabs(SecondiDelGiorno(s.Ora) - SecondiDelGiorno(s.LastOra));
        d = distTot;
        // Two fixes with the same time would divide by zero, so the plain distance stands in.
        // Normally 0.3 m in 0.2 s gives 1.5 m/s.
        if (dt > 0.0000001)
            d = distTot / dt;
    }
    s.LastOra = s.Ora;

    // 5. Threshold.
    double m = c.PrecPtDistMin;
    // With a fixed solution the threshold rises to the horizontal error, so noise is not taken for
    // motion: errors of 0.3 and 0.4 m give 0.5 in place of 0.2.
    if (prec.IsFixed)
        m = std::max(m, std::sqrt(prec.RMSLat * prec.RMSLat + prec.RMSLon * prec.RMSLon));

    // 6. Motion status.
    CMoveContesto mc;
    mc.AlignNov = &r.AlignNov;
    mc.HeadingU = &r.HeadingU;
    // The centre is still the one from before this fix; steps 11 to 15 renew it later. The same
    // holds for the centre and Direz handed to AddData.
    mc.EstGPSCentro = s.EstGPSCentro;
    mc.NordGPSCentro = s.NordGPSCentro;
    mc.PrecPtDistMin = c.PrecPtDistMin;
    mc.Adesso = adesso;
    mc.Suona = c.Suona;
    const double tempo = SecondiDelGiorno(s.Ora);
    if (d >= m) {
        // Forward is set before CalcStatus runs, and the status is read again after it, here and
        // for guida. Do not keep it in a local variable across that call.
        s.SetMoveStatus(kMoveAvanti);
        s.Moving.CalcStatus(dueAntenne, mc);
        s.Moving.AddData(s.GetMoveStatus(), s.EstGPSCentro, s.NordGPSCentro, s.Direz, s.Speed, tempo, adesso,
                         c.FrequenzaGPS);
        // The odometer adds the distance between fixes, not d, which may be a speed. An RTK model
        // without a fixed solution adds nothing.
        if (!(c.ModelloRTK && !prec.IsFixed))
            s.ContaKM += distTot;
    } else {
        if (s.GetMoveStatus() != kMoveSconosciuto)
            s.SetMoveStatus(kMoveFermo);
        s.Moving.AddData(s.GetMoveStatus(), s.EstGPSCentro, s.NordGPSCentro, s.Direz, s.Speed, tempo, adesso,
                         c.FrequenzaGPS);
    }
    const bool guida = s.GetMoveStatus() == kMoveAvanti || s.GetMoveStatus() == kMoveIndietro;

    // 7. Heading.
    const double d1Prima = s.Direz;
    // Without a receiver heading, or with DirectionManager 1, the heading comes from the track and
    // is held while the machine stands. The receiver's own heading below is taken even at
    // standstill.
    if (!attivoRicevitore(r) || c.DirectionManager == 1) {
        if (guida)
            s.Direz = c.GestDirezDaGPS ? s.DirDaGPS : GestDir1.DirezioneXSecondi(s.DirDaGPS, c.Direzione);
    } else {
        if (r.AlignNov.Attivo)
            s.Direz = r.AlignNov.In_Direz;
        if (r.HeadingU.Attivo)
            s.Direz = r.HeadingU.In_Direz;
    }

    // 8. Turning.
    s.Rotaz = 0.0;
    if (guida && !c.GestDirezDaGPS)
        s.Rotaz = GestDir1.RotazioneXSecondi(c.Direzione);
    if (guida && c.GestDirezDaGPS) {
        double d1 = d1Prima;
        const double d2 = s.Direz;
        // Brings the old heading to the same side of the 400 gon wrap. From 399 to 3, d1 becomes
        // -1 and the difference -4, so Rotaz is -1, a clockwise turn; changes up to 2 gon count as
        // straight.
        if (std::fabs(d1 - d2) > 200.0)
            d1 += d1 > d2 ? -400.0 : 400.0;
        const double diff = d1 - d2;
        s.Rotaz = diff > 2.0 ? 1.0 : (diff < -2.0 ? -1.0 : 0.0);
    }

    // 9. The second antenna's own direction.
    if (r.DoppioGPS.Attivo) {
        double dir = s.Direz;
        double rot = 0.0;
        if (guida) {
            dir = GestDir2.DirezioneXSecondi(s.Direz, c.Direzione);
            const double a2 = std::numbers::pi / 2.0 - dir * kGonRad;
            const double a1 = std::numbers::pi / 2.0 - s.Direz * kGonRad;
            // A track more than a quarter turn from the main heading means the antenna moves
            // backwards, so it is reversed: main heading 10 and track 205 give 5. When not moving,
            // the main heading is used with no turning.
            if (std::fabs(std::remainder(a2 - a1, 2.0 * std::numbers::pi)) > std::numbers::pi / 2.0)
                dir = std::fmod(dir + 200.0, 400.0);
            rot = GestDir2.RotazioneXSecondi(c.Direzione);
        }
        r.DoppioGPS.Direz = dir;
        r.DoppioGPS.Rotaz = rot;
    }

    // 10. The dual-antenna receiver's second antenna.
    {
        // The slave's bearing is the heading less the mounting azimuth: heading 0 and azimuth -100
        // put it due east. With neither record active the length stays 0 and the slave coincides
        // with the main antenna.
        const double a = std::numbers::pi / 2.0 - (s.Direz - VKOffsetRotazioneMasterSlave(c)) * kGonRad;
        double incl = 0.0, lung = 0.0;
        if (r.AlignNov.Attivo) {
            incl = r.AlignNov.In_Inclin * kGonRad;
            lung = r.AlignNov.In_DistanzaMR;
        }
        if (r.HeadingU.Attivo) {
            incl = r.HeadingU.In_Inclin * kGonRad;
            lung = r.HeadingU.In_DistanzaMR;
        }
        s.EstSlave = s.EstGPSLat + std::cos(a) * std::cos(incl) * lung;
        s.NordSlave = s.NordGPSLat + std::sin(a) * std::cos(incl) * lung;
        s.QuotaSlave = s.Quota + std::sin(incl) * lung;
    }

    // 11. The excavator computes its own points.
    if (c.Escavatore.Abilitato && c.Escavatore.CalcoloPosizioni) {
        // The callback works on copies, so a failed or non-finite result leaves the stored points
        // alone and the lever arm starts from unspoiled data. On success the rest is skipped.
        Punto3 lav{s.EstGPSLat, s.NordGPSLat, s.Quota};
        Punto3 cen = lav;
        const bool fatto = c.Escavatore.CalcoloPosizioni(r, c, lav.E, lav.N, lav.Q, cen.E, cen.N, cen.Q);
        if (fatto && finito(lav) && finito(cen)) {
            s.EstLav = lav.E, s.NordLav = lav.N, s.QuotaLav = lav.Q;
            s.EstGPSCentro = cen.E, s.NordGPSCentro = cen.N, s.QuotaGPSCentro = cen.Q;
            if (c.Escavatore.GestioneSuoni)
                c.Escavatore.GestioneSuoni();
            return;
        }
        // The tool cannot be known this fix: the lever arm below serves it.
    }

    // 12. Geometry inputs.
    const bool suAttrezzo = PosizioneSuAttrezzo(c);
    // RotazioneEulero takes Y as forward and X as right, so the angle is measured from north: a
    // machine heading north gets 0.
    const double dt = dirTrattore(c, r, suAttrezzo) - std::numbers::pi / 2.0;
    const double di = dirCorrente(c, r, suAttrezzo) - std::numbers::pi / 2.0;
    double tX = 0, tY = 0, iX = 0, iY = 0;
    int ok1 = 0, ok2 = 0;
    VKInclinazioniTracAsseXY(c, r, tX, tY, ok1, ok2);
    VKInclinazioniToolAsseXY(c, r, iX, iY, ok1, ok2);
    // The getters return degrees, the rotation needs radians.
    tX *= kGradiRad, tY *= kGradiRad, iX *= kGradiRad, iY *= kGradiRad;
    double tLat = 0, tAv = 0, tAlt = 0, iLat = 0, iAv = 0, iAlt = 0;
    VKDistanzeTracLatAvAnt(c, r, tLat, tAv, tAlt);
    VKDistanzeToolLatAvAnt(c, r, iLat, iAv, iAlt);
    const double dist = Dist_PtLavoro(c);
    const Punto3 antenna{s.EstGPSLat, s.NordGPSLat, s.Quota};
    const Punto3 seconda{r.DoppioGPS.Est, r.DoppioGPS.Nord, r.DoppioGPS.Quota};
    const bool secondaPrecisa = r.DoppioGPS.Attivo && r.DoppioGPS.Preciso;
    Punto3 centro, lavoro;
    if (!suAttrezzo) {
        // 13. Main antenna on the tractor.
        centro = daAntenna(antenna, -tLat, tAv, -tAlt, tX, tY, dt);
        if (secondaPrecisa) {
            lavoro = daAntenna(seconda, -iLat, iAv, -iAlt, iX, iY, di);
        } else {
            // Without a precise second fix the work point is set dist behind the centre, at the
            // same height; a negative distance puts it ahead.
            lavoro = {centro.E + std::sin(dt) * dist, centro.N - std::cos(dt) * dist, centro.Q};
        }
    } else {
        // 14. Main antenna on the implement.
        lavoro = daAntenna(antenna, -iLat, iAv, -iAlt, iX, iY, di);
        if (secondaPrecisa) {
            centro = daAntenna(seconda, -tLat, tAv, -tAlt, tX, tY, dt);
        } else {
            // The reverse step: the centre lies dist ahead of the work point, along the
            // implement's direction since the tractor has no position of its own.
            centro = {lavoro.E - std::sin(di) * dist, lavoro.N + std::cos(di) * dist, lavoro.Q};
        }
    }
    // 15. Publish the six values together, never a half-computed set.
    if (!finito(centro) || !finito(lavoro))
        return;
    s.EstLav = lavoro.E, s.NordLav = lavoro.N, s.QuotaLav = lavoro.Q;
    s.EstGPSCentro = centro.E, s.NordGPSCentro = centro.N, s.QuotaGPSCentro = centro.Q;
}

// The returned hook holds g by reference, so g must outlive it, while contesto is moved in and
// owned by the hook.
std::function<void(GnssRecords&, platform::Tick)> CollegaAlParser(GeometriaMacchina& g,
                                                                   std::function<ContestoGeometria()> contesto)
{
    return [&g, contesto = std::move(contesto)](GnssRecords& r, platform::Tick adesso) {
        // An empty contesto gives the default configuration. It runs inside the hook, so any lock
        // the caller holds is held during it too.
        const ContestoGeometria c = contesto ? contesto() : ContestoGeometria{};
        g.VKCalcolaMovimento_AsseGPSCentrale(r, c, adesso);
    };
}

} // namespace velkor
