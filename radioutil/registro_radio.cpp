/*
 * Records a decoded block in an INI file and reports the outcome as a ready log line. The role bit
 * picks the section, the folder is made if needed, and a single IniFile::update then rewrites that
 * section. A failure at either step returns with ok still false and the reason in riga.
 */
#include "radioutil/registro_radio.h"

#include <ctime>
#include <system_error>

#include "core/ini_file.h"
#include "platform/numbers.h"

namespace velkor {

std::string DataOraLocale()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

EsitoSalvataggio SalvaSuFile(const std::filesystem::path& file, const RegistriRadio& r, const std::string& dataOra)
{
    EsitoSalvataggio e;
    e.sezione = RuoloBase(r.WORRole) ? "BASE" : "ROVER";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        e.riga = "Save error: " + ec.message();
        return e;
    }
    std::string errore;
    const bool ok = IniFile::update(
        file,
        [&](IniFile& ini) {
            // Erased first, so a key left from an earlier layout does not survive beside the five
            // written here.
            ini.eraseSection(e.sezione);
            ini.writeInt(e.sezione, "Canale", r.Channel);
            // Channel 23 gives 410.125 + 23, written as "433.125".
            ini.writeString(e.sezione, "Frequenza", platform::formatFixed(FrequenzaCanale(r.Channel), 3));
            ini.writeString(e.sezione, "BaudRate", NomeBaud(r.Baud_Air_Rate));
            ini.writeString(e.sezione, "AirRate", NomeAir(r.Baud_Air_Rate));
            ini.writeString(e.sezione, "DataOra", dataOra);
        },
        &errore);
    if (!ok) {
        e.riga = "Save error: " + (errore.empty() ? std::string("the file could not be written") : errore);
        return e;
    }
    e.ok = true;
    e.riga = "Saved [" + e.sezione + "] in txt file";
    return e;
}

} // namespace velkor
