// Turning an image by an EXIF orientation (1...8), as Core Image's
// `oriented(_:)`: the stored pixels become the upright picture. Quarter turns
// exchange width and height; the result's extent starts where the input's
// did. Orientation 1 and values outside 1...8 give the same image.
#pragma once

#include "ImageEngine/Image.h"

namespace pelora {

ImagePtr orientedImage(const ImagePtr& image, int exifOrientation);

}  // namespace pelora
