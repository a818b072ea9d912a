// The channel calibration window (TFinSettaggiDspCalibrazione) without its
// widgets: how a steering demand maps onto the two hydraulic channels of
// the crawler steering board (type 11, TDspCaterpillarDev) or of automatic
// row following (type 21, TIndustria40AutoDev), both of the current tool.
// It works on a copy and writes it back only on Save.
//
// The two centimetre values are kept in integer tenths, so repeated steps
// of 0.1 cm never drift.
//
// Window thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velkor {

class TAttrezzo;

inline constexpr int kCalibrazioneCaterpillar = 11;
inline constexpr int kCalibrazioneIndustria40Auto = 21;

// A step: the new value is `valore` + `passo`, at least `minimo`, then at
// most `massimo` (the upper bound wins when they cross).
std::int32_t ApplicaPasso(std::int32_t valore, std::int32_t passo, std::int32_t minimo, std::int32_t massimo);

class TFinSettaggiDspCalibrazione {
public:
    // The value frames, in their order on the window.
    enum class Valore { Limite1Dbl, Limite2Dbl, Limite1Int, Limite2Int, Limite3Int };

    // The largest saturation of the demand, in tenths of a centimetre.
    static constexpr std::int32_t kMassimoDecimi = 300;

    // Copies the served record of the current tool (FormShow) and applies
    // a step of 0 to every value.
    TFinSettaggiDspCalibrazione(TAttrezzo& attrezzo, int tipo);

    // The type is one this window serves (11 or 21).
    bool Valido() const { return DspCaterpillar || Industria40Auto; }
    // 1 in proportional mapping, 0 in timer mapping.
    int k() const { return AbilitaProp ? 1 : 0; }

    // A step button: base 1 (a tenth of a centimetre on the two centimetre
    // frames) times 1, 10 or 100 (`dimensione` 0, 1, 2), negative for Down.
    static std::int32_t PassoBottone(int dimensione, bool su);
    void Passo(Valore v, std::int32_t passo);
    void ValoreAbilitaProp() { AbilitaProp = !AbilitaProp; }
    void ValoreAbilitaInv() { AbilitaInv = !AbilitaInv; }

    // What the frames show.
    std::string Caption(Valore v) const;
    std::string Testo(Valore v) const;

    // Writes the working copy back into the served record (one
    // ModificaCorrente); the editing limits are not written.
    bool Salva();

    // The working copy.
    std::int32_t Limite1Decimi = 0; // dead band, tenths of a centimetre
    std::int32_t Limite2Decimi = 0; // saturation
    std::array<std::int32_t, 2> Limite1Int{}, Limite2Int{}, Limite3Int{}, LimiteLInt{};
    bool DspCaterpillar = false;
    bool Industria40Auto = false;
    bool AbilitaProp = false;
    bool AbilitaInv = false;

private:
    TAttrezzo& attrezzo_;
};

} // namespace velkor
