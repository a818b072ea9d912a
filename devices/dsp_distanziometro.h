// The laser distance meter (device "DISTANZIOMETRO"): woken once when its
// worker starts, then measured once per cycle (a request and its reply,
// a little over a second with the meter's pauses). The plumb lock and the
// pile driver's panel read the distance.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/dev_seriali.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_seriale.h"
#include "devices/gestione_distanza.h"

namespace velkor {

class TDspDistanziometro final : public TDspSeriale<TDspDistanziometroGen> {
public:
    static constexpr std::string_view kModello = "DISTANZIOMETRO";
    static constexpr int kTurno = 141;

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        std::function<std::optional<TDspDistanziometroDev>()> Impostazioni;
        // The meter's pause after each transfer (tests shorten it).
        int PausaMs = kPausaDistanzaMs;
    };

    explicit TDspDistanziometro(Dipendenze d);
    ~TDspDistanziometro() override;

    bool ModDistanziometro() const { return mod_.load(); }
    double Distanza() const override { return distanza_.load(); }
    bool DistOK() const override { return distOK_.load(); }

protected:
    bool RiconosciModelli() override;
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void PrimoTurno(std::string_view porta, std::stop_token st) override;
    void Ciclo(std::string_view porta, std::stop_token st) override;

private:
    Dipendenze d_;
    std::optional<TGestioneDistanza> gest_;
    std::atomic<bool> mod_{false};
    std::atomic<double> distanza_{0.0};
    std::atomic<bool> distOK_{false};
};

} // namespace velkor
