// The numeric value editor (TFinAggiornaValore) without its window: a value
// held within its range, three pairs of step buttons, "0" and "+/-", and the
// value box. The Qt window (core/qt/fin_aggiorna_valore.h) shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor {

enum class BottoneValore { UpBig, DownBig, UpMedium, DownMedium, UpSmall, DownSmall };

// The three pairs of step buttons.
enum class CoppiaPassi { Big, Medium, Small };

class TAggiornaValore {
public:
    // A step at or below this hides its pair of buttons.
    static constexpr double kPassoMinimo = 1e-7;

    // min and max are swapped when given the wrong way round, the steps
    // taken as absolute values, the decimals held within 0..6. `intero`:
    // integer editing (the box shows the value rounded).
    TAggiornaValore(double valore, double min, double max, double small, double medium, double big, int decimali,
                    bool zero, bool reverse, bool trasp, bool intero = false);

    // On showing: the value is set to itself, so it is clamped and shown at
    // once.
    void Mostra();
    // Sets a value: not above the minimum gives the minimum, not below the
    // maximum the maximum (a value that is not a number gives the minimum).
    void ImpostaValore(double v);
    void Passo(BottoneValore b);
    void Azzera();   // "0"
    void Inverti();  // "+/-"
    // The box text changed by the operator: read as a number (0 when it is
    // not one) and set.
    void TestoDigitato(std::string_view testo);
    void Conferma() { Salva = true; }

    bool CoppiaVisibile(CoppiaPassi c) const;
    bool ZeroVisibile() const { return ValoreZero; }
    bool ReverseVisibile() const { return ValoreReverse; }
    // The box text.
    const std::string& Testo() const { return testo_; }

    // F_AggiornaValoreDouble: the edited value when confirmed, else the one
    // given.
    double Risultato() const;
    // F_AggiornaValoreIntero: the edited value rounded (halves to even) and
    // held in the 32-bit range, when confirmed; else the one given.
    std::int32_t RisultatoIntero() const;

    double Valore = 0.0;
    double ValoreMin = 0.0;
    double ValoreMax = 0.0;
    double ValoreBig = 0.0;
    double ValoreMedium = 0.0;
    double ValoreSmall = 0.0;
    bool ValoreZero = false;
    bool ValoreReverse = false;
    int Decimali = 0;
    bool Trasp = false;
    bool Intero = false;
    bool Salva = false;

private:
    double iniziale_ = 0.0;
    std::string testo_ = "0";
};

} // namespace velkor
