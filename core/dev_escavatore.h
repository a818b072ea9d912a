// Excavator settings of a tool configuration: bucket-tip geometry and the
// plumb-base calibration.
#pragma once

#include <string_view>

#include "core/ini_file.h"

namespace velkor {

// Plain values with defaults. Importa and Esporta both go through Campi, so a new field needs a
// line there to be loaded and saved.
class TEscavatoreSet {
public:
    static constexpr std::string_view kPrefisso = "Escavatore";

    double AltezzaPunta = 0.0;
    double LunghezzaPunta = 0.0;
    double DistPunta1 = 0.0;
    double DistPunta2 = 0.0;
    double DistPianta1 = 0.0;
    double DistPianta2 = 0.0;
    double QuotaCalibBasePiombo = 0.0;
    double DislCalibBasePiombo = 0.0;
    bool FattaCalibBasePiombo = false;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Self is deduced as const when Esporta calls this and as non-const for Importa, which lets
    // one list serve both directions.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        // The quoted names are the keys in the file; renaming one cuts the link to values already
        // saved.
        io.Reale("AltezzaPunta", r.AltezzaPunta);
        io.Reale("LunghezzaPunta", r.LunghezzaPunta);
        io.Reale("DistPunta1", r.DistPunta1);
        io.Reale("DistPunta2", r.DistPunta2);
        io.Reale("DistPianta1", r.DistPianta1);
        io.Reale("DistPianta2", r.DistPianta2);
        io.Reale("QuotaCalibBasePiombo", r.QuotaCalibBasePiombo);
        io.Reale("DislCalibBasePiombo", r.DislCalibBasePiombo);
        io.Booleano("FattaCalibBasePiombo", r.FattaCalibBasePiombo);
    }

    bool operator==(const TEscavatoreSet&) const = default;
};

} // namespace velkor
