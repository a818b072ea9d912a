#include "platform/serial_port_list.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>

namespace velkor::platform {

namespace {

struct Kind {
    std::string_view prefix;
    bool needsDevice;
    bool hasUartType;
};

constexpr Kind kKinds[] = {
    {"ttyUSB", true, false}, {"ttyACM", true, false}, {"ttyAMA", true, true},
    {"ttyS", true, true},    {"rfcomm", false, false},
};

// The kind and number of a port name, or nullptr.
const Kind* kindOf(const std::string& name, long& number)
{
    for (const auto& k : kKinds) {
        if (name.size() <= k.prefix.size() || name.compare(0, k.prefix.size(), k.prefix) != 0)
            continue;
        const std::string digits = name.substr(k.prefix.size());
        if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        number = std::stol(digits);
        return &k;
    }
    return nullptr;
}

std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::vector<SerialDeviceInfo> listSerialDevices(const std::filesystem::path& sysRoot,
                                                const std::filesystem::path& devRoot)
{
    namespace fs = std::filesystem;
    std::error_code ec;

    // by-id links, by the name of the node they lead to.
    std::map<std::string, fs::path> byId;
    const fs::path byIdDir = devRoot / "serial" / "by-id";
    for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code lec;
        const fs::path target = fs::read_symlink(it->path(), lec);
        if (lec)
            continue;
        const std::string leaf = target.filename().string();
        auto found = byId.find(leaf);
        // Several links to one port: the first in name order, so the list
        // does not depend on the directory order.
        if (found == byId.end() || it->path() < found->second)
            byId[leaf] = it->path();
    }

    struct Entry {
        std::string_view prefix;
        long number;
        SerialDeviceInfo info;
    };
    std::vector<Entry> entries;
    ec.clear();
    for (fs::directory_iterator it(sysRoot / "class" / "tty", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        long number = 0;
        const Kind* kind = kindOf(name, number);
        if (!kind)
            continue;
        std::error_code dec;
        const bool hasDevice = fs::exists(it->path() / "device", dec);
        if (kind->needsDevice && !hasDevice)
            continue;
        if (kind->hasUartType && fs::exists(it->path() / "type", dec) && firstLine(it->path() / "type") == "0")
            continue;
        SerialDeviceInfo info;
        info.name = name;
        info.devicePath = devRoot / name;
        std::error_code lec;
        const fs::path drv = fs::read_symlink(it->path() / "device" / "driver", lec);
        if (!lec)
            info.driver = drv.filename().string();
        else if (kind->prefix == "rfcomm")
            info.driver = "rfcomm";
        if (auto b = byId.find(name); b != byId.end())
            info.byIdPath = b->second;
        entries.push_back({kind->prefix, number, std::move(info)});
    }

    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.prefix, a.number) < std::tie(b.prefix, b.number);
    });
    std::vector<SerialDeviceInfo> out;
    out.reserve(entries.size());
    for (auto& e : entries)
        out.push_back(std::move(e.info));
    return out;
}

} // namespace velkor::platform
