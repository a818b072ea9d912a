// Field n (from 1) of a text of fields joined by a separator ("|" in the DXF
// lists, "§" in point texts, "_" in object kinds and pile states); empty
// when the text has fewer fields.
#pragma once

#include <string_view>

namespace velkor {

inline std::string_view CampoTesto(std::string_view riga, std::string_view sep, int n)
{
    for (int i = 1; i < n; ++i) {
        const std::size_t p = riga.find(sep);
        if (p == std::string_view::npos)
            return {};
        riga.remove_prefix(p + sep.size());
    }
    return riga.substr(0, riga.find(sep));
}

} // namespace velkor
