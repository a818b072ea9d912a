/*
 * Holds the program-wide device set behind one published pointer, along with two helpers that use
 * no shared state. The set starts empty and a null registration is replaced by an empty one, so
 * readers test the slots but not the set. A reader that loaded an earlier set keeps it alive
 * through its own shared pointer.
 */
#include "core/servizi_dispositivi.h"

#include <algorithm>
#include <limits>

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
    // An area of 1.5, 30 quintals and 20 per hectare give "MappeDiResa_1.50_30.00_20".
    s += platform::formatFixed(areaLavorata, 2);
    s += '_';
    s += platform::formatFixed(quintali, 2);
    s += '_';
    s += platform::formatFixed(quintaliEttaro, 0);
    return s;
}

NumeroFilaPandrel NumeroFilaPandrelDa(std::int32_t i, std::int32_t ripetiSx, std::int32_t passiPerGruppo)
{
    // The 64-bit arithmetic keeps the product from overflowing. With 2 groups of 4 passes on the
    // left, pass 9 gives 0 and is the reference, pass 8 gives -1 and pass 10 gives 1.
    const std::int64_t c = static_cast<std::int64_t>(i) - static_cast<std::int64_t>(ripetiSx) * passiPerGruppo - 1;
    if (c == 0)
        return {-100000, true};
    // Beyond 32 bits (absurd repeat counts) the number stays at the edge.
    return {static_cast<std::int32_t>(std::clamp<std::int64_t>(c, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max())),
            false};
}

} // namespace velkor
