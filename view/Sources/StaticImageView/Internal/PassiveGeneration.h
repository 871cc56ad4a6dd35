// The generation task of a static image view: the picture for a pixel size,
// made off the main thread, handed back on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Concurrency/Task.h"
#include "StaticImageView/Internal/AnyPassiveDisplayImage.h"

namespace pelora {

// Starts a task that generates `image` at `pixelSize` and runs `deliver` with
// the result (a picture or none) on the main queue, unless the task was
// cancelled by then. A cancellation ends it silently; any other error
// becomes the runtime issue "Passive display image generation failed: <the
// error's text>", reported on the main queue, and nothing is delivered.
Task<void> startPassiveGeneration(std::shared_ptr<const AnyPassiveDisplayImage> image, Size pixelSize,
                                  std::function<void(std::optional<Bitmap>)> deliver);

}  // namespace pelora
