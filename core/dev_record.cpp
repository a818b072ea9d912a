/*
 * Holds the shared helpers behind the device records: integer lists kept in one text value, the
 * fallback to older key names, and the building of prefixed keys. Lists are joined and split with
 * ";" on both sides, so what is saved reads back unchanged.
 */
#include "core/dev_record.h"

#include "core/stringhe.h"
#include "platform/numbers.h"

namespace velkor {

std::string JoinIntegers(std::span<const std::int32_t> values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ';';
        out += platform::formatInt(values[i]);
    }
    return out;
}

void CaricaValore(const IniFile& ini, std::string_view sezione, std::string_view riga,
                  std::span<std::int32_t> values)
{
    if (values.empty())
        return;
    // The string must outlive the loop, as the tokens are views.
    const std::string text = ini.readString(sezione, riga, JoinIntegers(values));
    const std::vector<std::string_view> tokens = SplitFields(text, ";");
    const std::string_view first = tokens.empty() ? std::string_view() : tokens.front();
    // "5;;9" read into four elements gives 5, 5, 9, 5.
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string_view token = i < tokens.size() ? tokens[i] : std::string_view();
        if (token.empty())
            token = first;
        values[i] = LVal(token);
    }
}

void SalvaValore(IniFile& ini, std::string_view sezione, std::string_view riga,
                 std::span<const std::int32_t> values)
{
    ini.writeString(sezione, riga, JoinIntegers(values));
}

std::string IndRecupera(const IniFile& ini, std::string_view sez, std::string_view riga)
{
    // Too short to leave a name once three characters are cut; substr(3) would even throw below
    // three.
    if (riga.size() <= 3)
        return std::string(riga);
    const std::string_view older = riga.substr(3);
    bool hasNew = false;
    bool hasOld = false;
    for (const std::string& k : ini.keys(sez)) {
        if (k == riga)
            hasNew = true;
        else if (k == older)
            hasOld = true;
    }
    // When both names are present the newer one wins.
    if (!hasNew && hasOld)
        return std::string(older);
    return std::string(riga);
}

// Must build the same text as DevWriter::key, or saved values would not be found.
std::string DevReader::key(std::string_view nome) const
{
    std::string k(pre_);
    k += '_';
    k += nome;
    return k;
}

std::string DevWriter::key(std::string_view nome) const
{
    std::string k(pre_);
    k += '_';
    k += nome;
    return k;
}

} // namespace velkor
