// What the core and the guidance ask of the implement devices and of the
// Industry 4.0 layer: one interface per device family. The device layer
// implements them and registers its managers at start-up; until then, and
// for every family it leaves out, the slot is empty, which every caller
// reads as "no such device" (its thread does not run).
//
// The rules take the set they read as a parameter (ServiziDispositivi), so
// tests hand them fakes. The program-wide set is published whole
// (RegistraServiziDispositivi) and read with serviziDispositivi(): a reader
// keeps the pointer for its cycle.
//
// Threads: the managers' own flags (ThreadAttivo, readings) are read from
// the computation thread, the drawing thread and the recording of points
// while the device threads change them; implementations keep them atomic or
// behind their own lock. AttivaThread and DisattThread run on the window
// thread or the start-up sequence, never on the computation thread (a stop
// waits up to 2000 ms for the device loop).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_industria40.h"

namespace velkor {

// A device manager with a worker thread: a serial device, an Industry 4.0
// profile, the trial-plot seeder, the pile driver.
class DispositivoGen {
public:
    virtual ~DispositivoGen() = default;
    // True while its worker thread runs.
    virtual bool ThreadAttivo() const = 0;
    // Starts the worker when the current implement carries the device
    // (opening its port or board); does nothing otherwise.
    virtual void AttivaThread() = 0;
    // When running: stops the worker (waiting up to 2000 ms for its loop to
    // end) and releases its port.
    virtual void DisattThread() = 0;

    // The exit's stop in two steps, so that every family is asked before
    // any is waited for and the whole exit keeps one deadline.
    // SegnalaArresto asks the worker to end (its outputs go to their neutral
    // values on the way) and returns at once; AttendiArresto waits until the
    // worker has ended and released its port, or until `scadenza`, and says
    // whether it ended. A manager whose stop can take time overrides both;
    // the default is the one-step stop above.
    virtual void SegnalaArresto() {}
    virtual bool AttendiArresto(std::chrono::steady_clock::time_point scadenza)
    {
        (void)scadenza;
        DisattThread();
        return !ThreadAttivo();
    }
};

// The seed monitor (TDspControlloSemiGen).
class TDspControlloSemiGen : public DispositivoGen {
public:
    // One of its alarms (Allarmi) is on.
    virtual bool AllarmeAttivo() const = 0;
    // Each sensor's alarm (Attivo), sensor n at n - 1; the map panel's grid.
    virtual std::vector<bool> AllarmiAttivi() const { return {}; }
};

// The crawler steering board (its slot is a plain DispositivoGen: readers
// look for this interface on it).
class TDspCaterpillarGen : public DispositivoGen {
public:
    // 0 off, -1 armed in manual, +1 steering from the cross-track distance.
    virtual std::int32_t Automatico() const = 0;
    // Code 6131: +1 and -1 swap (0 stays).
    virtual void Commuta() = 0;
    // Codes 6132/6133: a press of the left/right button simulated for a
    // second.
    virtual void Test(bool destro) = 0;
};

// The laser distance meter (its slot is a plain DispositivoGen: readers
// look for this interface on it).
class TDspDistanziometroGen : public DispositivoGen {
public:
    // The last measured distance, metres; 0 after a rejected reply.
    virtual double Distanza() const = 0;
    // The last reply was valid.
    virtual bool DistOK() const = 0;
};

// The combine scanner (TDspScannerMietitrebbiaGen).
class TDspScannerMietitrebbiaGen : public DispositivoGen {
public:
    // Area counted since the last restart of the count (AreaTotale).
    virtual double AreaTotale() const = 0;
    // Asks the scanner to restart its area count (AreaAzzera := true).
    virtual void AreaAzzera() = 0;
    // AreaMin and AreaMax of the current implement's scanner settings.
    virtual double AreaMin() const = 0;
    virtual double AreaMax() const = 0;
    // The humidity sensors' values (SensUmid, up to four) while a humidity
    // reply has come (UsaUmidita); the map panel writes them.
    virtual bool UsaUmidita() const { return false; }
    virtual std::vector<double> SensUmid() const { return {}; }
};

// The yield map of the combine (TDspMappeDiResaMietitrebbiaGen): what the
// map panel reads.
class TDspMappeDiResaMietitrebbiaGen : public DispositivoGen {
public:
    // Tank fill and tank capacity in quintals, and the yield of the job's
    // newest yield note (q per area unit).
    virtual double QuintaliRiempiti() const { return 0.0; }
    virtual double QuintaliScarico() const { return 0.0; }
    virtual double QuintaliEttaro() const { return 0.0; }
    // One level sensor of the bar (index 0 the lowest).
    struct StatoSensore {
        bool Attivo = false;    // grain covers it
        bool Controllo = false; // read in the current round
        double Area = 0.0;      // calibrated area, m2 (0: none)
    };
    virtual std::vector<StatoSensore> Sensori() const { return {}; }
    // -1 the stand-alone humidity probe runs, 1 this device reads the
    // humidity, 0 neither.
    virtual std::int32_t UmiditaAttivo() const { return 0; }
    virtual double Temperatura() const { return 0.0; }
    virtual double Umidita() const { return 0.0; }
};

// The grain humidity probe (its slot is a plain DispositivoGen: readers
// look for this interface on it).
class TDspMappeDiResaSensoreUmiditaGen : public DispositivoGen {
public:
    virtual double Temperatura() const = 0; // grain temperature, degrees C
    virtual double Umidita() const = 0;     // relative humidity, %
};

// The trial-plot seeder (TDspPandrelGen).
class TDspPandrelGen : public DispositivoGen {
public:
    // Read by the seeding thread: 1 once a pass is hooked, -1 once it ends.
    virtual std::int32_t Automatico() const = 0;
    virtual void ImpostaAutomatico(std::int32_t valore) = 0;
    // Its own recording interval in seconds (0 when it colours the passes).
    virtual std::int32_t DefaultIntervalRecord() const = 0;
    // The plot grid of the current tool along the job's A-B.
    virtual void NuovoProgetto() = 0;
    virtual void CreaFile() = 0;
    virtual void DisegnaProgetto() = 0;
    // The width of the row strip the machine stands in becomes the job
    // tool's width. The caller holds no hold of the job lock.
    virtual void RicalcolaLarghezzaSezione() = 0;
    virtual void RicalcolaFile(bool anteprima) = 0;

    // One plot separator of the grid, across A-B (plane metres).
    struct Separatore {
        double Est1 = 0.0, Nord1 = 0.0, Est2 = 0.0, Nord2 = 0.0;
    };
    // The plot separators of the laid grid (Parcelle); none until a grid is
    // laid. Read by the drawing thread.
    virtual std::vector<Separatore> Parcelle() const { return {}; }
    // The distance (m) from (X, Y) along the heading D (mathematical
    // radians) to the nearest plot separator ahead; 1e308 when there is none.
    virtual double DistanzaTrattoreParcellaSuccessiva(double X, double Y, double D) const
    {
        (void)X;
        (void)Y;
        (void)D;
        return 1e308;
    }
    // The served plot cells (0 unless the layout counts them), the label of
    // the pass and the number of the plot row the machine stands in, for
    // the information line ("" and 0 without a grid).
    virtual int SegmentiLavorati() const { return 0; }
    virtual std::string TrattoreSuBlocco() const { return {}; }
    virtual int TrattoreSuParcella() const { return 0; }
    // The job file's [PANDREL] section: the body lines of the grid, and one
    // key and value of it read back (in the order written).
    virtual std::vector<std::string> SalvaProgetto() const { return {}; }
    // The colour scheme of the points recorded now, given the operator's
    // (StrColor); -1 leaves the colours as they are.
    virtual int SchemaColorePunti(int StrColor) const
    {
        (void)StrColor;
        return -1;
    }
    virtual void CaricaProgetto(std::string_view voce, std::string_view valore)
    {
        (void)voce;
        (void)valore;
    }
};

// The Industry 4.0 tiller (TIndFresaGen).
class TIndFresaGen : public DispositivoGen {
public:
    // The hitch sensor is closed (Aggancio.Attivo).
    virtual bool AggancioAttivo() const = 0;
};

// The Industry 4.0 fruit picker (TIndRaccogliFruttaGen).
class TIndRaccogliFruttaGen : public DispositivoGen {
public:
    // Sets both strip colours (0x00BBGGRR) from the bin weight.
    virtual void GestioneColorePassate(std::int32_t& running, std::int32_t& finished) = 0;
};

// One pressure switch of the Industry 4.0 boards.
struct Pressostato {
    std::int32_t Tag = 0;    // board: 0 implement, 1 tractor box
    std::int32_t Valore = 0; // the reading
};

// The Industry 4.0 manager (TIndustria40Gen).
class TIndustria40Gen {
public:
    virtual ~TIndustria40Gen() = default;
    // Resets the board layer before the devices start.
    virtual void Inizializza() = 0;
    // Boards in use on the implement / tractor side: 0, 1 or 2.
    virtual int DoppiaPorta1() const = 0;
    virtual int DoppiaPorta2() const = 0;
    // The pressure switches, in board order.
    virtual std::vector<Pressostato> Pressostati() const = 0;
    // The settings of the board with that tag; nullopt when there is none.
    virtual std::optional<TIndustria40Dev> Scheda(std::int32_t tag) const = 0;
    // A colour on the light-green to green ramp.
    virtual std::int32_t ValoreToVerde(std::int32_t min, std::int32_t max, std::int32_t valore) const = 0;

    // What the geometry, the information column, the bar, the new-job page
    // and the section switching read of the boards. The defaults are those
    // of a layer without boards.
    struct Inclinazione {
        double Gradi = 0.0;
        bool OK = false;
    };
    // The two-axis tilt of the side (tag 0 implement, 1 tractor box): X
    // across, Y along; nullopt when that axis is not on the side's boards.
    virtual std::optional<Inclinazione> InclinazioneX(std::int32_t tag) const
    {
        (void)tag;
        return std::nullopt;
    }
    virtual std::optional<Inclinazione> InclinazioneY(std::int32_t tag) const
    {
        (void)tag;
        return std::nullopt;
    }
    struct Flusso {
        bool Attivo = false; // a flow meter is declared
        double Litri = 0.0;  // since its last reset
    };
    virtual Flusso Flussometro() const { return {}; }
    // The litres start again from 0.
    virtual void AzzeraFlussometro() {}
    // The free-pass defaults the running implement asks for.
    virtual bool DefaultAbilitaLinee() const { return false; }
    virtual bool DefaultFaiContorno() const { return false; }
    // The section inputs: the length of their list (element 0 is not a
    // section) and the state of section n.
    virtual int SezioniLunghezza() const { return 1; }
    virtual bool SezioneOK(int n) const
    {
        (void)n;
        return false;
    }
};

// The automatic implement channels of Industry 4.0 (TIndustria40AutoGen):
// automatic row following on an implement's LAN box.
class TIndustria40AutoGen {
public:
    virtual ~TIndustria40AutoGen() = default;
    virtual void Inizializza() = 0;
    // Channels are declared (a profile drives a side-shift).
    virtual bool AutomaticoAttivo() const = 0;
    // 0 not available (the job is not in its working phase), -1 available
    // and off, 1 engaged.
    virtual std::int32_t Automatico() const { return 0; }
    // The joystick entry simulated as pressed by the map panel's jog; 0 none.
    virtual std::int32_t BtnTest() const { return 0; }
    // Code 6151: engages or disengages (0 stays 0).
    virtual void Commuta() {}
    // Codes 6152 / 6153: a jog to the left / right for one command wait.
    virtual void Test(bool destro) { (void)destro; }

    // What the map panel shows: the channel and button numbers, the jog
    // buttons' state and each channel's last command value (element 0 is a
    // placeholder in both lists).
    struct Pannello {
        std::int32_t CnlSx = 0, CnlDx = 0, BtnSx = 0, BtnDx = 0, BtnAuto = 0;
        bool InvertiPos = false;
        std::vector<std::int32_t> Canale;
        std::vector<bool> Premuto;
    };
    virtual Pannello StatoPannello() const { return {}; }
};

// What the pile driver's piston automatic reads of the Industry 4.0 piston
// board: its manager (in the IndSchedaPistoneGen slot) also implements this.
// nullopt while the board keeps no piston flags (a board whose counters are
// reset on the board): the planter's own piston sensor is read then.
struct LetturaPistone {
    bool RientraPistone = false; // the stroke is coming back
    bool FermaPistone = false;   // the stroke has ended
};
class SchedaPistoneIndustria40 {
public:
    virtual ~SchedaPistoneIndustria40() = default;
    virtual std::optional<LetturaPistone> FlagsPistone() const = 0;
};

// The pile driver's manager (its board thread).
class TPiantaPaliGen : public DispositivoGen {
public:
    // It works with the screw-planting model (ModPiantaViti).
    virtual bool ModPiantaViti() const = 0;
};

// Every family; an empty slot is a device that is not there.
struct ServiziDispositivi {
    // The nine serial devices.
    std::shared_ptr<DispositivoGen> DspCaterpillarGen;          // crawler steering
    std::shared_ptr<DispositivoGen> DspControlloPiomboGen;      // plumb lock
    std::shared_ptr<TDspControlloSemiGen> DspControlloSemiGen;      // seed monitor
    std::shared_ptr<DispositivoGen> DspDistanziometroGen;       // distance meter
    std::shared_ptr<TDspMappeDiResaMietitrebbiaGen> DspMappeDiResaMietitrebbiaGen; // yield map
    std::shared_ptr<DispositivoGen> DspMappeDiResaSensoreUmiditaGen; // moisture sensor
    std::shared_ptr<TDspPandrelGen> DspPandrelGen;                  // trial-plot seeder
    std::shared_ptr<TDspScannerMietitrebbiaGen> DspScannerMietitrebbiaGen; // combine scanner
    std::shared_ptr<DispositivoGen> DspVendemmiatriceGen;       // grape-harvester laser
    // Industry 4.0: the seven implement-side profiles and the tractor box.
    std::shared_ptr<DispositivoGen> IndBoxAttrezzo40Gen;
    std::shared_ptr<TIndFresaGen> IndFresaGen;
    std::shared_ptr<DispositivoGen> IndPiantatriceGen;
    std::shared_ptr<TIndRaccogliFruttaGen> IndRaccogliFruttaGen;
    std::shared_ptr<DispositivoGen> IndRotopressaGen;
    std::shared_ptr<DispositivoGen> IndSchedaPistoneGen;
    std::shared_ptr<DispositivoGen> IndVendemmiatriceGen;
    std::shared_ptr<DispositivoGen> IndBoxTrattore40Gen;
    std::shared_ptr<TIndustria40Gen> Industria40Gen;
    std::shared_ptr<TIndustria40AutoGen> Industria40AutoGen;
    // Pile driver.
    std::shared_ptr<TPiantaPaliGen> PiantaPaliGen;
};

// The device's thread runs; false for an empty slot.
inline bool ThreadAttivo(const DispositivoGen* d) { return d != nullptr && d->ThreadAttivo(); }
template <class T>
bool ThreadAttivo(const std::shared_ptr<T>& d)
{
    return d != nullptr && d->ThreadAttivo();
}

// The program's set: empty slots until the device layer registers.
std::shared_ptr<const ServiziDispositivi> serviziDispositivi();
void RegistraServiziDispositivi(std::shared_ptr<const ServiziDispositivi> servizi);

// The note the yield map writes into the track points of a stretch:
// "MappeDiResa_" + worked area ("%.2f") + "_" + quintals harvested ("%.2f")
// + "_" + quintals per hectare ("%.0f"), with "." whatever the locale.
std::string NotaMappeDiResa(double areaLavorata, double quintali, double quintaliEttaro);

// Number and done flag of guidance pass i (from 1, between row separators
// i − 1 and i) of the trial-plot grid laid with `ripetiSx` groups of
// `passiPerGruppo` passes left of the A-B line: the pass holding the A-B
// line is the reference pass −100000, done; the others count from it,
// negative on the left, and are open.
struct NumeroFilaPandrel {
    std::int32_t Num = 0;
    bool Fatta = false;
};
NumeroFilaPandrel NumeroFilaPandrelDa(std::int32_t i, std::int32_t ripetiSx, std::int32_t passiPerGruppo);

} // namespace velkor
