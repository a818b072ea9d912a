// The cells of the Industry 4.0 bars from the boards' sensors and the
// running profiles: one row per board slot, one column per shown value; the
// profiles' cells on row 1 after the sensor columns.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "core/barre_industria40.h"
#include "devices/industria40.h"
#include "devices/profili_industria40.h"

namespace velkor {

// What the running profiles show (empty: the profile does not run).
struct ProfiliBarraIndustria {
    std::optional<VelocitaRaccogliFrutta> Velocita; // fruit picker
    std::optional<CarrelloRaccogliFrutta> Carrello;
    std::optional<BallaRotopressa> Balla; // baler
    std::optional<ContSecRotopressa> ContSec;
    std::optional<PiantaPiantatrice> Pianta; // planter
    std::optional<std::array<PallinoVendemmiatrice, 2>> Pallini; // grape harvester
};

// `numeroPorta`: a board identity's slot (1-4, 0 none); `vista`: a sensor's
// two texts. Rows of each side from DoppiaPorta1 / DoppiaPorta2.
DatiBarraIndustria CelleBarraIndustria(const ListeSensori& l, int doppiaPorta1, int doppiaPorta2,
                                       const std::function<int(std::string_view)>& numeroPorta,
                                       const std::function<TestiCella(const SensoreIndustria40&)>& vista,
                                       const ProfiliBarraIndustria& p);

} // namespace velkor
