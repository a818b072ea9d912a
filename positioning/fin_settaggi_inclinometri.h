// The raw-value inclinometer calibration page (TFinSettaggiInclinometri),
// without the widgets: per axis the use, reverse and channel switches, the
// bubble and the two limits with their steps, "set level", and the live
// readout. Tipo chooses whose settings are edited:
//
//   11      implement inclinometer (TInclinometroDev), X and Y, use switches
//   31      pile driver, implement inclinometer, X and Y, use, channel 0..4
//   32      pile driver, tractor inclinometer, X only, channel 0..4
//   51, 52  Industry 4.0 implement / tractor board, X (and Y with both
//           axes), values of the board's communication mode
//
// Every change is stored at once in the current tool configuration (one
// ModificaCorrente); the file is written with the tool list.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "positioning/letture_calibrazione.h"

namespace velkor {

class TDatiAttrezzo;

// The values of one axis panel.
struct AsseGrezzo {
    bool Usa = true;
    bool Inv = false;
    std::int32_t Bolla = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::int32_t Canale = 0;
    bool operator==(const AsseGrezzo&) const = default;
};

inline constexpr std::int32_t kMassimoLimiteGrezzo = 100000;
inline constexpr std::int32_t kMassimoCanaleGrezzo = 4;

// The steps of the three value rows (small, medium, big).
inline constexpr std::int32_t kPassiGrezzi[3] = {10, 100, 1000};

// Valido: a Tipo the page knows (others show nothing).
class TFinSettaggiInclinometri : public PaginaCalibrazione<TFinSettaggiInclinometri, AsseGrezzo> {
    friend class PaginaCalibrazione<TFinSettaggiInclinometri, AsseGrezzo>;

public:
    enum class Valore { Bolla, Min, Max };

    // dueAssi: the Industry 4.0 boards have both axes active (51, 52).
    TFinSettaggiInclinometri(TAttrezzo& attrezzo, int Tipo, SorgenteLetture letture, bool dueAssi = false);

    int Tipo() const { return tipo_; }
    bool MostraUsa() const;
    bool MostraCanale() const;
    bool MostraRigaAsse() const;

    // A step button: +/- 10, 100, 1000, each value kept in its range.
    void Passo(int asse, Valore v, std::int32_t passo);
    // One more, back to 0 after the top of the range.
    void CambiaCanale(int asse);
    // While the axis reads within its limits: the bubble becomes the
    // reading, the limits keep their distances. True when it did.
    bool ImpostaLivello(int asse);

    // The axis reads within its limits.
    bool LetturaValida(int asse) const;
    // reading - bubble as a whole number, or "???".
    std::string Etichetta(int asse) const;

private:
    void carica();
    void salva();

    int tipo_;
};

} // namespace velkor
