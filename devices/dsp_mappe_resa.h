// The combine's yield map (board set "050 - 653"): a bar of level sensors in
// the grain tank, on Modbus RTU boards of up to eight inputs each, polled
// one sensor per period on turn 112. From the highest covered sensor and
// the calibrated area of each sensor the tank fill is known in quintals;
// each time the grain reaches a further sensor, the quintals harvested since
// the previous mark over the area worked in between give the yield of that
// stretch, written into the job's points as "MappeDiResa" notes and colours.
//
// Threads: the worker reads the boards and writes the job's points (once
// per stretch, the job lock exclusive); the drawing thread reads the
// published state; the windows change the calibration state.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/colori_vista.h"
#include "core/dev_mappe_resa.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_seriale.h"

namespace velkor {

class LavoroCorrente;

struct RecordMapResaSensori {
    bool Attivo = false;    // grain covers it (latest reading)
    bool Last = false;      // Attivo before the latest reading
    bool Controllo = false; // read in the current round
};

struct RecordMapResaContatore {
    std::int32_t Pos = 0;
    std::int32_t Last = -1; // highest sensor found covered, -1 none
    bool First = false;     // stepping down to re-check lower sensors
};

struct RecordMapResaCalibrazione {
    double LastEst = 0.0;
    double LastNord = 0.0;
    double AreaTot = 0.0;
    std::vector<double> AreaSens;
};

// The sensor bar file's lines into the settings: boards ("Scheda", with
// "Indirizzo" and "Inverti=SI") holding sensors ("Sensore", with
// "Numero"), numbered bottom to top. A sensor beyond NumSensori gets a new
// record with no calibration; one within keeps its calibrations. True when
// at least one sensor was read (NumSensori and the list then hold exactly
// those); false leaves the settings untouched.
bool LeggiBarraSensori(std::string_view testo, TDspMappeDiResaMietitrebbiaDev& dev);
// The first "*.xml" file of `cartella`, read whole into the settings; every
// "*.xml" file of the folder is then deleted, but only when the file was
// read whole and described at least one sensor (an unreadable or empty
// file stays for the operator). True when the settings changed.
bool SettaggiDaFile(const std::filesystem::path& cartella, TDspMappeDiResaMietitrebbiaDev& dev);

// The read of one sensor: its board's holding register 0x80 + input.
std::vector<std::uint8_t> RichiestaSensore(const RMappeDiResaMietitrebbiaSensore& s);
// The board's reply: 7 bytes from the polled board (address, 03, 02, 00,
// value, CRC); value 1 covered (0 when reversed), 0 free (1 when
// reversed). Anything else reads free.
bool DecodificaSensore(std::span<const std::uint8_t> risposta, const RMappeDiResaMietitrebbiaSensore& s);

// The polling cursor: kept within the sensors before the read, moved after
// it (up to `range` above the highest covered sensor, stepping down after
// an unload).
void VerificaContatore(RecordMapResaContatore& c, std::size_t sensori);
void GestioneContatore(RecordMapResaContatore& c, bool coperto, std::size_t sensori, std::int32_t range);

// Calibrated area of sensor `indice`: the mean of its slots not below 1e-7
// (0 when none, or for an index out of the list).
double AreaCalcolata(const TDspMappeDiResaMietitrebbiaDev& dev, std::int64_t indice);
// 1 when slot `numero` (1 to 6) holds an area for at least one sensor.
std::int32_t AreaCalibrata(const TDspMappeDiResaMietitrebbiaDev& dev, std::int32_t numero);
// Tank capacity: TotQuintals over the unloads (below 2 count as 1).
double QuintaliScarico(const TDspMappeDiResaMietitrebbiaDev& dev);
// Tank fill in quintals from the sensors' states.
double QuintaliRiempiti(std::span<const RecordMapResaSensori> sensori, const TDspMappeDiResaMietitrebbiaDev& dev);

// A yield note's fields; nullopt when the note is not one.
struct NotaResa {
    double Area = 0.0;
    double Quintali = 0.0;
    double Resa = 0.0;
};
std::optional<NotaResa> LeggiNotaResa(std::string_view nota);
// The yield of a stretch: the quintals gained over the area worked (in the
// area unit of `unita` m2); 0 without area. A fall of the fill (an unload)
// gives nullopt: the stretch has no yield of its own.
std::optional<double> ResaTratto(double area, double quintali, double areaPrima, double quintaliPrima, double unita);
// The yield ramp: yellow at the minimum, orange halfway, red at the maximum.
Colore ColoreResa(double resa, double minimo, double massimo);
inline constexpr Colore kColoreSenzaResa = 0x00FFFFFF; // white

// The calibration step's outcome for the windows.
struct EsitoCalibrazione {
    std::optional<std::string> Percentuale; // "45%"
    std::optional<std::string> Area;        // "1250 mq."
    bool ChiudiCalibrazione = false;        // every sensor reached
    bool Terminata = false;                 // the run is over (kept or not)
};
// One calibration round with the machine at (est, nord) and the tool
// `larghezza` m wide; `stato` (ForzTaratura) 1 to 5, `slot` (NumTaratura).
// The run's record and the settings' calibration slots change.
EsitoCalibrazione CalibrazioneRiempimento(std::int32_t stato, std::int32_t slot, RecordMapResaCalibrazione& cal,
                                          std::span<const RecordMapResaSensori> sensori, std::int32_t pos,
                                          double est, double nord, double larghezza,
                                          TDspMappeDiResaMietitrebbiaDev& dev);

class TDspMappeDiResaMietitrebbia final : public TDspSeriale<TDspMappeDiResaMietitrebbiaGen> {
public:
    static constexpr std::string_view kModello = "050 - 653";
    static constexpr int kTurno = 112;

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        std::function<std::optional<TDspMappeDiResaMietitrebbiaDev>()> Impostazioni;
        // Changes the current implement's settings (false without one).
        std::function<bool(const std::function<void(TDspMappeDiResaMietitrebbiaDev&)>&)> Modifica;
        // The folder of the sensor bar files.
        std::filesystem::path Cartella;
        LavoroCorrente* Lavoro = nullptr;
        // The job is in its working phase.
        std::function<bool()> FaseLavorazione;
        // m2 of the current area unit (10000 for hectares).
        std::function<double()> UnitaArea;
        // The vehicle's centre (east, north) and the tool's working width.
        std::function<std::pair<double, double>()> Posizione;
        std::function<double()> Larghezza;
        // The stand-alone humidity probe runs.
        std::function<bool()> SondaUmiditaAttiva;
        // Calibration window updates and the end of a calibration, on the
        // window thread (may be empty).
        std::function<void(const EsitoCalibrazione&)> Calibrazione;
    };

    explicit TDspMappeDiResaMietitrebbia(Dipendenze d);
    ~TDspMappeDiResaMietitrebbia() override;

    double QuintaliRiempiti() const override;
    double QuintaliScarico() const override;
    double QuintaliEttaro() const override;
    std::vector<StatoSensore> Sensori() const override;
    std::int32_t UmiditaAttivo() const override;
    double Temperatura() const override;
    double Umidita() const override;

    // The windows: ForzTaratura and NumTaratura.
    std::int32_t ForzTaratura() const { return forzTaratura_.load(); }
    void ImpostaTaratura(std::int32_t stato) { forzTaratura_.store(stato); }
    std::int32_t NumTaratura() const { return numTaratura_.load(); }
    void IniziaTaratura(std::int32_t slot);

    // Rounds outside the worker (tests): the start's preparation, then one
    // round as the worker's cycle (the caller has the port open).
    void PreparaGiri() { Prepara(); }
    void Giro(std::string_view porta) { Ciclo(porta, {}); }

protected:
    bool RiconosciModelli() override { return Montato(kModello); }
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void Prepara() override;
    void Ciclo(std::string_view porta, std::stop_token st) override;

private:
    void gestioneRiempimento(const TDspMappeDiResaMietitrebbiaDev& dev, bool salito);

    Dipendenze d_;
    std::atomic<std::int32_t> forzTaratura_{0};
    std::atomic<std::int32_t> numTaratura_{0};
    mutable std::mutex m_; // the published state below
    std::vector<RecordMapResaSensori> sensori_;
    RecordMapResaContatore contatore_;
    RecordMapResaCalibrazione calibrazione_;
    double temperatura_ = 0.0;
    double umidita_ = 0.0;
    double quintaliEttaro_ = 0.0;
    // The worker's index of the job's newest yield note, valid for the
    // list's generation it was found in.
    std::uint64_t generazione_ = 0;
    const void* lista_ = nullptr;
    std::int64_t ultimaNota_ = -1;
    std::optional<NotaResa> notaUltima_;
};

} // namespace velkor
