// What the Industry 4.0 bars and the automatic bar below the map show: plain
// values the program reads each frame from the boards, the profiles and the
// automatic devices (app/), drawn by display/ and built from the sensor
// lists by devices/. No link from the drawing to the devices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

// Button codes of the two bars.
inline constexpr std::int32_t kCodiceFlussometro = 6101;
inline constexpr std::int32_t kCodiceAutosterzo = 6111;
inline constexpr std::int32_t kCodiceAutosterzoSettaggi = 6112;
inline constexpr std::int32_t kCodiceCaterpillar = 6131;
inline constexpr std::int32_t kCodiceCaterpillarSx = 6132;
inline constexpr std::int32_t kCodiceCaterpillarDx = 6133;
inline constexpr std::int32_t kCodiceSeminatrice = 6141;
inline constexpr std::int32_t kCodiceAutomatico40 = 6151;
inline constexpr std::int32_t kCodiceAutomatico40Sx = 6152;
inline constexpr std::int32_t kCodiceAutomatico40Dx = 6153;

// One cell of a board grid: row = the board's slot (1-2 implement, 3-4
// tractor box), column from 1.
struct CellaIndustria {
    int Riga = 0;
    int Colonna = 0;
    std::int32_t Colore = 0xC0C0C0; // 0x00BBGGRR
    std::string Valore;
    std::string Nota;
    std::int32_t Codice = 0; // 6101 for the flow meter, 0 inert
};

// The cells of both sides; each side's panel picks its rows.
struct DatiBarraIndustria {
    bool Attivo = false; // an Industry 4.0 thread runs
    int Colonne = 0;
    int RigheAttrezzo = 0; // boards of the implement (0 to 2)
    int RigheTrattore = 0; // boards of the tractor box (0 to 2)
    std::vector<CellaIndustria> Celle;
};

// The automatic functions' state: 0 not available, -1 available and off,
// +1 engaged.
struct DatiBarraAutomatico {
    struct Jog {
        bool Attivo = false;       // the device runs / channels are declared
        std::int32_t Automatico = 0;
        bool PremutoSx = false;    // its left / right jog is active
        bool PremutoDx = false;
        std::string TestoSx;       // the channel's last output, shown in
        std::string TestoDx;       // the jog buttons
    };
    Jog Caterpillar;
    Jog Automatico40;
    bool SeminatriceAttiva = false;
    std::int32_t SeminatriceAutomatico = 0;
    bool AutosterzoAttivo = false;
    std::int32_t AutosterzoAutomatico = 0;
};

} // namespace velkor
