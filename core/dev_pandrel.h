// Settings of the trial-plot seeder on a LAN board: the board, the repeats of
// the plot pattern, the pulse outputs and options, and the two lists of
// blocks (machine passes) and plots.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini_file.h"

namespace velkor {

struct RPandrelFile {
    double Distanza = 0.0;   // length, m
    std::int32_t Numero = 0; // how many follow

    bool operator==(const RPandrelFile&) const = default;
};

class TDspPandrelDev {
public:
    static constexpr std::string_view kPrefisso = "Pandrel";

    std::string Indirizzo = "192.168.1.201";
    std::int32_t RipetiSx = 0;
    std::int32_t RipetiDx = 1;
    std::int32_t RipetiUp = 1;
    std::int32_t RipetiDn = 0;
    std::int32_t CanaleImpulso1 = 1;
    std::int32_t CanaleImpulso2 = 2;
    bool DoppioImpulso = false;
    bool NuovaScheda = false;
    bool ComandoAttivo = true;
    bool Colorazione = true;
    bool NumFileAttivo = false;
    bool LimiteGruppi = true;
    std::vector<RPandrelFile> ListaBlocchi;
    std::vector<RPandrelFile> ListaParcelle;

    // Reading empties each list first; a missing count reads as 1 (cut to
    // kMaxDevListCount, a negative one gives none), a missing length as 1.0
    // and a missing number as 1.
    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    bool operator==(const TDspPandrelDev&) const = default;
};

} // namespace velkor
