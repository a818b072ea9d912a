// The crawler steering board (devices "050 - 328" and "551 - 344"): every
// cycle the worker reads the board's buttons, follows the job's working
// phase and the automatic state, maps the steering demand (the cross-track
// distance while automatic, or the held button) onto the two channels and
// sends the command line. When the demand ends, when a cycle fails and when
// the device stops, the board gets the line that puts both channels at rest,
// once, and every button counts as released.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/dev_seriali.h"
#include "core/servizi_dispositivi.h"
#include "devices/caterpillar_regole.h"
#include "devices/dsp_seriale.h"

namespace velkor {

class TDspCaterpillar final : public TDspSeriale<TDspCaterpillarGen> {
public:
    static constexpr std::string_view kModello050328 = "050 - 328";
    static constexpr std::string_view kModello551344 = "551 - 344";
    static constexpr int kTurno = 131;
    static constexpr std::chrono::milliseconds kDurataTest{1000};

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        std::function<std::optional<TDspCaterpillarDev>()> Impostazioni;
        // The job is in its working phase.
        std::function<bool()> FaseLavorazione;
        // The work point's signed distance from the nearest pass, m.
        std::function<double()> Distanza;
    };

    explicit TDspCaterpillar(Dipendenze d);
    ~TDspCaterpillar() override;

    bool Mod050328() const { return mod050328_.load(); }
    bool Mod551344() const { return mod551344_.load(); }
    std::int32_t Automatico() const override { return automatico_.load(); }
    void Commuta() override;
    void Test(bool destro) override;
    std::int32_t BtnTest() const { return btnTest_.load(); }
    // A copy of the channels and buttons (the map bar, tests).
    StatoCaterpillar Stato() const;

protected:
    bool RiconosciModelli() override;
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void Prepara() override;
    void Ciclo(std::string_view porta, std::stop_token st) override;
    void Riposo(std::string_view porta) override;
    bool HaUscite() const override { return true; }

private:
    void invia(std::string_view porta, const std::string& riga);

    Dipendenze d_;
    std::atomic<bool> mod050328_{false};
    std::atomic<bool> mod551344_{false};
    std::mutex mAuto_; // changes of the automatic state and the simulated press
    std::atomic<std::int32_t> automatico_{0};
    std::atomic<std::int32_t> btnTest_{0};
    std::optional<std::chrono::steady_clock::time_point> testDa_;
    mutable std::mutex m_;
    StatoCaterpillar stato_;
    bool attiva_ = false; // worker only: the last line drove a channel
};

} // namespace velkor
