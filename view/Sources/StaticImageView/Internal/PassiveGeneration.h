// The generation task of a static image view: the picture for a pixel size,
// made off the main thread, handed back on the main queue.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Clocks/Clock.h"
#include "Concurrency/Task.h"
#include "StaticImageView/Internal/AnyPassiveDisplayImage.h"

namespace pelora {

// How long a generation that the system refused waits before it is asked
// again.
inline constexpr Clock::Duration passiveGenerationRetryPause = std::chrono::seconds(2);

// Starts a task that generates `image` at `pixelSize` and runs `deliver` with
// the result (a picture or none) on the main queue, unless the task was
// cancelled by then. A cancellation ends it silently. The system's refusal
// of a thread or a process (SystemRefusalError) says nothing of the picture,
// which may well be made a moment later: it is logged, nothing is delivered,
// and `retry` runs on the main queue `passiveGenerationRetryPause` later
// unless the task was cancelled by then, so that the view asks again rather
// than stay empty. A source that cannot be read as an image
// (DisplayImageSourceUnreadableError) is the photo's failure, which its owner
// shows: it is logged and nothing is delivered. Any other error becomes the
// runtime issue "Passive display image generation failed: <the error's
// text>", reported on the main queue, and nothing is delivered.
Task<void> startPassiveGeneration(std::shared_ptr<const AnyPassiveDisplayImage> image, Size pixelSize,
                                  std::function<void(std::optional<Bitmap>)> deliver, std::function<void()> retry);

}  // namespace pelora
