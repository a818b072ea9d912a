// The serial ports of this machine with their drivers, read from sysfs, for
// the port lists of the settings windows.
//
// /sys/class/tty/<name>/device/driver names the driver of a port with
// hardware behind it; /dev/serial/by-id holds the names that stay the same
// when a USB receiver is plugged in again. Both roots are parameters, so the
// lists can be built from a fixture folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor::platform {

struct SerialDeviceInfo {
    std::string name;                 // "ttyUSB0"
    std::filesystem::path devicePath; // <devRoot>/ttyUSB0
    std::string driver;               // "cdc_acm", "ftdi_sio", ...; empty when unknown
    std::filesystem::path byIdPath;   // <devRoot>/serial/by-id/<link> when one leads to it
};

// The ports named ttyS<n>, ttyUSB<n>, ttyACM<n>, ttyAMA<n> (with hardware
// behind them; a ttyS or ttyAMA whose UART type is 0 has none) and
// rfcomm<n>, in name order with numbers compared as numbers.
std::vector<SerialDeviceInfo> listSerialDevices(const std::filesystem::path& sysRoot = "/sys",
                                                const std::filesystem::path& devRoot = "/dev");

} // namespace velkor::platform
