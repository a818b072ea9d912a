// The capture devices through Qt Multimedia: the video inputs by their
// descriptions ("USB Camera", "Integrated Webcam"), their resolutions, and
// frames converted to 32-bit pixels. The Qt objects live on a thread of
// their own with its event loop, so the view's timer may call from any
// thread; a camera's stop returns once its last frame was handed over.
#pragma once

#include <memory>

#include "devices/webcam.h"

namespace velkor {

// Needs the program's QApplication.
std::shared_ptr<SorgenteCamere> SorgenteCamereQt();

} // namespace velkor
