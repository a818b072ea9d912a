// The languages of the terminal. The index is the language number stored in
// [GENERAL] Language; the code names the language in the translation file
// ("translate_HUN") and heads the codes of the area units ("ITA_SM"). The
// names are shown as they stand; the four with a leading "-" are hidden from
// the language choice.
#pragma once

#include <array>
#include <string_view>

namespace velkor {

struct RLingua {
    std::string_view Codice;
    std::string_view Nome;
};

inline constexpr std::size_t kNumeroLingue = 24;

// The table, in language-number order (CaricaListaLingue fills nothing: the
// table is fixed).
const std::array<RLingua, kNumeroLingue>& ListaLingue();

// The code of a language number; empty for a number outside the table, so
// a bad [GENERAL] Language never indexes past it.
std::string_view codiceLingua(int lingua);

} // namespace velkor
