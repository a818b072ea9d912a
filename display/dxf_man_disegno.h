// The DXF manager page (page 6) drawn from its page object: title, row
// counter, list 1 (files or drawing groups) and, for tracing, list 2 (the
// tracing files coloured by type for the selected group), each with its
// scroll bar and buttons.
#pragma once

#include <cstdint>
#include <string>

#include "core/dxf_man.h"

namespace velkor {

class DrawSurface;
struct ColoriVista;

// The colour of a list-2 row: the tracing files of group `gruppo`, type
// "A" or "C" ColMarroneGiallo and type "B" ColNeroBianco; every other row
// ColArgentoGrigio.
std::uint32_t ColoreRigaDxf2(const std::string& nome, const std::string& gruppo, const ColoriVista& c);

void DisegnaDxfManFV(DrawSurface& s, const CDxfManArea& a);

} // namespace velkor
