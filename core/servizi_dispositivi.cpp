#include "core/servizi_dispositivi.h"

#include "core/published.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

Published<ServiziDispositivi>& registro()
{
    static Published<ServiziDispositivi> r{std::make_shared<const ServiziDispositivi>()};
    return r;
}

} // namespace

std::shared_ptr<const ServiziDispositivi> serviziDispositivi() { return registro().load(); }

void RegistraServiziDispositivi(std::shared_ptr<const ServiziDispositivi> servizi)
{
    // An empty registration is the set without devices, never a null set.
    if (!servizi)
        servizi = std::make_shared<const ServiziDispositivi>();
    registro().store(std::move(servizi));
}

std::string NotaMappeDiResa(double areaLavorata, double quintali, double quintaliEttaro)
{
    std::string s = "MappeDiResa_";
    s += platform::formatFixed(areaLavorata, 2);
    s += '_';
    s += platform::formatFixed(quintali, 2);
    s += '_';
    s += platform::formatFixed(quintaliEttaro, 0);
    return s;
}

} // namespace velkor
