// The combine header scanner (board "050 - 716"): every cycle an area
// request (CmdScan, reply like "B57,12") whose readings make a running mean
// that colours the recorded passes, then a humidity request (CmdSens, reply
// like "02=230|115") giving up to four sensor values for the map.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_seriali.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_seriale.h"

namespace velkor {

struct MediaArea {
    std::int32_t AreaTotale = 0;
    std::int32_t AreaLetture = 0;
};

// One area reply: taken only when it starts with CmdScan's first character;
// that character is removed everywhere, the integer before the first ","
// is the reading, and the mean grows by it (integer division). `azzera`
// restarts the mean from this reading. True when the reading was taken.
// An empty CmdScan resets the mean.
bool ElaborazioneScanner(MediaArea& m, std::string_view cmdScan, std::string_view risposta, bool azzera);

// The number of humidity sensors read: Utilizzati kept to 0..4.
std::size_t NumeroSensUmid(std::int32_t utilizzati);

// The sensor values of one humidity reply: the "|"-separated fields between
// the first and the second "=", each divided by `tensioneSuUmidita` when it
// is above 0 (a missing field reads 0); nullopt for an empty reply.
std::optional<std::vector<double>> ElaborazioneSensUmid(std::string_view risposta, std::size_t sensori,
                                                        std::int32_t tensioneSuUmidita);

class TDspScannerMietitrebbia final : public TDspSeriale<TDspScannerMietitrebbiaGen> {
public:
    static constexpr std::string_view kModello050716 = "050 - 716";
    static constexpr int kTurno = 111;

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        std::function<std::optional<TDspScannerMietitrebbiaDev>()> Impostazioni;
    };

    explicit TDspScannerMietitrebbia(Dipendenze d);
    ~TDspScannerMietitrebbia() override;

    bool Mod050716() const { return mod_.load(); }
    double AreaTotale() const override;
    std::int32_t AreaLetture() const;
    // The pass colouring has used the mean: the next reading starts a new
    // one (the request is cleared once a reading has served it).
    void AreaAzzera() override { azzera_.store(true); }
    double AreaMin() const override;
    double AreaMax() const override;
    bool UsaUmidita() const override { return usaUmidita_.load(); }
    std::vector<double> SensUmid() const override;

protected:
    bool RiconosciModelli() override;
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void Prepara() override;
    void Ciclo(std::string_view porta, std::stop_token st) override;

private:
    std::string ricevi(std::string_view porta, const std::string& richiesta, std::stop_token st);

    Dipendenze d_;
    std::atomic<bool> mod_{false};
    std::atomic<bool> azzera_{false};
    std::atomic<bool> usaUmidita_{false};
    mutable std::mutex m_;
    MediaArea media_;
    std::vector<double> sensUmid_;
};

} // namespace velkor
