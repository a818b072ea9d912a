// What the inclinometer calibration pages share: the live readings they are
// given by whoever opens them, their texts, and their window caption.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velkor {

// One axis of a live reading: the value (raw units or degrees) and whether
// the device gives one now.
struct LetturaAsse {
    double Valore = 0.0;
    bool Ok = false;
};
struct LettureAssi {
    LetturaAsse X;
    LetturaAsse Y;
};
// Asked at every refresh; empty: no reading ("???").
using SorgenteLetture = std::function<LettureAssi()>;

// The texts of the pages, registered with their English defaults (a code
// another unit registered first keeps that unit's text).
void InclinometriRegistraTesti();
// The text of a code, its English default when nobody registered it.
std::string TestoInclinometri(std::string_view codice);

// "Bubble Manager - Move on horizontal floor" while an axis reads, else
// "Inclination: No Device data detected".
std::string TitoloCalibrazione(bool qualcheAsseValido);

class TAttrezzo;

// What the raw-value and the degree pages have in common: up to two axis
// panels of values `ValoriAsse` (with Usa and Inv), the live readings, the use
// and reverse switches and the caption. `Pagina` gives MostraUsa,
// LetturaValida and salva (one ModificaCorrente of the panels' values).
template <class Pagina, class ValoriAsse>
class PaginaCalibrazione {
public:
    bool Valido() const { return valido_; }
    int NumeroAssi() const { return assi_; }
    const ValoriAsse& Asse(int asse) const { return valori_[indice(asse)]; }

    // The axis's panel shows (it exists, and its use switch is on).
    bool PannelloVisibile(int asse) const
    {
        return haAsse(asse) && (!pagina().MostraUsa() || valori_[indice(asse)].Usa);
    }
    void CambiaUsa(int asse)
    {
        if (!haAsse(asse) || !pagina().MostraUsa())
            return;
        valori_[indice(asse)].Usa = !valori_[indice(asse)].Usa;
        pagina().salva();
    }
    void CambiaInv(int asse)
    {
        if (!haAsse(asse))
            return;
        valori_[indice(asse)].Inv = !valori_[indice(asse)].Inv;
        pagina().salva();
    }
    // A timer tick: reads the live values.
    void Aggiorna() { ultime_ = letture_ ? letture_() : LettureAssi{}; }
    std::string Titolo() const
    {
        bool valido = false;
        for (int a = 0; a < assi_; ++a)
            valido = valido || pagina().LetturaValida(a);
        return TitoloCalibrazione(valido);
    }

protected:
    PaginaCalibrazione(TAttrezzo& attrezzo, SorgenteLetture letture, int assi, bool configurazione)
        : attrezzo_(attrezzo), letture_(std::move(letture)), valido_(assi > 0 && configurazione),
          assi_(valido_ ? assi : 0)
    {
    }
    static int indice(int asse) { return asse == 0 ? 0 : 1; }
    bool haAsse(int asse) const { return indice(asse) < assi_; }
    const LetturaAsse& lettura(int asse) const { return indice(asse) == 0 ? ultime_.X : ultime_.Y; }
    Pagina& pagina() { return static_cast<Pagina&>(*this); }
    const Pagina& pagina() const { return static_cast<const Pagina&>(*this); }

    TAttrezzo& attrezzo_;
    SorgenteLetture letture_;
    bool valido_;
    int assi_;
    ValoriAsse valori_[2];
    LettureAssi ultime_;
};

} // namespace velkor
