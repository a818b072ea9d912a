// Machine geometry and motion for every accepted fix of the main receiver:
// the motion status, heading, turning and odometer, the second antenna's
// direction and position, and the two points the rest of the terminal
// works with: the centre of the tractor's axle (EstGPSCentro ...) and the
// implement's work point (EstLav ...).
//
// The parser calls GeometriaMacchina::VKCalcolaMovimento_AsseGPSCentrale on
// the reader thread, under the GNSS lock, right after it wrote a position
// (NmeaParserHooks::CalcolaMovimento; CollegaAlParser builds that hook).
// Everything it needs of the tool configuration, the settings and the
// devices comes in a ContestoGeometria, so it runs without the device
// managers.
#pragma once

#include <functional>
#include <span>

#include "core/attrezzo.h"
#include "core/cmove.h"
#include "core/gnss_state.h"
#include "platform/clock.h"
#include "positioning/gestione_direzione.h"

namespace velkor {

// The receiver fields of the current tool configuration used here.
struct AntenneAttrezzo {
    double GPSAltezzaAnt = 0.0;
    double GPSDistLaterale = 0.0;
    double GPSDistAvanti = 0.0;
    double GPS2AltezzaAnt = 0.0;
    double GPS2DistLaterale = 0.0;
    double GPS2DistAvanti = 0.0;
    double GPS2DislOffset = 0.0;
    double GPSDistAsseSterzo = 0.0;
    double GPSDistPtLavoro = 0.0;
    double GPSAlignAdjAzim = -100.0;
    double GPSAlignAdjSlope = 0.0;
    double GPS3AlignAdjAzim = 0.0;
    double GPS3AlignAdjSlope = 0.0;
    bool GPSApplyCorr = true;
    bool GPS3ApplyCorr = true;
    bool GPSForceTool = false;
};
AntenneAttrezzo AntenneDa(const TDatiAttrezzo& a);

// One axis of an inclination source, degrees.
struct AsseInclinazione {
    bool Usa = false; // the device is set to give this axis
    double Gradi = 0.0;
    bool Ok = false; // good reading (flag 1), else poor (-1)
};
// A device that gives tilt; Attiva when its thread runs and its
// inclination mode is on (each device's own rule).
struct FonteInclinazione {
    bool Attiva = false;
    AsseInclinazione X; // across the direction of travel
    AsseInclinazione Y; // along it
};

struct ContestoGeometria;

// The excavator (its own computation lives with the excavator).
struct EscavatoreGeometria {
    bool Attivo = false;
    bool Abilitato = false;
    bool ModAntennaSuCabina = false;
    bool ModDoppiaAntenna = false;
    bool ModTriplaAntenna = false;
    // The fix and its context, then EstLav, NordLav, QuotaLav, EstCentro,
    // NordCentro, QuotaCentro in/out; false when it computed nothing (the
    // tool cannot be known): the lever arm serves that fix.
    std::function<bool(const GnssRecords&, const ContestoGeometria&, double&, double&, double&, double&, double&,
                       double&)>
        CalcoloPosizioni;
    std::function<void()> GestioneSuoni;
};

struct ContestoGeometria {
    AntenneAttrezzo Antenne;
    // Receiver model of the main channel.
    bool ModelloDoppiaAntenna = false; // "DOUBLE": two antennas on one receiver
    bool ModelloRTK = false;
    int FrequenzaGPS = 5; // fixes per second
    // Settings.
    double PrecPtDistMin = 0.2;
    int DirectionManager = 0;
    bool GestDirezDaGPS = false;
    ImpostazioniDirezione Direzione;
    bool AbilitaGPSPos = false;
    bool AbilitaGPS2 = false;
    bool AbilitaGPS3 = false;
    int VKModalita = 0; // edition
    // Devices.
    bool AutosterzoThreadAttivo = false;
    bool Industria40ToolAttivo = false; // an Industry 4.0 implement on the tool
    bool PiantaPaliThreadAttivo = false;
    bool PiantaPaliModDueAntenne = false;
    bool PiantatriceThreadAttivo = false;
    EscavatoreGeometria Escavatore;
    // Tilt sources of the tractor side and of the implement side, in the
    // order they override each other.
    FonteInclinazione Inclinometro1;     // inclinometer 1 (its thread runs)
    FonteInclinazione Inclinometro2;     // inclinometer 2 of a double inclinometer
    FonteInclinazione AutosterzoBolla;   // the autosteer's inclinometer
    FonteInclinazione Industria40Trac;   // Industry 4.0 tractor boards
    FonteInclinazione PiantaPaliTrac;    // pile driver, tractor pair
    FonteInclinazione Industria40Tool;   // Industry 4.0 implement boards
    FonteInclinazione PiantaPaliTool;    // pile driver, implement pair
    FonteInclinazione PiantaPaliDevice;  // pile-driver indicator boards
    // Headings of the tractor and of the machine in mathematical radians
    // (the guidance's VKTrovaDirTrattore / VKTrovaDirCorrente); when empty
    // π/2 − Direz × π/200.
    std::function<double(const GnssRecords&, bool posizioneAttrezzo)> DirezioneTrattore;
    std::function<double(const GnssRecords&, bool posizioneAttrezzo)> DirezioneCorrente;
    VKSuonaFn Suona; // reverse warning; may be empty
};

// ---- configuration getters
double VKOffsetRotazioneMasterSlave(const ContestoGeometria& c);
double VKOffsetInclinazioneMasterSlave(const ContestoGeometria& c);
double VKOffsetDislivelloMaster1Master2(const ContestoGeometria& c);
double VKOffsetRotazioneMaster1Master3(const ContestoGeometria& c);
double VKOffsetInclinazioneMaster1Master3(const ContestoGeometria& c);
bool VKAntenneLongitudinali(const ContestoGeometria& c);
bool VKMasterDestra(const ContestoGeometria& c);
bool VKMasterAvanti(const ContestoGeometria& c);
bool VKDoppiGPSLongitudinali(const ContestoGeometria& c, const GnssRecords& r);
bool VKGPSPrincDestra(const ContestoGeometria& c, const GnssRecords& r);
bool VKGPSPrincAvanti(const ContestoGeometria& c, const GnssRecords& r);
int ForzaPosizioneGPS(const ContestoGeometria& c);
bool PosizioneSuAttrezzo(const ContestoGeometria& c);
inline bool Posizione_Attrezzo(const ContestoGeometria& c) { return PosizioneSuAttrezzo(c); }
inline bool Posizione_Trattore(const ContestoGeometria& c) { return !PosizioneSuAttrezzo(c); }
bool Assenza_Trattore(const ContestoGeometria& c);
inline bool Assenza_Attrezzo(const ContestoGeometria&) { return false; }
double Dist_AsseSterzo(const ContestoGeometria& c);
double Dist_PtLavoro(const ContestoGeometria& c);
bool DoppioGPSAttivo(const ContestoGeometria& c);
bool TriploGPSAttivo(const ContestoGeometria& c);
double DoppioGPSDistDX(const ContestoGeometria& c, const GnssRecords& r);
double DoppioGPSDistDY(const ContestoGeometria& c, const GnssRecords& r);
double Dist_AsseLavoro(const ContestoGeometria& c, const GnssRecords& r);
double DoppioGPSDislivello(const ContestoGeometria& c, const GnssRecords& r);

// Antenna offsets (lateral, forward, height) of the tractor and implement.
void VKDistanzeTracLatAvAnt(const ContestoGeometria& c, const GnssRecords& r, double& DistLat, double& DistAv,
                            double& AltAnt);
void VKDistanzeToolLatAvAnt(const ContestoGeometria& c, const GnssRecords& r, double& DistLat, double& DistAv,
                            double& AltAnt);

// Inclinations in degrees with flags 1 good, -1 poor, 0 no value.
bool VKInclinazioniAsseXY(const ContestoGeometria& c, const GnssRecords& r, double& InclX, double& InclY,
                          int& InclOkX, int& InclOkY);
bool VKInclinazioniTracAsseXY(const ContestoGeometria& c, const GnssRecords& r, double& InclX, double& InclY,
                              int& InclOkX, int& InclOkY);
bool VKInclinazioniToolAsseXY(const ContestoGeometria& c, const GnssRecords& r, double& InclX, double& InclY,
                              int& InclOkX, int& InclOkY);

// Output = input + R(XRot, YRot, ZRot) · (XDist, YDist, ZDist).
void RotazioneEulero(double& XOutput, double& YOutput, double& ZOutput, double XInput, double YInput, double ZInput,
                     double XDist, double YDist, double ZDist, double XRot, double YRot, double ZRot) noexcept;
// Meeting point of a rotated line with a rotated plane; the line's point
// when they do not meet.
void IntersezioneRettaSuPiano3D(double& X, double& Y, double& Z, double X1R, double Y1R, double Z1R, double XRotR,
                                double YRotR, double ZRotR, double X1P, double Y1P, double Z1P, double XRotP,
                                double YRotP, double ZRotP) noexcept;

// A pass as the lateral distance needs it.
struct SegmentoFila {
    double E1 = 0.0, N1 = 0.0, E2 = 0.0, N2 = 0.0;
};
// Signed lateral distance of the work point from the nearest pass within
// 1000 m (positive to the right of the direction of travel `direzione`,
// mathematical radians); 0 without passes or none near.
double DistanzaPosTracFila(std::span<const SegmentoFila> passate, double EstLav, double NordLav, double direzione);

class GeometriaMacchina {
public:
    TGestioneDirezione GestDir1; // main antenna
    TGestioneDirezione GestDir2; // second antenna

    // Per accepted main fix; writes `r` (the caller holds the GNSS lock).
    // A fault leaves the machine points of the previous fix.
    void VKCalcolaMovimento_AsseGPSCentrale(GnssRecords& r, const ContestoGeometria& c, platform::Tick adesso);
};

// The parser's hook: the context is asked for at every fix.
std::function<void(GnssRecords&, platform::Tick)> CollegaAlParser(GeometriaMacchina& g,
                                                                   std::function<ContestoGeometria()> contesto);

} // namespace velkor
