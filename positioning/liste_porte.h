// The lists every device settings window offers: speeds, the machine's
// serial ports with a label for their driver, and the LAN board addresses;
// and the port names of the settings ([SerialPorts]).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port_resolver.h"

namespace velkor {

class IniFile;

// [SerialPorts] of the settings: every key is a port name with the device
// path it stands for ("COM3=/dev/serial/by-id/usb-u-blox...-if00"), except
// LinkFolders: ";"-separated folders whose links may name ports (the
// Bluetooth LE bridge's port link).
platform::PortResolverConfig LeggiConfigPorte(const IniFile& ini);

// Where the serial port list looks: the system roots (a fixture folder in
// tests) and the settings' port names and link folders.
struct SorgentePorte {
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path devRoot = "/dev";
    platform::PortResolverConfig config;
};

// The label of a driver (or of the node name when the driver says
// nothing): "Serial port", "Prolific port", "Bluetooth (BTH)", "GPS (ACM)",
// "GPS (WCH)", "Silicon labs", "Virtual port"; "( <driver> )" for others,
// which are only listed with AllPorts (empty result otherwise).
std::string EtichettaPorta(std::string_view nomeNodo, std::string_view driver, bool AllPorts);

// "1200" ... "115200", in place of what the list held.
void OttieniListaBaudRate(std::vector<std::string>& ListaBaud);

// The machine's serial ports in place of what the list held, each as
// "<port name>: - <label>". The port name is a settings name that stands for
// the port when there is one, else its /dev/serial/by-id link, else its
// device path. Links in the settings' link folders are listed as
// "Bluetooth (BLE)".
void InserisciListaSeriali(std::vector<std::string>& ListaCom, bool AllPorts, const SorgentePorte& sorgente);

// The port name of a list entry: the text before its first ":", trimmed.
std::string NomePortaDaVoce(std::string_view voce);

// Fills Lst by InserisciListaSeriali (Tutte: all ports); with NoGPS removes
// the receivers' ports `portaGPS` (GPSPort_1..3 of the current tool
// configuration, ":" and case aside); with Nulla puts an empty entry first;
// a list left empty gets Porta itself. The index of the entry whose port
// name is Porta (case aside), or -1.
int CreaListaSeriali(std::vector<std::string>& Lst, std::string_view Porta, bool Tutte, bool NoGPS, bool Nulla,
                     const std::vector<std::string>& portaGPS, const SorgentePorte& sorgente);

// Adds (without clearing: callers that refill clear first) an empty entry
// with Nulla, then "192.168.1.201" .. "192.168.1.205". The index of the
// entry equal to Porta (case aside), or -1.
int CreaListaEthernet(std::vector<std::string>& Lst, std::string_view Porta, bool Nulla);

} // namespace velkor
