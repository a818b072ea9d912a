// The trial-plot seeder (the device "Semina Parcellare"): while the machine
// works along the passes of its plot grid (devices/pandrel_griglia.h), a
// worker watches the work point and, at every plot separator, asks the
// seeder's LAN relay board for a pulse (and a second one once the next point
// is recorded, when the settings ask for it), so that the sowing unit
// empties and refills between plots. It records which separators were
// served on which pass, and the grid goes into the job file.
//
// Threads: the worker wakes at every change the program signals (a fix
// stored, a point recorded), at least every 50 ms, and is joined on stop;
// a restart never runs two. The pulses go out through a sender thread with a
// queue, so a slow or dead board never delays the next crossing decision; a
// pulse the board did not take is reported and not marked delivered. The
// grid and the state are behind one lock, read by the computation, drawing
// and window threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/dev_pandrel.h"
#include "core/servizi_dispositivi.h"
#include "devices/pandrel_griglia.h"

namespace velkor {

class CElemVK;
class GnssState;
class LavoroCorrente;
class SegnaleCambio;
class TSchedeLan;

// The command page of a pulse on output `canale` (kept to 1..4): the older
// board "leds.cgi?led=" + (n + 8), the newer one four characters with "4"
// at place n ("4000" ... "0004").
std::string ComandoImpulsoPandrel(std::int32_t canale, bool nuovaScheda);

class TDspPandrel final : public TDspPandrelGen {
public:
    struct Dipendenze {
        LavoroCorrente* Lavoro = nullptr;
        const GnssState* Gnss = nullptr;
        CElemVK* Elementi = nullptr; // the map objects of the job
        TSchedeLan* Lan = nullptr;
        // The current implement's seeder settings; nullopt without a tool.
        std::function<std::optional<TDspPandrelDev>()> Impostazioni;
        // The device is in one of the current implement's slots.
        std::function<bool()> Montato;
        // The program's recording interval (seconds), which the seeder sets
        // while it does not colour the plots.
        std::atomic<std::int32_t>* IntervalRecord = nullptr;
        std::function<bool()> PosizioneAttrezzo;
        // A pulse the board did not take.
        std::function<void(const std::string&)> Avviso;
        // Wakes the worker; the program's drawing signal when null.
        SegnaleCambio* Segnale = nullptr;
    };

    explicit TDspPandrel(Dipendenze d);
    ~TDspPandrel() override;
    TDspPandrel(const TDspPandrel&) = delete;
    TDspPandrel& operator=(const TDspPandrel&) = delete;

    bool ThreadAttivo() const override { return attivo_.load(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override;
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza) override;

    std::int32_t Automatico() const override { return automatico_.load(); }
    void ImpostaAutomatico(std::int32_t valore) override { automatico_.store(valore); }
    // The operator's button: armed and not armed swap.
    void Commuta() { automatico_.store(-automatico_.load()); }
    std::int32_t DefaultIntervalRecord() const override { return defaultIntervalRecord_.load(); }

    void NuovoProgetto() override;
    void CreaFile() override;
    void DisegnaProgetto() override;
    void RicalcolaLarghezzaSezione() override;
    void RicalcolaFile(bool anteprima) override;

    std::vector<Separatore> Parcelle() const override;
    double DistanzaTrattoreParcellaSuccessiva(double X, double Y, double D) const override;
    int SegmentiLavorati() const override;
    std::string TrattoreSuBlocco() const override;
    int TrattoreSuParcella() const override;
    std::vector<std::string> SalvaProgetto() const override;
    // Without the plots' own colouring: the operator's scheme, and between
    // the two pulses at a separator the scheme four places away (so the
    // boundary shows on the coverage).
    int SchemaColorePunti(int StrColor) const override;
    void CaricaProgetto(std::string_view voce, std::string_view valore) override;

    // One round of the worker (the worker calls it at every change).
    void Giro();

    // What the tests and the information line look at.
    struct Stato {
        std::int32_t FilaInEsecuzione = 0;
        std::int32_t LastFilaOriz = -1;
        std::int32_t PuntiPrecedenti = -1;
        double DistPnt = 0.0;
    };
    Stato StatoCorrente() const;
    GrigliaPandrel Griglia() const;
    std::string Indirizzo() const;
    // Rounds run so far; pulses waiting for the sender; pulses the board
    // took, and those it did not.
    std::uint64_t Giri() const { return giri_.load(); }
    std::size_t ImpulsiInAttesa() const;
    std::uint64_t ImpulsiConsegnati() const { return consegnati_.load(); }
    std::uint64_t ImpulsiFalliti() const { return falliti_.load(); }

private:
    struct Impulso {
        std::string Comando;
        int Separatore = -1;
        int Passata = -1;
    };

    std::optional<TDspPandrelDev> impostazioni() const;
    void creaFile(const TDspPandrelDev& dev);
    void lavora(std::stop_token st);
    void invia(std::stop_token st);
    void accoda(Impulso i);
    void ferma();

    Dipendenze d_;
    std::atomic<bool> attivo_{false};
    std::atomic<std::int32_t> automatico_{0};
    std::atomic<std::int32_t> defaultIntervalRecord_{1};
    std::atomic<std::uint64_t> giri_{0};
    std::atomic<std::uint64_t> consegnati_{0};
    std::atomic<std::uint64_t> falliti_{0};

    mutable std::mutex m_; // the grid and the state below
    GrigliaPandrel griglia_;
    Stato stato_;
    double lastX_ = 0.0;
    double lastY_ = 0.0;
    std::string indirizzo_ = "192.168.1.201";

    mutable std::mutex mc_; // the pulse queue
    std::condition_variable_any cvCoda_;
    std::deque<Impulso> coda_;
    bool inVolo_ = false;

    std::mutex mThread_; // start and stop
    std::jthread lavoratore_;
    std::jthread mittente_;
};

} // namespace velkor
