// Any bytes as a settings file: reading, listing, writing and writing back must
// never crash, and once written, a document reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    velkor::IniFile ini;
    ini.loadBytes(bytes);

    for (const std::string& section : ini.sections()) {
        if (!ini.sectionExists(section))
            std::abort();
        for (const std::string& key : ini.keys(section)) {
            (void)ini.readString(section, key, "");
            (void)ini.readInt(section, key, 0);
            (void)ini.readBool(section, key, false);
            (void)ini.readFloat(section, key, 0.0);
        }
    }

    const std::string once = ini.toBytes();
    velkor::IniFile again;
    again.loadBytes(once);
    if (again.toBytes() != once)
        std::abort();

    // A write is read back as written, whatever the file held before.
    if (again.writeString("FuzzSection", "FuzzKey", "value 1.5") &&
        again.readString("fuzzsection", "fuzzkey", "") != "value 1.5")
        std::abort();
    if (again.writeFloat("FuzzSection", "Real", 0.1) && again.readFloat("FuzzSection", "Real", 0) != 0.1)
        std::abort();
    again.eraseSection("FuzzSection");
    if (again.sectionExists("FuzzSection"))
        std::abort();
    return 0;
}
