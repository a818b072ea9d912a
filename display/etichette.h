// Small pictures of the texts the map writes over and over (the row
// numbers): each text is drawn once per font, height, colour and opacity on
// a transparent picture cut to its ink, and every frame lays the picture
// where the text goes. A label so laid gives the pixels of the text drawn
// straight at the same whole-pixel anchor.
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "display/canvas.h"
#include "display/image32.h"

namespace velkor {

class CacheEtichette {
public:
    // A text's picture, with the pixel of the picture on which its anchor
    // falls.
    struct Etichetta {
        Image32 img;
        int ax = 0;
        int ay = 0;
    };

    // Pictures kept at most; a page of ever new texts makes the cache start
    // over.
    static constexpr std::size_t kMassimo = 2048;

    // The picture of `testo` in the font chosen last on `vg` (its name,
    // height and weight are part of the key), filled and outlined in
    // `colore` at opacity `alfa`, the outline `spessore` pixels wide,
    // aligned as asked. Draws with `vg` on a picture
    // of its own: the caller attaches `vg` again afterwards. Null when
    // nothing can be drawn (no font, empty text). A picture taken earlier
    // may be gone after the next call (the cache may start over).
    const Etichetta* Prendi(Canvas& vg, std::uint32_t colore, int alfa, std::string_view testo,
                            AlignH orizz = AlignH::Center, AlignV vert = AlignV::Center, double spessore = 1.0);

    std::size_t Dimensione() const { return etichette_.size(); }

private:
    std::unordered_map<std::string, Etichetta> etichette_;
    std::string chiave_;
};

} // namespace velkor
