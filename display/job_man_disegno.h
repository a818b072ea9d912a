// The job manager page (page 5) drawn from its page object: title, row
// counter, the list with its scroll bar and buttons, and the thirteen
// summary lines of the selected job.
#pragma once

#include "core/job_man.h"

namespace velkor {

class DrawSurface;

void DisegnaJobManFV(DrawSurface& s, const CJobManArea& a);

} // namespace velkor
