#include "positioning/fin_settaggi_sensore_angolare.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/attrezzo.h"

namespace velkor {

namespace {

using I64 = std::int64_t;

std::int32_t limitaSensore(std::int32_t v, std::int32_t passo, I64 lo, I64 hi)
{
    return static_cast<std::int32_t>(std::clamp(static_cast<I64>(v) + passo, lo, std::max(lo, hi)));
}

constexpr I64 kMassimo = std::numeric_limits<std::int32_t>::max();

} // namespace

TFinSettaggiSensoreAngolare::TFinSettaggiSensoreAngolare(TAttrezzo& attrezzo, int NSensAng, SorgenteSensore lettura)
    : attrezzo_(attrezzo), n_(NSensAng == 1 ? 1 : 0), sorgente_(std::move(lettura))
{
    if (const auto cfg = attrezzo_.Corrente()) {
        const TGuidaAutomaticaDev& g = cfg->GuidaAutomaticaDev;
        const auto i = static_cast<std::size_t>(n_);
        rot_ = g.VolUsbMedio[i];
        min_ = g.VolUsbMinimo[i];
        max_ = g.VolUsbMassimo[i];
        cnl_ = g.VolUsbCanale[i];
    }
}

void TFinSettaggiSensoreAngolare::PassoRot(std::int32_t passo)
{
    rot_ = limitaSensore(rot_, passo, min_, max_);
    min_ = limitaSensore(min_, passo, 0, rot_);
    max_ = limitaSensore(max_, passo, rot_, kMassimo);
}

void TFinSettaggiSensoreAngolare::PassoMin(std::int32_t passo) { min_ = limitaSensore(min_, passo, 0, rot_); }

void TFinSettaggiSensoreAngolare::PassoMax(std::int32_t passo) { max_ = limitaSensore(max_, passo, rot_, kMassimo); }

void TFinSettaggiSensoreAngolare::PassoCanale(std::int32_t passo)
{
    cnl_ = limitaSensore(cnl_, passo, 0, kMassimoCanaleSensore);
}

bool TFinSettaggiSensoreAngolare::CatturaMin()
{
    if (lettura_ > rot_)
        return false;
    min_ = lettura_;
    return true;
}

bool TFinSettaggiSensoreAngolare::CatturaMax()
{
    if (lettura_ < rot_)
        return false;
    max_ = lettura_;
    return true;
}

void TFinSettaggiSensoreAngolare::Aggiorna()
{
    if (sorgente_)
        lettura_ = sorgente_();
}

std::string TFinSettaggiSensoreAngolare::LbAngle() const { return lettura_ == 0 ? "???" : std::to_string(lettura_); }

bool TFinSettaggiSensoreAngolare::Salva()
{
    const auto i = static_cast<std::size_t>(n_);
    const std::int32_t rot = rot_, min = min_, max = max_, cnl = cnl_;
    return attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
        TGuidaAutomaticaDev& g = t.GuidaAutomaticaDev;
        g.VolUsbMedio[i] = rot;
        g.VolUsbMinimo[i] = min;
        g.VolUsbMassimo[i] = max;
        g.VolUsbCanale[i] = cnl;
    });
}

} // namespace velkor
