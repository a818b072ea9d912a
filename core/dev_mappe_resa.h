// Settings of the combine yield map: the port, the colour scale, the
// calibration options and the list of yield sensors along the bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini_file.h"

namespace velkor {

struct RMappeDiResaMietitrebbiaSensore {
    std::int32_t Indirizzo = 0; // board address
    std::int32_t Numero = 0;    // input on the board
    std::array<double, 6> AreaTot{};
    bool Inverti = false;

    bool operator==(const RMappeDiResaMietitrebbiaSensore&) const = default;
};

class TDspMappeDiResaMietitrebbiaDev {
public:
    static constexpr std::string_view kPrefisso = "DspMappeDiResaMietitrebbia";
    static constexpr std::int32_t kSensoriPredefiniti = 60;

    TDspMappeDiResaMietitrebbiaDev();

    std::string Porta = "COM2";
    std::int32_t BaudRate = 9600;
    std::int32_t NumSensori = kSensoriPredefiniti;
    std::int32_t NumContainers = 1;
    std::int32_t TotQuintals = 0;
    std::int32_t QuintaliEttaroMin = 100;
    std::int32_t QuintaliEttaroMax = 1000;
    std::int32_t RangeControllo = 3;
    std::int32_t PercCalibrazione = 75;
    std::int32_t FattMoltUmidita = 1;
    bool UsaUmidita = false;
    // Every entry is a complete sensor: the list never holds a hole.
    std::vector<RMappeDiResaMietitrebbiaSensore> ListaSensori;

    // Reading: when NumSensori is below 1 it takes the length of the list;
    // a NumSensori above kMaxDevListCount is cut to it; the list is resized to
    // NumSensori and each sensor whose key is present is replaced by the one
    // read (missing fields read as 0). A sensor whose key is missing keeps its
    // entry; one the list did not hold yet gets the sensor of the standard
    // layout at that position.
    void Importa(const IniFile& FInf, std::string_view Sez);
    // Writes the plain keys and one key per sensor, for the sensors 1 to
    // NumSensori that the list holds.
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // The sensor of the standard layout at `posizione` (from 0): bars of 20,
    // in bar g the positions 0-3 on board 1 + 3g (inputs 1-4), 4-11 on board
    // 2 + 3g and 12-19 on board 3 + 3g (inputs 1-8).
    static RMappeDiResaMietitrebbiaSensore SensorePredefinito(int posizione);
    // Key of sensor `numero` (from 1), padded with "0" to the digits of
    // `numSensori`.
    static std::string ChiaveSensore(int numero, std::int32_t numSensori);
    // "Indirizzo;Numero;Inverti;a1,a2,...,a6" with the areas as "%.2f".
    static std::string TestoSensore(const RMappeDiResaMietitrebbiaSensore& s);
    static RMappeDiResaMietitrebbiaSensore LeggiSensore(std::string_view testo);

    bool operator==(const TDspMappeDiResaMietitrebbiaDev&) const = default;
};

} // namespace velkor
