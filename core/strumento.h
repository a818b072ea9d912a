// The GNSS state: position, fix quality, precision, satellites, motion and
// receiver identity of the machine, and the RTK base. Angles in gon (400 a
// turn, clockwise from north), positions in plane metres (East, North,
// height) unless named latitude or longitude (decimal degrees).
//
// These are plain records. Shared between the reader threads and everybody
// else they live in GnssState (core/gnss_state.h), which writes a whole fix
// under one lock and hands out copies.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/cmove.h"
#include "platform/clock.h"

namespace velkor {

struct TPrecisione {
    double PDOP = 26.0;
    double VDOP = 26.0;
    double GDOP = 26.0;
    double HDOP = 26.0;
    double TDOP = 26.0;
    double RMSNav = 10.0; // m
    double RMSAlt = 10.0;
    double RMSLat = 10.0;
    double RMSLon = 10.0;
    std::uint8_t NavValid = 0; // fix quality of the last GGA; 0 none
    bool IsFixed = false;      // RTK fixed

    bool operator==(const TPrecisione&) const = default;
};

struct SDatiSat {
    std::int32_t Canale = 0;
    std::string Codice; // a few characters: stays in the string's own buffer
    double Azim = 0.0;
    double Elev = 0.0;
    double SNR = 0.0;
    bool Visible = false;
    bool Agganciato = false;
    bool Usato = false;

    bool operator==(const SDatiSat&) const = default;
};

class TSatelliti {
public:
    static constexpr int kNumeroMassimo = 200; // tables hold numbers 0..200
    using Tabella = std::array<SDatiSat, kNumeroMassimo + 1>;

    std::int32_t SatInLista = 0;
    std::int32_t SatContatore = 0;
    std::int32_t SatVisibili = 0;
    std::int32_t SatAgganciati = 0;
    std::int32_t SatUsati = 0;
    std::int32_t SatContTotali = 0;
    std::int32_t SatVisTotali = 0;
    std::int32_t SatUsaTotali = 0;
    Tabella ContSat{}; // the group being received
    Tabella DataSat{}; // the last complete group
    double MinElev = -100.0; // degrees; -100 means no mask
    std::int32_t SatelliteSBAS = 0;

    // Receivers number some constellations beyond the tables (BeiDou and
    // Galileo above 200): such a satellite is absent, never an index.
    static bool NumeroValido(int numero) { return numero >= 0 && numero <= kNumeroMassimo; }
    // The entry of satellite `numero`, nullptr when the number is outside
    // the table.
    static SDatiSat* Sat(Tabella& t, int numero)
    {
        return NumeroValido(numero) ? &t[static_cast<std::size_t>(numero)] : nullptr;
    }
    static const SDatiSat* Sat(const Tabella& t, int numero)
    {
        return NumeroValido(numero) ? &t[static_cast<std::size_t>(numero)] : nullptr;
    }

    bool operator==(const TSatelliti&) const = default;
};

// The RTK base.
struct TBaseInfo {
    bool Prevista = false; // a base is expected
    bool Attiva = false;   // its position is known
    double X = 0.0;        // as received
    double Y = 0.0;
    double Z = 0.0;
    double Est = 0.0; // plane coordinates
    double Nord = 0.0;
    double Quota = 0.0;
    std::string TimeReadStr;
    double TimeRead = 0.0;
    std::string StazID;
    std::string Status;

    // Copies the position and its time into `Dest`; Dest's Prevista, StazID
    // and Status stay.
    void CopyTo(TBaseInfo& Dest) const;

    bool operator==(const TBaseInfo&) const = default;
};

// Position and motion of the machine.
class TStatoGPS {
public:
    std::string Ora;
    std::string Data; // "yyyymmdd"
    std::string LastOra;
    double LatitSesDec = 0.0;
    double LongiSesDec = 0.0;
    double EstLav = 0.0; // working point
    double NordLav = 0.0;
    double QuotaLav = 0.0;
    double EstGPSCentro = 0.0; // centre of the tractor's axle
    double NordGPSCentro = 0.0;
    double QuotaGPSCentro = 0.0;
    double EstGPSLat = 0.0; // antenna after the base and repositioning shifts
    double NordGPSLat = 0.0;
    double LastValidEstGPSLat = 0.0;
    double LastValidNordGPSLat = 0.0;
    double Quota = 0.0;      // ellipsoidal height
    double QuotaSLM = 0.0;   // height above sea level
    double DeltaEllis = 0.0; // geoid separation
    double EstGPSOrig = 0.0; // as received
    double NordGPSOrig = 0.0;
    double QuotaGPSOrig = 0.0;
    double EstSlave = 0.0; // the receiver's second antenna
    double NordSlave = 0.0;
    double QuotaSlave = 0.0;
    std::int32_t Fuso = 0;
    double Direz = 0.0;
    double Rotaz = 0.0;
    double DirDaGPS = 0.0;
    double Speed = 0.0;   // km/h
    double ContaKM = 0.0; // m travelled
    std::uint8_t MovingOld = 0;
    CMove Moving;
    std::string CorrIono;
    std::string Filtro;
    std::string FiltroPassToPass;
    std::int32_t TipoQuota = 0;
    std::string TipoDGPS;
    std::string TipoDatum;
    std::int32_t Latenza = -1; // s; -1 none
    std::string InternalPort;

    std::uint8_t GetMoveStatus() const { return Moving.Status; }
    void SetMoveStatus(std::uint8_t NewVal) { Moving.Status = NewVal; }

    // True when no motion is decided yet, or when fewer than 2 samples are
    // kept while the receiver gives more than one fix a second.
    bool IsInvalidPos(int GPSFreq) const;
};

struct TTipo_HwSw {
    std::string NomeStrZR; // fix mode text
    std::string SN;
    std::string Modello;
    std::string Capacity;
    std::string BiosMajorVer;
    std::string BiosMinorVer;
};

// [GPS] options of the settings file.
struct TOpzStrum {
    bool NMEAinGSA = true;
    std::string LatLonPrec;
    std::string Receiver;
    bool UseGPNTR = false;
    std::int32_t TipoSBAS = 0;
    std::int32_t FreqStatusMode = 0;
    std::int32_t RadioSpeed = 0;
    bool SendBaseCfg = false;
};

class TStrumento {
public:
    std::int32_t DimBuffer = 1024;
    platform::Tick ChkCom1_LastValidMessage = 0;
    platform::Tick ChkCom2_LastValidMessage = 0;
    platform::Tick ChkCom3_LastValidMessage = 0;
    TPrecisione Precisione;
    TStatoGPS StatoGPS;
    TSatelliti Satelliti;
    TTipo_HwSw Tipo_HwSw;
    TOpzStrum Opzioni;
    TBaseInfo Base;
};

} // namespace velkor
