// Hands the guidance's heading helpers (VKTrovaDirTrattore,
// VKTrovaDirCorrente) to the per-fix machine geometry, which sits below the
// guidance and cannot call them directly.
#pragma once

#include "positioning/geometria_macchina.h"

namespace velkor {

void CollegaDirezioniGuida(ContestoGeometria& c);

} // namespace velkor
