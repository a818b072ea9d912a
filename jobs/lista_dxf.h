// The DXF manager page's lists from the drawing folder: the importable
// files (plain form) or the drawing groups and tracing files (tracing
// form). The folder is listed once, when the page object is built.
#pragma once

#include <filesystem>
#include <memory>

#include "core/dxf_man.h"

namespace velkor {

// The page inside the drawing panel `pannello`. The drawing folder is made
// when missing; a blank or unusable folder leaves the lists empty.
// `modalita` is the edition's working mode: in modes 4 and 7 the plain list
// holds DXF and KML files and the shapefiles kept in their own sub-folder
// (N/N.DBF, N/N.SHP, N/N.SHX, listed as "N.SHP"); in the other modes DXF
// and job (VKW) files. Names are compared without regard to case and taken
// in the order the folder lists them.
std::unique_ptr<CDxfManArea> CreaDxfManArea(const TRect& pannello, const std::filesystem::path& dirDXF, int modalita,
                                            bool tracciamento);

} // namespace velkor
