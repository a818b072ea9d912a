/*
 * Holds the fixed language table and turns a language number into its code with a bounds check.
 */
#include "core/lingue.h"

namespace velkor {

const std::array<RLingua, kNumeroLingue>& ListaLingue()
{
    // Inserting a row in the middle renumbers those after it: HUN is 12, and a stored 12 would
    // then name another language.
    static constexpr std::array<RLingua, kNumeroLingue> table{{
        {"ITA", "Italian"},      {"ENG", "English"},  {"GER", "German"},       {"FRE", "French"},
        {"SPA", "Spanish"},      {"POR", "Portuguese"}, {"CZE", "Czech"},      {"SLO", "Slovak"},
        {"BUL", "Bulgarian"},    {"JAP", "Japanese"}, {"RUS", "Russian"},      {"POL", "Polish"},
        {"HUN", "-Hungarian"},   {"TUR", "Turkish"},  {"ROM", "-Romanian"},    {"UKR", "Ukrainian"},
        {"FIN", "Finnish"},      {"EST", "Estonian"}, {"SER", "Serbian"},      {"CHN", "Chinese"},
        {"GRE", "Greek"},        {"CRO", "Croatian"}, {"UYG", "-Uygur"},       {"NLD", "-Netherlands"},
    }};
    return table;
}

std::string_view codiceLingua(int lingua)
{
    // Valid numbers run from 0 to 23: 23 gives "NLD", while -1 and 24 give an empty view.
    if (lingua < 0 || static_cast<std::size_t>(lingua) >= kNumeroLingue)
        return {};
    return ListaLingue()[static_cast<std::size_t>(lingua)].Codice;
}

} // namespace velkor
