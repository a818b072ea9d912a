// The utility's settings file (Ondaset.ini): where radio.txt goes, the
// unlock code of the advanced dialog and the port names.
//
//   [Ondaset]
//   FileRecord=<path of radio.txt>        empty: <data folder>/radio.txt
//   CodiceSblocco=$argon2id$...           empty: the built-in code
//   [SerialPorts]
//   RADIO=/dev/serial/by-id/usb-...       a port name and its device
//   LinkFolders=/run/radio;/home/op/ports folders whose links may name ports
//
// The unlock code only guards the rate settings against an operator's slip,
// but it is still a secret: it is only ever checked, so the file holds its
// salted hash (HashSegreto), never the code. A value that is not such a hash
// (a code typed in clear, for instance) is refused: the built-in code
// applies and the error names the key, never the value.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/machine_password.h"
#include "platform/port_resolver.h"

namespace velkor {

// The code the advanced dialog opens with while the settings give none.
inline constexpr std::string_view kCodiceSbloccoPredefinito = "586409172";

// $XDG_CONFIG_HOME (else ~/.config) /Velkor/Ondaset.ini.
std::filesystem::path FileImpostazioniOndaset();
// $XDG_DATA_HOME (else ~/.local/share) /Velkor/radiosettingsutility.
std::filesystem::path CartellaDatiOndaset();

struct ImpostazioniOndaset {
    std::filesystem::path FileRecord;  // radio.txt
    std::string HashCodiceSblocco;     // empty: the built-in code
    platform::PortResolverConfig Porte;
};

using LogErroriOndaset = std::function<void(const std::string&)>;

// Reads the settings file (a missing file gives the defaults). Problems go
// to `logErrori`.
ImpostazioniOndaset LeggiImpostazioniOndaset(const std::filesystem::path& fileIni, const LogErroriOndaset& logErrori);

// The check of the unlock code: the hash in force (the built-in code is
// hashed on first use) and the back-off of the program's one gate.
class CodiceSblocco {
public:
    explicit CodiceSblocco(std::string hashMemorizzato, BackoffGate& gate);
    EsitoVerifica Verifica(std::string_view digitato);

private:
    std::string hash_;
    BackoffGate& gate_;
};

// The gate of the unlock code, one for the whole program: closing and
// opening the dialog again does not reset its count.
BackoffGate& GateCodiceSblocco();

} // namespace velkor
