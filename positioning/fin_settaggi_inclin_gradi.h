// The degree inclinometer calibration page (TFinSettaggiInclinGradi),
// without the widgets: per axis the bubble in degrees with its steps, the
// reverse and use switches, two cyclic choosers over the caller's lists
// (VG50 address and axis, or RS485 letters), "set level", and the live
// readout. Tipo chooses whose settings are edited:
//
//   11  implement inclinometer, primary (SubTipo 1: the RS485 letters)
//   12  implement inclinometer, secondary
//   22  autosteer inclinometer
//   31  pile driver, implement inclinometer
//   32  pile driver, tractor inclinometer (X only, no use switch)
//   41  pile-driver indicator boards
//   51, 52  Industry 4.0 implement / tractor board (no choosers, no use
//           switch; Y only with both axes)
//
// Every change is stored at once in the current tool configuration (one
// ModificaCorrente). Window thread only.
#pragma once

#include <string>
#include <vector>

#include "positioning/letture_calibrazione.h"

namespace velkor {

struct AsseGradi {
    bool Usa = true;
    bool Inv = false;
    double Bolla = 0.0;
    std::string Sx; // left value (address or left letter)
    std::string Dx; // right value (axis or right letter)
    bool operator==(const AsseGradi&) const = default;
};

inline constexpr double kPassiGradi[3] = {0.01, 0.1, 1.0};
inline constexpr double kLimiteBollaGradi = 90.0;

class TFinSettaggiInclinGradi : public PaginaCalibrazione<TFinSettaggiInclinGradi, AsseGradi> {
    friend class PaginaCalibrazione<TFinSettaggiInclinGradi, AsseGradi>;

public:
    TFinSettaggiInclinGradi(TAttrezzo& attrezzo, int Tipo, int SubTipo, std::vector<std::string> ListaSx,
                            std::vector<std::string> ListaDx, SorgenteLetture letture, bool dueAssi = false);

    int Tipo() const { return tipo_; }
    bool MostraUsa() const;
    bool MostraRigaAsse() const;
    bool MostraScelte() const;
    // "N" and "A" above the choosers for the VG50 (Tipo 11 SubTipo 0, 12).
    bool MostraNA() const;
    const std::vector<std::string>& ListaSx() const { return listaSx_; }
    const std::vector<std::string>& ListaDx() const { return listaDx_; }

    // A bubble step, kept within -90..90.
    void Passo(int asse, double passo);
    // The left or right chooser, cyclic over its list; nothing with an
    // empty list.
    void Scelta(int asse, bool destra, bool su);
    // While the axis reads: the bubble becomes the reading. True when it did.
    bool ImpostaLivello(int asse);

    bool LetturaValida(int asse) const;
    // reading - bubble with "%.2f", or "???".
    std::string Etichetta(int asse) const;
    // The bubble as shown ("%.2f").
    static std::string Formato(double v);

private:
    void carica();
    void salva();

    int tipo_;
    int subTipo_;
    std::vector<std::string> listaSx_;
    std::vector<std::string> listaDx_;
};

} // namespace velkor
