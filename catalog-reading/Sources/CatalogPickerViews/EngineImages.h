// Images of the engine as Qt images.
#pragma once

#include <QImage>

#include "ImageEngine/Image.h"

namespace pelora {

// The whole pixels of `image`'s extent rendered in sRGB, 8 bits a channel;
// a null image when the extent is empty or infinite or the render fails.
// Renders on a thread of its own: a pool thread that ran oneTBB work would
// stay attached to oneTBB for the life of the pool.
QImage qImageFromEngineImage(const ImagePtr& image);

}  // namespace pelora
