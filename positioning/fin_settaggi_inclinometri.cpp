#include "positioning/fin_settaggi_inclinometri.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/attrezzo.h"

namespace velkor {

namespace {

// Where one axis of a Tipo lives in the configuration; null where the Tipo
// has no such switch.
struct CampiGrezzi {
    bool* Usa = nullptr;
    bool* Inv = nullptr;
    std::int32_t* Bolla = nullptr;
    std::int32_t* Min = nullptr;
    std::int32_t* Max = nullptr;
    std::int32_t* Canale = nullptr;
};

std::optional<CampiGrezzi> campi(TDatiAttrezzo& t, int tipo, int asse)
{
    const bool x = asse == 0;
    switch (tipo) {
    case 11: {
        TInclinometroDev& d = t.InclinometroDev;
        return x ? CampiGrezzi{&d.UsaBollaDX, &d.InvBollaDX, &d.BollaDX, &d.MinBollaDX, &d.MaxBollaDX, nullptr}
                 : CampiGrezzi{&d.UsaBollaDY, &d.InvBollaDY, &d.BollaDY, &d.MinBollaDY, &d.MaxBollaDY, nullptr};
    }
    case 31: {
        TPiantaPaliDev& d = t.PiantaPaliDev;
        return x ? CampiGrezzi{&d.UsaInclinDXIncl, &d.InvBollaDX, &d.BollaDX, &d.MinBollaDX, &d.MaxBollaDX,
                               &d.NumBollaDX}
                 : CampiGrezzi{&d.UsaInclinDYIncl, &d.InvBollaDY, &d.BollaDY, &d.MinBollaDY, &d.MaxBollaDY,
                               &d.NumBollaDY};
    }
    case 32: {
        if (!x)
            return std::nullopt;
        TPiantaPaliDev& d = t.PiantaPaliDev;
        return CampiGrezzi{nullptr, &d.InvBollaTracDX, &d.BollaTracDX, &d.MinBollaTracDX, &d.MaxBollaTracDX,
                           &d.NumBollaTracDX};
    }
    case 51:
    case 52: {
        TIndustria40Dev& d = t.Industria40Dev[tipo == 51 ? 0 : 1];
        const std::size_t m = d.ModComunicaz == 1 ? 1 : 0;
        return x ? CampiGrezzi{nullptr, &d.InvBollaDX, &d.BollaDX[m], &d.MinBollaDX[m], &d.MaxBollaDX[m], nullptr}
                 : CampiGrezzi{nullptr, &d.InvBollaDY, &d.BollaDY[m], &d.MinBollaDY[m], &d.MaxBollaDY[m], nullptr};
    }
    default:
        return std::nullopt;
    }
}

int assiDiFinSettaggiInclinometri(int tipo, bool dueAssi)
{
    switch (tipo) {
    case 11:
    case 31:
        return 2;
    case 32:
        return 1;
    case 51:
    case 52:
        return dueAssi ? 2 : 1;
    default:
        return 0;
    }
}

// v + passo kept within [lo, max(lo, hi)], without overflow on values read
// from a file.
std::int32_t limita(std::int32_t v, std::int64_t passo, std::int64_t lo, std::int64_t hi)
{
    return static_cast<std::int32_t>(std::clamp(static_cast<std::int64_t>(v) + passo, lo, std::max(lo, hi)));
}

} // namespace

TFinSettaggiInclinometri::TFinSettaggiInclinometri(TAttrezzo& attrezzo, int Tipo, SorgenteLetture letture,
                                                   bool dueAssi)
    : PaginaCalibrazione(attrezzo, std::move(letture), assiDiFinSettaggiInclinometri(Tipo, dueAssi), attrezzo.Corrente() != nullptr),
      tipo_(Tipo)
{
    carica();
}

bool TFinSettaggiInclinometri::MostraUsa() const { return tipo_ == 11 || tipo_ == 31; }
bool TFinSettaggiInclinometri::MostraCanale() const { return tipo_ == 31 || tipo_ == 32; }
bool TFinSettaggiInclinometri::MostraRigaAsse() const { return tipo_ == 11 || tipo_ == 31 || tipo_ == 32 || assi_ == 2; }

void TFinSettaggiInclinometri::carica()
{
    const auto cfg = attrezzo_.Corrente();
    if (!valido_ || !cfg)
        return;
    TDatiAttrezzo copia = *cfg;
    for (int a = 0; a < assi_; ++a)
        if (const auto c = campi(copia, tipo_, a)) {
            AsseGrezzo& v = valori_[a];
            v.Usa = c->Usa ? *c->Usa : true;
            v.Inv = *c->Inv;
            v.Bolla = *c->Bolla;
            v.Min = *c->Min;
            v.Max = *c->Max;
            v.Canale = c->Canale ? *c->Canale : 0;
        }
}

void TFinSettaggiInclinometri::salva()
{
    if (!valido_)
        return;
    const int tipo = tipo_;
    const int assi = assi_;
    const AsseGrezzo v[2] = {valori_[0], valori_[1]};
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
        for (int a = 0; a < assi; ++a)
            if (const auto c = campi(t, tipo, a)) {
                if (c->Usa)
                    *c->Usa = v[a].Usa;
                *c->Inv = v[a].Inv;
                *c->Bolla = v[a].Bolla;
                *c->Min = v[a].Min;
                *c->Max = v[a].Max;
                if (c->Canale)
                    *c->Canale = v[a].Canale;
            }
    });
}

void TFinSettaggiInclinometri::Passo(int asse, Valore valore, std::int32_t passo)
{
    if (!haAsse(asse))
        return;
    AsseGrezzo& v = valori_[indice(asse)];
    switch (valore) {
    case Valore::Bolla:
        v.Bolla = limita(v.Bolla, passo, v.Min, v.Max);
        break;
    case Valore::Min:
        v.Min = limita(v.Min, passo, 0, v.Bolla);
        break;
    case Valore::Max:
        v.Max = limita(v.Max, passo, std::min(v.Bolla, kMassimoLimiteGrezzo), kMassimoLimiteGrezzo);
        break;
    }
    salva();
}

void TFinSettaggiInclinometri::CambiaCanale(int asse)
{
    if (!haAsse(asse) || !MostraCanale())
        return;
    std::int32_t& c = valori_[indice(asse)].Canale;
    c = c >= kMassimoCanaleGrezzo || c < 0 ? 0 : c + 1;
    salva();
}

bool TFinSettaggiInclinometri::LetturaValida(int asse) const
{
    if (!haAsse(asse))
        return false;
    const LetturaAsse& l = lettura(asse);
    const AsseGrezzo& v = valori_[indice(asse)];
    return l.Ok && v.Min < l.Valore && l.Valore < v.Max;
}

bool TFinSettaggiInclinometri::ImpostaLivello(int asse)
{
    if (!LetturaValida(asse))
        return false;
    AsseGrezzo& v = valori_[indice(asse)];
    const auto letto = static_cast<std::int32_t>(std::lround(lettura(asse).Valore));
    const std::int64_t delta = static_cast<std::int64_t>(letto) - v.Bolla;
    v.Bolla = letto;
    v.Min = limita(v.Min, delta, 0, v.Bolla);
    v.Max = limita(v.Max, delta, std::min(v.Bolla, kMassimoLimiteGrezzo), kMassimoLimiteGrezzo);
    salva();
    return true;
}

std::string TFinSettaggiInclinometri::Etichetta(int asse) const
{
    if (!LetturaValida(asse))
        return "???";
    return std::to_string(std::lround(lettura(asse).Valore) - valori_[indice(asse)].Bolla);
}

} // namespace velkor
