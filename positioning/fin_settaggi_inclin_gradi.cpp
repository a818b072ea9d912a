#include "positioning/fin_settaggi_inclin_gradi.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/attrezzo.h"

namespace velkor {

namespace {

struct CampiGradi {
    bool* Usa = nullptr;
    bool* Inv = nullptr;
    double* Bolla = nullptr;
    std::string* Sx = nullptr;
    std::string* Dx = nullptr;
};

std::optional<CampiGradi> campi(TDatiAttrezzo& t, int tipo, int subTipo, int asse)
{
    const bool x = asse == 0;
    switch (tipo) {
    case 11: {
        TInclinometroDev& d = t.InclinometroDev;
        if (subTipo == 1)
            return x ? CampiGradi{&d.UsaBollaDX, &d.InvBollaDX, &d.BollaDblDX, &d.LtrSxBollaDX, &d.LtrDxBollaDX}
                     : CampiGradi{&d.UsaBollaDY, &d.InvBollaDY, &d.BollaDblDY, &d.LtrSxBollaDY, &d.LtrDxBollaDY};
        return x ? CampiGradi{&d.UsaBollaDX, &d.InvBollaDX, &d.BollaDblDX, &d.ChrBollaDX, &d.AsxBollaDX}
                 : CampiGradi{&d.UsaBollaDY, &d.InvBollaDY, &d.BollaDblDY, &d.ChrBollaDY, &d.AsxBollaDY};
    }
    case 12: {
        TInclinometroDev& d = t.InclinometroDev;
        return x ? CampiGradi{&d.UsaBolla2DX, &d.InvBolla2DX, &d.BollaDbl2DX, &d.ChrBolla2DX, &d.AsxBolla2DX}
                 : CampiGradi{&d.UsaBolla2DY, &d.InvBolla2DY, &d.BollaDbl2DY, &d.ChrBolla2DY, &d.AsxBolla2DY};
    }
    case 22: {
        TGuidaAutomaticaDev& d = t.GuidaAutomaticaDev;
        return x ? CampiGradi{&d.UsaBollaDX, &d.InvBollaDX, &d.BollaDblDX, &d.ChrBollaDX, &d.AsxBollaDX}
                 : CampiGradi{&d.UsaBollaDY, &d.InvBollaDY, &d.BollaDblDY, &d.ChrBollaDY, &d.AsxBollaDY};
    }
    case 31: {
        TPiantaPaliDev& d = t.PiantaPaliDev;
        return x ? CampiGradi{&d.UsaInclinDXIncl, &d.InvBollaDX, &d.BollaDblDX, &d.ChrBollaDX, &d.AsxBollaDX}
                 : CampiGradi{&d.UsaInclinDYIncl, &d.InvBollaDY, &d.BollaDblDY, &d.ChrBollaDY, &d.AsxBollaDY};
    }
    case 32: {
        if (!x)
            return std::nullopt;
        TPiantaPaliDev& d = t.PiantaPaliDev;
        return CampiGradi{nullptr, &d.InvBollaTracDX, &d.BollaDblTracDX, &d.ChrBollaTracDX, &d.AsxBollaTracDX};
    }
    case 41: {
        TPiantaPaliDeviceDev& d = t.PiantaPaliDeviceDev;
        return x ? CampiGradi{&d.UsaBollaDX, &d.InvBollaDX, &d.BollaDblDX, &d.ChrBollaDX, &d.AsxBollaDX}
                 : CampiGradi{&d.UsaBollaDY, &d.InvBollaDY, &d.BollaDblDY, &d.ChrBollaDY, &d.AsxBollaDY};
    }
    case 51:
    case 52: {
        TIndustria40Dev& d = t.Industria40Dev[tipo == 51 ? 0 : 1];
        return x ? CampiGradi{nullptr, &d.InvBollaDX, &d.BollaDblDX, nullptr, nullptr}
                 : CampiGradi{nullptr, &d.InvBollaDY, &d.BollaDblDY, nullptr, nullptr};
    }
    default:
        return std::nullopt;
    }
}

int assiDi(int tipo, bool dueAssi)
{
    switch (tipo) {
    case 11:
    case 12:
    case 22:
    case 31:
    case 41:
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

// A stored value not in a non-empty list shows as the list's first entry.
void nellaLista(std::string& v, const std::vector<std::string>& lista)
{
    if (!lista.empty() && std::find(lista.begin(), lista.end(), v) == lista.end())
        v = lista.front();
}

} // namespace

TFinSettaggiInclinGradi::TFinSettaggiInclinGradi(TAttrezzo& attrezzo, int Tipo, int SubTipo,
                                                 std::vector<std::string> ListaSx, std::vector<std::string> ListaDx,
                                                 SorgenteLetture letture, bool dueAssi)
    : PaginaCalibrazione(attrezzo, std::move(letture), assiDi(Tipo, dueAssi), attrezzo.Corrente() != nullptr),
      tipo_(Tipo), subTipo_(SubTipo), listaSx_(std::move(ListaSx)), listaDx_(std::move(ListaDx))
{
    carica();
}

bool TFinSettaggiInclinGradi::MostraUsa() const
{
    return tipo_ == 11 || tipo_ == 12 || tipo_ == 22 || tipo_ == 31 || tipo_ == 41;
}
bool TFinSettaggiInclinGradi::MostraRigaAsse() const { return !(tipo_ == 51 || tipo_ == 52) || assi_ == 2; }
bool TFinSettaggiInclinGradi::MostraScelte() const { return !(tipo_ == 51 || tipo_ == 52); }
bool TFinSettaggiInclinGradi::MostraNA() const { return (tipo_ == 11 && subTipo_ == 0) || tipo_ == 12; }

void TFinSettaggiInclinGradi::carica()
{
    const auto cfg = attrezzo_.Corrente();
    if (!valido_ || !cfg)
        return;
    TDatiAttrezzo copia = *cfg;
    for (int a = 0; a < assi_; ++a)
        if (const auto c = campi(copia, tipo_, subTipo_, a)) {
            AsseGradi& v = valori_[a];
            v.Usa = c->Usa ? *c->Usa : true;
            v.Inv = *c->Inv;
            v.Bolla = *c->Bolla;
            if (c->Sx) {
                v.Sx = *c->Sx;
                nellaLista(v.Sx, listaSx_);
            }
            if (c->Dx) {
                v.Dx = *c->Dx;
                nellaLista(v.Dx, listaDx_);
            }
        }
}

void TFinSettaggiInclinGradi::salva()
{
    if (!valido_)
        return;
    const int tipo = tipo_;
    const int sub = subTipo_;
    const int assi = assi_;
    const AsseGradi v[2] = {valori_[0], valori_[1]};
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
        for (int a = 0; a < assi; ++a)
            if (const auto c = campi(t, tipo, sub, a)) {
                if (c->Usa)
                    *c->Usa = v[a].Usa;
                *c->Inv = v[a].Inv;
                *c->Bolla = v[a].Bolla;
                if (c->Sx)
                    *c->Sx = v[a].Sx;
                if (c->Dx)
                    *c->Dx = v[a].Dx;
            }
    });
}

void TFinSettaggiInclinGradi::Passo(int asse, double passo)
{
    if (!haAsse(asse))
        return;
    double& b = valori_[indice(asse)].Bolla;
    b = std::clamp(b + passo, -kLimiteBollaGradi, kLimiteBollaGradi);
    salva();
}

void TFinSettaggiInclinGradi::Scelta(int asse, bool destra, bool su)
{
    const std::vector<std::string>& lista = destra ? listaDx_ : listaSx_;
    if (!haAsse(asse) || !MostraScelte() || lista.empty())
        return;
    std::string& v = destra ? valori_[indice(asse)].Dx : valori_[indice(asse)].Sx;
    const auto it = std::find(lista.begin(), lista.end(), v);
    const std::size_t n = lista.size();
    std::size_t i = it == lista.end() ? 0 : static_cast<std::size_t>(it - lista.begin());
    i = su ? (i + 1) % n : (i + n - 1) % n;
    v = lista[i];
    salva();
}

bool TFinSettaggiInclinGradi::LetturaValida(int asse) const
{
    return haAsse(asse) && lettura(asse).Ok;
}

bool TFinSettaggiInclinGradi::ImpostaLivello(int asse)
{
    if (!LetturaValida(asse))
        return false;
    valori_[indice(asse)].Bolla = lettura(asse).Valore;
    salva();
    return true;
}

std::string TFinSettaggiInclinGradi::Formato(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string TFinSettaggiInclinGradi::Etichetta(int asse) const
{
    if (!LetturaValida(asse))
        return "???";
    return Formato(lettura(asse).Valore - valori_[indice(asse)].Bolla);
}

} // namespace velkor
