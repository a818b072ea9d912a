// What the utility's windows do, without the windows: the port list, the
// connection (open, read the block, decode, record), SET PARAMETERS (channel
// and role) and the rate setting of the advanced dialog.
//
// The exchanges (Connetti, ImpostaCanaleRuolo, ApplicaConfigurazioneBaudAir)
// block for up to about 0.7 s per read, so the window runs them on a worker;
// they touch only the port and the record file, and hand back everything the
// window shows. One exchange at a time.
//
// A block counts only when it is whole: the registers the window keeps, and
// so every byte a later write builds on (the other bits of REG0 and REG3),
// always come from a complete answer, and radio.txt is only rewritten after
// one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port_resolver.h"
#include "radioutil/modem_radio.h"
#include "radioutil/registri_radio.h"

namespace velkor {

struct EsitoScambio {
    bool PortaNonAperta = false;          // the port could not be opened ("COM Error: ")
    std::optional<RegistriRadio> Registri; // the block read back, when whole
    std::vector<std::string> Righe;       // log lines, in order
};

struct ConfigUtilitaRadio {
    std::filesystem::path FileRecord;
    platform::PortResolverConfig Porte;
    std::filesystem::path SysRoot = "/sys";
    std::filesystem::path DevRoot = "/dev";
    std::function<std::string()> DataOra; // empty: the local time
};

class UtilitaRadio {
public:
    explicit UtilitaRadio(ConfigUtilitaRadio config);

    // The names the port list offers: the settings' port names, then the
    // machine's serial devices that none of them stands for.
    std::vector<std::string> CaricaPorte() const;

    // The channel text of SET PARAMETERS: the channel, or the message that
    // refuses it ("Error invalid number", "Error : 0<=Channel<=83").
    struct CanaleLetto {
        std::optional<std::uint8_t> canale;
        std::string messaggio;
    };
    static CanaleLetto LeggiCanale(std::string_view testo);

    // Opens the port named `nomePorta` (a port name of the settings or a
    // device path, through the port allow-list) and reads the block.
    EsitoScambio Connetti(std::string_view nomePorta);
    // Writes the channel, then the role byte, then reads the block back.
    EsitoScambio ImpostaCanaleRuolo(std::uint8_t canale, std::uint8_t reg3);
    // Writes REG0, then reads the block back (the log names the rates).
    EsitoScambio ApplicaConfigurazioneBaudAir(std::uint8_t reg0);

    bool Aperto() const { return modem_.Aperto(); }

private:
    // Reads the block, logs it, decodes it and records it.
    void leggiBlocco(EsitoScambio& e, bool EstraiInSilenzio);

    ConfigUtilitaRadio config_;
    ModemRadio modem_;
};

} // namespace velkor
