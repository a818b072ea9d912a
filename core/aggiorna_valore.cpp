/*
 * Edits one number: every change goes through ImpostaValore, which holds it within the range and
 * rebuilds the box text from it. The step buttons, "0", "+/-" and typed text only work out a
 * candidate value and pass it on. Conferma then decides whether the two result methods give the
 * edited value or the one kept from construction.
 */
#include "core/aggiorna_valore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/stringhe.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

double assoluto(double v)
{
    return std::isfinite(v) ? std::fabs(v) : 0.0;
}

} // namespace

// Neither clamps the value nor builds its text: Testo stays "0" until Mostra or another change
// runs ImpostaValore.
TAggiornaValore::TAggiornaValore(double valore, double min, double max, double small, double medium, double big,
                                 int decimali, bool zero, bool reverse, bool trasp, bool intero)
    : Valore(valore),
      ValoreMin(min),
      ValoreMax(max),
      ValoreBig(assoluto(big)),
      ValoreMedium(assoluto(medium)),
      ValoreSmall(assoluto(small)),
      ValoreZero(zero),
      ValoreReverse(reverse),
      Decimali(std::clamp(decimali, 0, 6)),
      Trasp(trasp),
      Intero(intero),
      iniziale_(valore)
{
    if (ValoreMin > ValoreMax)
        std::swap(ValoreMin, ValoreMax);
}

void TAggiornaValore::Mostra()
{
    ImpostaValore(Valore);
}

void TAggiornaValore::ImpostaValore(double v)
{
    // The negated test also catches a value that is not a number, since every comparison with one
    // is false.
    if (!(v > ValoreMin))
        v = ValoreMin;
    if (!(v < ValoreMax))
        v = ValoreMax;
    Valore = v;
    if (Intero)
        testo_ = platform::formatFixed(platform::roundHalfEven(v) + 0.0, 0);  // no "-0"
    else
        testo_ = TRIMALL(platform::formatFixed(v, Decimali));
}

void TAggiornaValore::Passo(BottoneValore b)
{
    switch (b) {
    case BottoneValore::UpBig:
        ImpostaValore(Valore + ValoreBig);
        break;
    case BottoneValore::DownBig:
        ImpostaValore(Valore - ValoreBig);
        break;
    case BottoneValore::UpMedium:
        ImpostaValore(Valore + ValoreMedium);
        break;
    case BottoneValore::DownMedium:
        ImpostaValore(Valore - ValoreMedium);
        break;
    case BottoneValore::UpSmall:
        ImpostaValore(Valore + ValoreSmall);
        break;
    case BottoneValore::DownSmall:
        ImpostaValore(Valore - ValoreSmall);
        break;
    }
}

// Still clamped: with a range of 5 to 10 the result is 5.
void TAggiornaValore::Azzera()
{
    ImpostaValore(0.0);
}

void TAggiornaValore::Inverti()
{
    ImpostaValore(-Valore);
}

void TAggiornaValore::TestoDigitato(std::string_view testo)
{
    ImpostaValore(FVal(testo));
}

bool TAggiornaValore::CoppiaVisibile(CoppiaPassi c) const
{
    switch (c) {
    case CoppiaPassi::Big:
        return ValoreBig > kPassoMinimo;
    case CoppiaPassi::Medium:
        return ValoreMedium > kPassoMinimo;
    case CoppiaPassi::Small:
        return ValoreSmall > kPassoMinimo;
    }
    return false;
}

double TAggiornaValore::Risultato() const
{
    return Salva ? Valore : iniziale_;
}

std::int32_t TAggiornaValore::RisultatoIntero() const
{
    // Only a confirmed value is rounded, 2.5 to 2 and 3.5 to 4; an unconfirmed one loses its
    // decimals in the cast, 2.7 giving 2.
    const double v = Salva ? platform::roundHalfEven(Valore) : iniziale_;
    if (std::isnan(v))
        return 0;
    // Clamped before the cast, as converting a double outside the integer's range is undefined.
    const double limitato = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                       static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(limitato);
}

} // namespace velkor
