// The GNSS parser: every complete line a reader thread assembles (NMEA
// sentences, receiver logs, command replies) is checked and decoded into the
// GNSS state: position in geographic and plane coordinates of the chosen
// datum, shifted by the RTK base and the local repositioning, fix quality,
// precision, satellites, speed, course, date and time, the second and third
// antennas, heading and pitch of dual-antenna receivers, receiver identity
// and the RTK base.
//
// How lines are taken:
//  - A sentence needs its checksum (upper-case hexadecimal); a bad line is
//    dropped alone: what the port holds behind it is kept. So is a sentence
//    with a number word torn or out of range (nmea_campi.h): it changes
//    nothing, and is counted with the bad checksums.
//  - A GGA is taken unless it repeats the time of the previous GGA of its
//    channel (a true duplicate). A GGA without a fix (quality 0, or no
//    coordinates) is not a position: it updates the fix quality, satellites
//    and the channel's liveness, and the position stays where it was.
//  - A position whose conversion fails, or whose plane coordinates are
//    beyond 10,000 km, is marked invalid (NavValid 0), never used.
//  - Logs ("#...") need their CRC-32. Replies ("<...") are only expected on
//    the main channel, and a log is never taken for the body of a reply.
//
// Threads: the reader thread of each channel (and the demo replay, as
// channel 1) calls OnLine. Everything one line changes in the GNSS state is
// written inside one GnssState::Scrivi, so readers never see half a fix.
// Conversions with the datum run outside that lock. What belongs to one
// channel (its last GGA time, the reply expected on channel 1) is guarded
// per channel.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/canali.h"
#include "core/data_ora.h"
#include "core/gnss_state.h"
#include "platform/clock.h"
#include "positioning/datum.h"
#include "positioning/gnss_line_sink.h"
#include "positioning/log_nmea.h"
#include "positioning/log_ricevitore.h"
#include "positioning/simulazione_posizione.h"

namespace velkor {

class LavoroCorrente;
class ParoleNmea;
class TRiposizionamento;

// What the parser reads of the rest of the terminal, once per line.
struct ContestoParser {
    // Machine set-up: antenna offsets and positions (the simulations use all
    // of it; the dual-antenna heading the rotation and pitch offsets, the
    // second and third antennas their height and inclination offsets).
    GeometriaSimulazione Macchina;
    double OffsetInclinazioneMasterSlave = 0.0; // gon
    // Receiver model of the main channel.
    bool UsaDirezionePrecisa = false; // the model gives the heading itself
    int FrequenzaUscita = 5;          // fixes per second it is set to
    // The NTRIP client runs (it sends the caster the last GGA).
    bool NtripAttivo = false;
    // Demo replay: running (above 0) and its speed factor.
    int DemoAttivo = 0;
    double DemoVelocita = 1.0;
};

// Where the parts built on top of the parser plug in; each may stay empty.
struct NmeaParserHooks {
    // The values of ContestoParser (default values when empty).
    std::function<ContestoParser()> Contesto;
    // Machine points and motion after each valid position of the main
    // receiver (VKCalcolaMovimento_AsseGPSCentrale). Runs under the GNSS
    // lock: computation only.
    std::function<void(GnssRecords&, platform::Tick adesso)> CalcolaMovimento;
    // Heading of the tractor and of the machine, mathematical radians
    // (VKTrovaDirTrattore, VKTrovaDirCorrente); under the GNSS lock. When
    // empty: pi/2 - Direz x pi/200 of the GNSS state.
    std::function<double(const GnssRecords&)> DirezioneTrattore;
    std::function<double(const GnssRecords&)> DirezioneCorrente;
    // The NTRIP client gets the last GGA line of the main receiver
    // (MountPoint.StringaDaInviare).
    std::function<void(std::string_view)> StringaDaInviare;
    // Queues the heading set-up script of a dual-antenna receiver that is
    // not NovAtel-type (VKImpostaUnicoreHeading) on the channel.
    std::function<void(TZRCanalCom&)> VKImpostaUnicoreHeading;
};

struct NmeaParserOpzioni {
    const TRiposizionamento* Riposizionamento = nullptr; // none: positions are only base-relative
    LogNmea* Log = nullptr;                               // none: nothing is logged
    const std::atomic<bool>* AbilitaFileLogNMEA = nullptr; // the setting; none: off
    LavoroCorrente* Lavoro = nullptr;                     // the current job (field centre)
    SwitchSimulazione Simulazioni;
    const platform::Clock* Orologio = nullptr;            // none: the process clock
    TodaySource Oggi;                                     // none: today's local date
    SorgenteCasuale Casuale;                              // none: a clock-seeded mt19937
    NmeaParserHooks Hooks;
};

// What became of one line.
enum class EsitoRiga : std::uint8_t {
    Ignorata,           // not a line the terminal reads (or nothing expected it)
    ChecksumErrato,     // bad or missing checksum (CRC of a log): dropped
    CampoErrato,        // a number word that is no number in its form, or out of range: dropped
    Duplicata,          // a GGA repeating the previous GGA's time
    Posizione,          // a GGA with a position
    SenzaFix,           // a GGA that is no position
    PosizioneNonValida, // a GGA whose position could not be used
    Gestita,            // any other sentence, log or reply taken
};

enum class TipoRiga : std::uint8_t {
    Altro,
    GGA,
    GSA,
    RMC,
    GSV,
    GST,
    NTR,
    TRA,
    PMCAG,
    PASHR,
    IMU,
    LogHeading,
    LogBase,
    Risposta,
};

struct RisultatoRiga {
    EsitoRiga Esito = EsitoRiga::Ignorata;
    TipoRiga Tipo = TipoRiga::Altro;

    // Dropped as damaged (what the rejected-sentence count counts).
    bool Scartata() const { return Esito == EsitoRiga::ChecksumErrato || Esito == EsitoRiga::CampoErrato; }

    bool GGAPresa() const
    {
        return Esito == EsitoRiga::Posizione || Esito == EsitoRiga::SenzaFix || Esito == EsitoRiga::PosizioneNonValida;
    }
};

class NmeaParser final : public GnssLineSink {
public:
    NmeaParser(GnssState& stato, const TClassDatum& datum, NmeaParserOpzioni opzioni = {});
    NmeaParser(const NmeaParser&) = delete;
    NmeaParser& operator=(const NmeaParser&) = delete;

    // The reader threads' entry: always Done (a bad line is dropped alone).
    GnssLineOutcome OnLine(TZRCanalCom& canal, std::string_view line) override;

    // One line, with what became of it.
    RisultatoRiga ElaboraRiga(TZRCanalCom& canal, std::string_view riga);

    // The channel's port was (re)opened: its last GGA time and the reply it
    // expected are forgotten.
    void RiapriCanale(int canale);

    // The reply body expected next on the main channel (for the
    // information page).
    RispostaAttesa ProssimoMessaggio() const;

    // Lines dropped as damaged since the start (bad checksum or CRC, torn
    // or out-of-range number words).
    std::uint64_t RigheScartate() const { return scartate_.load(std::memory_order_relaxed); }

private:
    struct StatoCanale {
        mutable std::mutex m;
        std::string ultimaOraGGA;
        RispostaAttesa attesa = RispostaAttesa::Nessuna;
    };

    struct Frase;

    RisultatoRiga elabora(TZRCanalCom& canal, std::string_view riga);
    // One handler per sentence type, found by its name in one table.
    RisultatoRiga fraseGGA(const Frase& f);
    RisultatoRiga fraseGSA(const Frase& f);
    RisultatoRiga fraseRMC(const Frase& f);
    RisultatoRiga fraseGSV(const Frase& f);
    RisultatoRiga fraseGST(const Frase& f);
    RisultatoRiga fraseNTR(const Frase& f);
    RisultatoRiga fraseTRA(const Frase& f);
    RisultatoRiga frasePMCAG(const Frase& f);
    RisultatoRiga frasePASHR(const Frase& f);
    RisultatoRiga soloFineGruppi(const Frase& f, RisultatoRiga esito);
    RisultatoRiga elaboraNonDollaro(TZRCanalCom& canal, int ch, StatoCanale& sc, std::string_view riga,
                                    const ContestoParser& ctx, bool chiudiGSA, bool chiudiGSV);
    RisultatoRiga elaboraGGA(TZRCanalCom& canal, int ch, StatoCanale& sc, std::string_view riga,
                             const ParoleNmea& w, const ContestoParser& ctx, bool chiudiGSA, bool chiudiGSV);
    RisultatoRiga elaboraBase(TipoRiga tipo, std::string_view riga,
                              bool (*gestore)(TBaseInfo&, const FixPerBase&, const TClassDatum&, std::string_view),
                              bool chiudiGSA, bool chiudiGSV);
    void contaPosizione(TZRCanalCom& canal, platform::Tick adesso);
    void centroCampo();
    double direzione(const GnssRecords& r, bool trattore) const;
    platform::Tick adesso() const;

    GnssState& stato_;
    const TClassDatum& datum_;
    NmeaParserOpzioni op_;
    std::array<StatoCanale, 3> canali_;
    std::atomic<std::uint64_t> scartate_{0};
};

} // namespace velkor
