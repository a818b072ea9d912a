// The general settings page drawn (virtual page 1): the header, the rows
// from the first visible one (caption, minus, value, plus and third
// button), the scroll bar with its thumb and its two arrows.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/settaggi.h"
#include "display/draw_surface.h"

namespace velkor {

struct TImmagini;

// A caption cut to its box width, remembered between frames (the rows only
// change on a rebuild). Empty: cut every frame.
using TaglioInCache = std::function<std::pair<std::string, std::string>(
    const std::string& testo, double larghezza, const std::function<double(std::string_view)>& misura)>;

void DisegnaSettaggiGenFV(DrawSurface& s, const CSettaggi& p, const TImmagini* img, int CombineColor,
                          const TaglioInCache& taglio = {});

} // namespace velkor
