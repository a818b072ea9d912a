// The receiver models the tool window offers: the built-in list of 18
// models, or the operator's own list in GPSTYPE.INF (driver folder) when the
// setting FileGPSType is on. The model text carries the receiver's
// properties as upper-case markers ("DOUBLE", "RTK", "B UNICORE" ...), which
// the channels look for in the stored text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velkor {

inline constexpr const char* kFileModelliGPS = "GPSTYPE.INF";

// The 18 built-in models, in their order.
const std::vector<std::string>& ModelliGPSPredefiniti();

// What decides the list: the setting FileGPSType, the working mode (6 and 8
// keep only the "DOUBLE RTK" models of the built-in list) and a simulated
// pile-driver board (no filter).
struct OpzioniModelliGPS {
    bool FileGPSType = false;
    int Modalita = 0;
    bool SimulScheda = false;
};

// The model list. With FileGPSType on, a GPSTYPE.INF holding at least one
// line is the list as it stands (not filtered); otherwise the built-in list,
// filtered, which with FileGPSType on is then written to the file (ANSI,
// CR LF, atomically).
std::vector<std::string> CaricaModelliGPS(const std::filesystem::path& dirDrv, const OpzioniModelliGPS& o);

// The position of `modello` in the list (upper-cased and trimmed), or -1.
int IndiceModelloGPS(const std::vector<std::string>& lista, const std::string& modello);

} // namespace velkor
