// The seed-flow alarm board (device "050 - 722"): every 200 ms the worker
// sends the board its request (Cmd, CR LF) and reads the reply, one line
// "In<n>=ON" or "In<n>=OFF" per sensor; sensor n is in alarm while its line
// says ON. A new alarm sounds 600, an alarm that ends sounds 101 (one sound
// per cycle at most). The recorded passes take the alarm colour while any
// sensor is in alarm, and the map panel shows the sensors' grid.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_seriali.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_seriale.h"

namespace velkor {

// The most sensors a board is read for.
inline constexpr std::int32_t kMaxAllarmiSemi = 1000;

struct RecordDspControlloSemiAllarme {
    bool Attivo = false;  // the sensor is in alarm now
    bool Accendi = false; // the alarm began in the last cycle
    bool Spegni = false;  // the alarm ended in the last cycle
    bool operator==(const RecordDspControlloSemiAllarme&) const = default;
};

// The "In<n>=value" lines of a board's reply, keyed by their whole number
// ("In1" is never "In10"): a key counts only at the start of a line (CR or
// LF end a line; blanks around key and value are dropped); the first line
// of each number wins; the value is what follows the "=".
std::map<std::int32_t, std::string> RigheIngressi(std::string_view risposta);

// The board's reply has come whole: it ends with a line end.
bool RispostaIngressiIntera(std::string_view letto);

// Updates the records from one reply: a sensor whose line says exactly "ON"
// is in alarm, any other value clears it; a sensor without a line keeps its
// state, unless the reply is empty (no answer), which clears every alarm.
// Accendi and Spegni say what changed.
void GestioneAllarmi(std::vector<RecordDspControlloSemiAllarme>& allarmi, std::string_view risposta);

// The sound of the cycle: 600 when an alarm began, else 101 when one ended,
// else 0.
int GestioneWarning(const std::vector<RecordDspControlloSemiAllarme>& allarmi);

class TDspControlloSemi final : public TDspSeriale<TDspControlloSemiGen> {
public:
    static constexpr std::string_view kModello050722 = "050 - 722";
    static constexpr int kTurno = 101;

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        // The current implement's settings; nullopt without an implement.
        std::function<std::optional<TDspControlloSemiDev>()> Impostazioni;
    };

    explicit TDspControlloSemi(Dipendenze d);
    ~TDspControlloSemi() override;

    bool Mod050722() const { return mod050722_.load(); }
    bool AllarmeAttivo() const override { return allarme_.load(); }
    std::vector<bool> AllarmiAttivi() const override;
    // A copy of the records.
    std::vector<RecordDspControlloSemiAllarme> Allarmi() const;

    // Rebuilds the records: NumAlarms of them (none for 0 or less; at most
    // kMaxAllarmiSemi), every flag false.
    void NewAllarmi();
    // One request and its reply, inside the turn.
    std::string RiceviValori(std::string_view porta, std::stop_token st = {});

protected:
    bool RiconosciModelli() override;
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void Prepara() override { NewAllarmi(); }
    void Ciclo(std::string_view porta, std::stop_token st) override;

private:
    Dipendenze d_;
    std::atomic<bool> mod050722_{false};
    std::atomic<bool> allarme_{false};
    mutable std::mutex m_;
    std::vector<RecordDspControlloSemiAllarme> allarmi_;
};

} // namespace velkor
