// From the port names the terminal stores ("COM3", from the tool file or the
// device settings) to the device paths it may open.
//
// A stored name may come from a file downloaded from the server, and the
// terminal may run as root, so a name never opens an arbitrary path: it is
// looked up in the alias table of the settings first ("COM3" ->
// "/dev/serial/by-id/usb-..."); a name that is itself an absolute path is
// taken as it stands. Either way the path must be a serial device: after
// following links it must be /dev/ttyS<n>, /dev/ttyUSB<n>, /dev/ttyACM<n>,
// /dev/ttyAMA<n>, /dev/rfcomm<n> or /dev/pts/<n>, and a link to it is only
// followed from /dev/serial/by-id or from a link folder named in the
// settings (the Bluetooth LE bridge puts its port link there). There is no
// implicit "COMn" -> "/dev/ttyS<n-1>": a port without an alias is not found.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::platform {

// The one form of a stored port name: blanks trimmed and the ":" the old
// system wrote after names removed, so "COM4:" and "COM4" are one port.
// Logical names lose every ":"; an absolute path keeps the ones inside it
// (device link names may hold them) and only loses trailing ones.
std::string normalizePortName(std::string_view name);

struct PortResolverConfig {
    // Logical name (compared without regard to case) -> device path.
    std::map<std::string, std::string> aliases;
    // Folders whose links may name ports, besides /dev/serial/by-id.
    std::vector<std::filesystem::path> linkFolders;
};

class PortResolver {
public:
    PortResolver() = default;
    explicit PortResolver(PortResolverConfig config);

    // The device path to open for `name`, nullopt when the name names no
    // permitted serial device (the reason in *why when given).
    std::optional<std::filesystem::path> resolve(std::string_view name, std::string* why = nullptr) const;

    // The alias table's path for a logical name (no checks), nullopt when
    // the name has no alias.
    std::optional<std::string> alias(std::string_view name) const;

    const PortResolverConfig& config() const { return config_; }

    // True for a path (after links are followed) that is one of the serial
    // device node forms above.
    static bool isSerialDeviceNode(const std::filesystem::path& real);

private:
    bool linkAllowed(const std::filesystem::path& given) const;

    PortResolverConfig config_;
    std::map<std::string, std::string> upperAliases_;
};

} // namespace velkor::platform
