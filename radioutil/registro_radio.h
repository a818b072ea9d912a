// radio.txt: the last register block read for each role, one INI section
// per role ([BASE] when the role bit is set, [ROVER] when it is clear). Only
// this utility writes it and nothing reads it; the other role's section is
// kept as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "radioutil/registri_radio.h"

namespace velkor {

// The local time as "yyyy-mm-dd hh:nn:ss".
std::string DataOraLocale();

struct EsitoSalvataggio {
    bool ok = false;
    std::string sezione; // "BASE" or "ROVER"
    std::string riga;    // the log line: "Saved [BASE] in txt file" or "Save error: ..."
};

// Rewrites the role's section of `file` (its folder made when missing) from
// `r`: Canale, Frequenza (three decimals, "." in any locale), BaudRate,
// AirRate and DataOra = `dataOra`. The file is replaced atomically: a
// failure leaves the old file as it was.
EsitoSalvataggio SalvaSuFile(const std::filesystem::path& file, const RegistriRadio& r, const std::string& dataOra);

} // namespace velkor
