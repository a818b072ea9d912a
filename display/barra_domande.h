// Drawing of the pop-up question bar over any page, and the fitting of a
// button's text into its box.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/bottoni.h"
#include "display/draw_surface.h"

namespace velkor {

// Draws `Testo` centred in the box (x, y, W, H), as large as fits: Tahoma
// bold from 50 pixels down in steps of 5 to 10 (a text that does not fit at
// 10 is not drawn), filled with C1 and outlined with C2, both opaque; on the
// bitmap-canvas path (ScritteAnsi false) Tahoma bold from size 50 down to 10
// in C1 on a C3 background. A text whose first "_" field is "IMG" is a
// picture code: "IMG_FOLDER" draws an open folder in the line colour in
// force; other codes draw nothing.
void TestoBt(DrawSurface& s, std::uint32_t C1, std::uint32_t C2, std::uint32_t C3, int x, int y, int W, int H,
             std::string_view Testo, int Tipo);

// The bar: the title in a silver rounded box above the answers, then every
// answer that is not hidden as a rounded box in its colour with its caption;
// disabled answers grey on silver. Nothing while the bar is not visible.
void VKMostraButton(DrawSurface& s, const TBarraDomanda& bar);

} // namespace velkor
