// The new-job page (page 4) drawn from its page object: the heading, the
// name band, the rows with their buttons and values, and the scroll bar.
#pragma once

#include <string>

#include "core/new_job.h"

namespace velkor {

class DrawSurface;

// `nome`: the proposed job name, drawn in the name band.
void DisegnaNewJobFV(DrawSurface& s, const CNewJobArea& a, const std::string& nome);

} // namespace velkor
