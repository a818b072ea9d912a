/*
 * Tracks which pages of a window may show and which one is active. Both arrows go through passo,
 * which searches round the ring for the next visible page, while Attiva ignores a hidden or
 * unknown one. Hiding the active page does not move the active index.
 */
#include "tools/pagine_dispositivo.h"

#include <algorithm>
#include <cstddef>

namespace velkor {

GiroPagine::GiroPagine(int pagine) : visibili_(static_cast<std::size_t>(std::max(1, pagine)), true) {}

void GiroPagine::Visibile(int pagina, bool v)
{
    if (pagina >= 0 && pagina < static_cast<int>(visibili_.size()))
        visibili_[static_cast<std::size_t>(pagina)] = v;
}

bool GiroPagine::Visibile(int pagina) const
{
    return pagina >= 0 && pagina < static_cast<int>(visibili_.size()) && visibili_[static_cast<std::size_t>(pagina)];
}

void GiroPagine::Attiva(int pagina)
{
    if (Visibile(pagina))
        attiva_ = pagina;
}

void GiroPagine::passo(int verso)
{
    const int n = static_cast<int>(visibili_.size());
    for (int i = 1; i <= n; ++i) {
        // Adding n keeps the index from going negative: with 3 pages, one step back from 0 gives
        // (-1 + 3) % 3 = 2.
        const int p = ((attiva_ + verso * i) % n + n) % n;
        if (Visibile(p)) {
            attiva_ = p;
            return;
        }
    }
}

void GiroPagine::Avanti() { passo(1); }
void GiroPagine::Indietro() { passo(-1); }

std::string GiroPagine::Contatore() const
{
    int k = 0;
    int n = 0;
    for (int p = 0; p < static_cast<int>(visibili_.size()); ++p) {
        if (!Visibile(p))
            continue;
        ++n;
        if (p <= attiva_)
            k = n;
    }
    return std::to_string(k) + " / " + std::to_string(n);
}

} // namespace velkor
