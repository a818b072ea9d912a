// The implement box catalogue and its profile (IndBoxAttrezzo40Gen): an
// implement fitted with an Industry 4.0 sensor box is one of 82 known
// models. Each model fixes the sensors its box publishes (kind and field
// name, the name differing between a LAN and a serial board for some), the
// board's communication mode and, for some, the machine picture; the
// row-crop cultivator configures automatic row following instead.
//
// The profile does not talk to the boards itself: at its start it tells the
// board layer which ports to use and which sensors each carries, then its
// worker hands every status the layer reads back to the layer, and runs
// the row following when channels are declared.
//
// Threads: AttivaThread / DisattThread on the window thread or the start-up
// sequence; the worker is the only writer of the sensor values. The model
// flags and the worker's state are read by others through a lock / atomics.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/servizi_dispositivi.h"
#include "devices/industria40.h"
#include "devices/lavoratore_profilo40.h"

namespace velkor {

class TIndustria40Auto;

inline constexpr std::size_t kModelliBox = 82;

// Every model, grouped by implement kind in the order of the kinds.
enum class Modello : std::uint8_t {
    ModKrone050195,
    ModErmo, ModAngeloni050176,
    ModVMA1, ModVMA2, ModVMA3, ModNobili050192, ModMartignani050196, ModSarvello050202,
    ModZunhammer, ModLiquami1, ModLiquami2,
    ModMellinsk050213,
    ModMatrix050181,
    ModPezzolato050214,
    ModFerri, ModTifermec,
    ModOlmi1, ModOlmi2,
    ModAngeloni050198,
    ModMellinsk050212,
    ModAmazone, ModMaschio050172, ModMaschio050184, ModMaschio050220,
    ModPoettinger1, ModPoettinger2, ModNovacat, ModKrone050175, ModKrone050182, ModKrone050199, ModKrone050217,
    ModVicon2,
    ModFae1, ModFae2,
    ModKuhn2,
    ModPellenc050215,
    ModMassey1, ModMassey2,
    ModGolverta, ModGolverta050187, ModPellenc3, ModPellenc050179, ModPortaAttrezzi050174,
    ModPellenc050180,
    ModMoty, ModDortelva,
    ModForlanto050197,
    ModAngeloni050178,
    ModAngeloni050219,
    ModParmindo,
    ModKentrova, ModTarvino1, ModTarvino2, ModMaschio2, ModMaschio3, ModMaschio5, ModMaschio050171, ModMaschio050173, ModMaschio050177, ModMaschio050189, ModMaschio050194, ModSky1, ModSky2, ModSky3, ModSky4, ModSky5, ModSiderman, ModAPV, ModBednar, ModTressavio,
    ModAngeloni050188, ModMaschio050191,
    ModAnnovi050193,
    ModDieci050211,
    ModMaschio050183, ModMaschio050190, ModSeppi050185, ModCalderoni050201, ModNobili050203,
    ModTrunmel,
    ModKrone050218,
};

// One model of the catalogue: its kind (the record it belongs to), its flag
// and the device name a tool's implement slot holds, in the order the
// profile tests them.
struct ModelloCatalogo {
    Modello Id;
    const char* Tipo;
    const char* Flag;
    const char* Nome;
};
const std::array<ModelloCatalogo, kModelliBox>& CatalogoBox();

// The board modes a model allows.
enum class Modo { Seriale, Ethernet, SerialeOEthernet };

// One sensor of a model: its kind and its field name on a LAN / serial board.
struct SensoreCatalogo {
    TipoSensore Tipo;
    const char* Ethernet;
    const char* Seriale;
};

// One row of the model table: the models that share it, their mode and
// sensors, and the board settings applied before (angles from the board,
// counters reset by the board, status page) and after (raw counters) the
// declarations; FilaAutomatica: the row-following configuration instead of
// sensors.
struct RigaCatalogo {
    std::vector<Modello> Modelli;
    Modo Modalita;
    bool DoppiaScheda;
    bool InclinazioniDaScheda;
    bool AzzeraContAutomatico;
    bool ContatoriGrezzi;
    const char* StatusLettura;
    bool FilaAutomatica;
    std::vector<SensoreCatalogo> Sensori;
};
const std::vector<RigaCatalogo>& RigheCatalogo();

// The picture of each model that has one, in the order they are tested;
// "@" stands for the implement's own name.
const std::vector<std::pair<Modello, const char*>>& ImmaginiCatalogo();

using FlagModelli = std::array<bool, kModelliBox>;

class TIndBoxAttrezzo40 final : public DispositivoGen {
public:
    struct Dipendenze {
        TIndustria40* Ind = nullptr;
        TIndustria40Auto* Auto = nullptr;
        // The device name stands in one of the current tool's implement
        // slots and belongs to its Industry 4.0 devices.
        std::function<bool(std::string_view nome)> Montato;
        // The current tool's implement name.
        std::function<std::string()> NomeAttrezzo;
        // The worker's pause between two cycles.
        std::chrono::milliseconds Pausa{10};
    };

    explicit TIndBoxAttrezzo40(Dipendenze d);
    ~TIndBoxAttrezzo40() override;

    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override;
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza) override;

    // The flags set by the last start.
    FlagModelli Flag() const;
    bool Flag(Modello m) const { return Flag()[static_cast<std::size_t>(m)]; }

    // The steps of the start, each on the flags given (public for tests).
    void SettaggioModalita(const FlagModelli& f) const;
    void SettaggioScheda(const FlagModelli& f, std::string_view porta) const;
    std::string SettaggioImmagine(const FlagModelli& f) const;

private:
    void riceviValori(std::string_view porta, std::stop_token st);

    Dipendenze d_;
    mutable std::mutex m_;
    FlagModelli flag_{};
    LavoratoreProfilo40 lav_;
};

} // namespace velkor
