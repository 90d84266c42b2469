// The one thing the harnesses here need to know of the window system under them: when the image
// area is painted. Everything else they do through the class layer and the program's own code,
// so the timing lives here, never in the program. Each backend build links its own probe.
#pragma once

#include <functional>

#include "image.h"

namespace probe {

// From now on, onPaint runs at the start of every paint of this image's native widget or window,
// inside the backend's own message dispatch. The image's form must have been shown.
void WatchPaints(const TImage& image, std::function<void()> onPaint);

// The backend's name, for the reports.
const char* Backend();

}  // namespace probe
