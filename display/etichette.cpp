/*
 * Draws a text once on a transparent scratch picture, crops it to the inked pixels and keeps the
 * result in a hash map, keyed by font, height, style, outline, alignment, colour, opacity and
 * text. A hit returns before any drawing. A miss attaches vg to the scratch picture, which ends
 * with the call, so the caller must attach its own picture again.
 */
#include "display/etichette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velkor {

const CacheEtichette::Etichetta* CacheEtichette::Prendi(Canvas& vg, std::uint32_t colore, int alfa,
                                                         std::string_view testo, AlignH orizz, AlignV vert,
                                                         double spessore)
{
    const CanvasState& st = vg.state();
    if (testo.empty() || st.fontName.empty() || !(st.fontHeight > 0.0))
        return nullptr;
    std::string& k = chiave_;
    k.assign(st.fontName);
    k.push_back('\0');
    // Both doubles enter the key as raw bytes, so heights that differ only slightly get separate
    // pictures.
    char numeri[sizeof(double)];
    std::memcpy(numeri, &st.fontHeight, sizeof numeri);
    k.append(numeri, sizeof numeri);
    k.push_back(static_cast<char>((st.fontBold ? 1 : 0) | (st.fontItalic ? 2 : 0)));
    std::memcpy(numeri, &spessore, sizeof numeri);
    k.append(numeri, sizeof numeri);
    k.push_back(static_cast<char>('0' + static_cast<int>(orizz)));
    k.push_back(static_cast<char>('0' + static_cast<int>(vert)));
    k.append(std::to_string(colore));
    k.push_back('/');
    k.append(std::to_string(alfa));
    k.push_back('\0');
    k.append(testo);
    if (const auto it = etichette_.find(k); it != etichette_.end())
        return &it->second;

    // A picture wide enough for the text and its outline whichever way it
    // is aligned, the anchor on a whole pixel in the middle.
    const double w = vg.textWidth(testo);
    if (!(spessore >= 0.0 && spessore <= 20.0))
        return nullptr;
    const double h = st.fontHeight + spessore;
    if (!std::isfinite(w) || w > 4000.0)
        return nullptr;
    // With w 30, height 19 and outline 1, h is 20 and the picture is 104 by 64.
    const int larg = static_cast<int>(std::ceil(2.0 * (w + h))) + 4;
    const int alt = static_cast<int>(std::ceil(3.0 * h)) + 4;
    Image32 tela(larg, alt, 0);
    if (tela.isNull())
        return nullptr;
    const int ax = larg / 2;
    const int ay = alt / 2;
    vg.attach(tela);
    vg.fillColor(colore, alfa);
    vg.lineColor(colore, alfa);
    vg.lineWidth(spessore);
    vg.textAlignment(orizz, vert);
    vg.text(ax, ay, testo);

    // Cut to the ink.
    int x0 = larg, y0 = alt, x1 = -1, y1 = -1;
    for (int y = 0; y < alt; ++y)
        for (int x = 0; x < larg; ++x)
            if ((tela.pixel(x, y) >> 24) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // Emptying comes before the insertion, so the pointer returned below stays valid while earlier
    // ones die.
    if (etichette_.size() >= kMassimo)
        etichette_.clear();
    Etichetta e;
    // Without ink x1 stays -1, and an empty picture is cached so the text is not drawn again.
    if (x1 >= x0) {
        e.img = tela.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        e.ax = ax - x0;
        e.ay = ay - y0;
    }
    return &etichette_.emplace(k, std::move(e)).first->second;
}

} // namespace velkor
