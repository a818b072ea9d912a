// The steering-angle sensor calibration page (TFinSettaggiSensoreAngolare),
// without the widgets: one element (NSensAng, 0 for a type A sensor, 1 for
// type B) of the autosteer's VolUsbMedio, VolUsbMinimo, VolUsbMassimo and
// VolUsbCanale is edited in the window and stored only by Save; Cancel
// leaves the stored values as they were.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velkor {

class TAttrezzo;

// The sensor's live reading (the autosteer's PosVolante); 0: none.
using SorgenteSensore = std::function<std::int32_t()>;

inline constexpr std::int32_t kPassiSensore[3] = {1, 10, 100};
inline constexpr std::int32_t kMassimoCanaleSensore = 8;

class TFinSettaggiSensoreAngolare {
public:
    TFinSettaggiSensoreAngolare(TAttrezzo& attrezzo, int NSensAng, SorgenteSensore lettura);

    int NSensAng() const { return n_; }
    std::int32_t SensAngRot() const { return rot_; }
    std::int32_t SensAngMin() const { return min_; }
    std::int32_t SensAngMax() const { return max_; }
    std::int32_t SensAngCnl() const { return cnl_; }

    // The straight value: it moves and drags the whole window of readings.
    void PassoRot(std::int32_t passo);
    void PassoMin(std::int32_t passo);
    void PassoMax(std::int32_t passo);
    void PassoCanale(std::int32_t passo);
    // The live reading, when on its side of the straight value. True when
    // it was taken.
    bool CatturaMin();
    bool CatturaMax();

    // Timer tick.
    void Aggiorna();
    std::int32_t Lettura() const { return lettura_; }
    // The live reading, or "???" at 0.
    std::string LbAngle() const;

    // Stores the four values at element NSensAng (one ModificaCorrente).
    bool Salva();

private:
    TAttrezzo& attrezzo_;
    int n_;
    SorgenteSensore sorgente_;
    std::int32_t rot_ = 0;
    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
    std::int32_t cnl_ = 0;
    std::int32_t lettura_ = 0;
};

} // namespace velkor
