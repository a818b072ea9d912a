#include "positioning/fin_sistema_di_riferimento.h"

#include "core/impostazioni.h"
#include "core/suoni.h"
#include "core/traduzioni.h"

namespace velkor {
namespace {

constexpr int kSuonoClick = 101;

// What the lists can show of stored settings.
ReferenceSettings mostrabili(ReferenceSettings s)
{
    if (s.GPSSistema != SistemaUTM && s.GPSSistema != SistemaStereo70 && s.GPSSistema != SistemaPulkovo)
        s.GPSSistema = SistemaUTM;
    if (s.GPSFuso < 0 || s.GPSFuso > FusoMassimo)
        s.GPSFuso = 0;
    if (s.GPSZona != 0)
        s.GPSZona = 0;
    return s;
}

} // namespace

TFinSistemaDiRiferimento::TFinSistemaDiRiferimento(Impostazioni& impostazioni, TClassDatum* datum)
    : impostazioni_(impostazioni), datum_(datum)
{
    riferimento_ = mostrabili(ReferenceSettings{impostazioni.GPSSistema.load(), impostazioni.GPSFuso.load(),
                                                impostazioni.GPSZona.load()});
}

std::string TFinSistemaDiRiferimento::Titolo() { return Trad_Fai("StrSetReferenceSystem"); }

const std::vector<std::string>& TFinSistemaDiRiferimento::VociSistema()
{
    static const std::vector<std::string> voci = {"UTM", "Stereo 70", "Pulkovo"};
    return voci;
}

std::vector<std::string> TFinSistemaDiRiferimento::VociZona() const
{
    if (riferimento_.GPSSistema != SistemaUTM)
        return {"Romania"};
    std::vector<std::string> voci;
    voci.reserve(FusoMassimo + 1);
    voci.emplace_back("AUTO");
    for (int fuso = FusoMinimo; fuso <= FusoMassimo; ++fuso)
        voci.push_back(std::to_string(fuso));
    return voci;
}

bool TFinSistemaDiRiferimento::fusoVisibile() const { return riferimento_.GPSSistema == SistemaUTM; }

int TFinSistemaDiRiferimento::IndiceSistema() const { return riferimento_.GPSSistema; }

int TFinSistemaDiRiferimento::IndiceZona() const
{
    return riferimento_.GPSSistema == SistemaUTM ? riferimento_.GPSFuso : riferimento_.GPSZona;
}

std::string TFinSistemaDiRiferimento::TestoZona() const
{
    const std::vector<std::string> voci = VociZona();
    const int i = IndiceZona();
    if (i < 0 || static_cast<std::size_t>(i) >= voci.size())
        return {};
    return voci[static_cast<std::size_t>(i)];
}

bool TFinSistemaDiRiferimento::ScegliSistema(int indice)
{
    if (indice < 0 || static_cast<std::size_t>(indice) >= VociSistema().size())
        return false;
    ReferenceSettings nuove = riferimento_;
    nuove.GPSSistema = indice;
    if (indice == SistemaUTM)
        nuove.GPSFuso = 0;
    else
        nuove.GPSZona = 0;
    return applica(nuove);
}

bool TFinSistemaDiRiferimento::ScegliZona(int indice)
{
    if (indice < 0 || static_cast<std::size_t>(indice) >= VociZona().size())
        return false;
    ReferenceSettings nuove = riferimento_;
    if (nuove.GPSSistema == SistemaUTM)
        nuove.GPSFuso = indice;
    else
        nuove.GPSZona = indice;
    return applica(nuove);
}

bool TFinSistemaDiRiferimento::applica(const ReferenceSettings& nuove)
{
    if (TClassDatum::validateReference(nuove) != DatumStatus::Ok)
        return false;
    riferimento_ = nuove;
    // Zones first, the system last: see the header.
    impostazioni_.GPSFuso.store(nuove.GPSFuso);
    impostazioni_.GPSZona.store(nuove.GPSZona);
    impostazioni_.GPSSistema.store(nuove.GPSSistema);
    if (datum_)
        datum_->setReference(nuove);
    return true;
}

void TFinSistemaDiRiferimento::Chiudi() { VKSuona(kSuonoClick); }

} // namespace velkor
