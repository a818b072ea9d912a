#include "positioning/fin_inclinometro.h"

#include <utility>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "positioning/inclinometro_gen.h"
#include "positioning/letture_calibrazione.h"

namespace velkor {

namespace {

std::vector<std::string> indirizziVG50() { return {"0", "1", "2", "3", "4", "5"}; }
std::vector<std::string> assiVG50() { return {"", "X", "Y"}; }
std::vector<std::string> lettere()
{
    std::vector<std::string> l{""};
    for (char c = 'A'; c <= 'Z'; ++c)
        l.emplace_back(1, c);
    return l;
}

} // namespace

TFinInclinometro::TFinInclinometro(TAttrezzo& attrezzo, TInclinometroGen& gen, SorgentePorte porte,
                                   std::function<void(ColoreRiavvio)> colore)
    : attrezzo_(attrezzo), gen_(gen), sorgente_(std::move(porte)), colore_(std::move(colore))
{
}

std::string TFinInclinometro::porta() const
{
    const auto cfg = attrezzo_.Corrente();
    return cfg ? cfg->InclinometroDev.Porta : std::string();
}

void TFinInclinometro::impostaPorta(const std::string& nome)
{
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { t.InclinometroDev.Porta = nome; });
}

void TFinInclinometro::riavviaCon(const std::function<void()>& cambio)
{
    if (colore_)
        colore_(ColoreRiavvio::Oliva);
    gen_.DisattThread();
    if (cambio)
        cambio();
    if (colore_)
        colore_(ColoreRiavvio::Verde);
    gen_.AttivaThread();
    if (colore_)
        colore_(ColoreRiavvio::Normale);
}

void TFinInclinometro::Riavvia() { riavviaCon({}); }

void TFinInclinometro::cambiaPorta(int indice)
{
    riavviaCon([&] { impostaPorta(NomePortaDaVoce(porte_[static_cast<std::size_t>(indice)])); });
    indice_ = indice;
}

void TFinInclinometro::Mostra()
{
    const auto cfg = attrezzo_.Corrente();
    std::vector<std::string> gps;
    if (cfg)
        gps = {cfg->GPSPort_1, cfg->GPSPort_2, cfg->GPSPort_3};
    porte_.clear();
    indice_ = CreaListaSeriali(porte_, porta(), false, true, false, gps, sorgente_);
    if (indice_ < 0 && !porte_.empty()) {
        // The stored port is gone: the first one instead, or the second
        // when the first is the on-board COM1.
        cambiaPorta(porte_.size() >= 2 && Upper(NomePortaDaVoce(porte_[0])) == "COM1" ? 1 : 0);
    }
}

void TFinInclinometro::ScegliPorta(int indice)
{
    if (indice >= 0 && static_cast<std::size_t>(indice) < porte_.size())
        cambiaPorta(indice);
}

std::vector<std::string> TFinInclinometro::ListaBaud() const
{
    std::vector<std::string> l;
    OttieniListaBaudRate(l);
    return l;
}

std::string TFinInclinometro::BaudAttuale() const
{
    const auto cfg = attrezzo_.Corrente();
    if (!cfg)
        return {};
    return std::to_string(cfg->InclinometroDev.BaudRate[static_cast<std::size_t>(gen_.NumeroBaudRate())]);
}

void TFinInclinometro::ImpostaBaud(std::string_view scelta)
{
    const std::int32_t baud = LVal(scelta);
    if (baud <= 0)
        return;
    const auto i = static_cast<std::size_t>(gen_.NumeroBaudRate());
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { t.InclinometroDev.BaudRate[i] = baud; });
    Riavvia();
}

std::string TFinInclinometro::Titolo() const { return TestoInclinometri("StrInclinometer"); }

bool TFinInclinometro::SecondarioVisibile() const { return gen_.DoppioInclinometro(); }

std::string TFinInclinometro::CaptionPrincipale() const
{
    return TestoInclinometri("StrCenterBubble") + (SecondarioVisibile() ? " (GPS1)" : "");
}

std::string TFinInclinometro::CaptionSecondario() const { return TestoInclinometri("StrCenterBubble") + " (GPS2)"; }

PaginaLivello TFinInclinometro::LivelloPrincipale() const
{
    using T = PaginaLivello::Tipo;
    const ModelliInclinometro m = gen_.Modelli();
    if (m.VG50)
        return {T::Gradi, 11, 0, indirizziVG50(), assiVG50()};
    if (m.RS485)
        return {T::Gradi, 11, 1, lettere(), lettere()};
    if (m.B2020)
        return {T::Gradi, 11, 1, {}, {}};
    if (m.Analogico())
        return {T::Grezzi, 11, 0, {}, {}};
    return {};
}

PaginaLivello TFinInclinometro::LivelloSecondario() const
{
    return {PaginaLivello::Tipo::Gradi, 12, 0, indirizziVG50(), assiVG50()};
}

} // namespace velkor
