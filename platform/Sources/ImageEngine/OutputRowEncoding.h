// The last step of a render into 8-bit display codes, given by the caller in
// place of sRGB's curve: a display's own matching, fused into the render's
// rows so that its pixels are written once (see ImageContext::renderEncoded).
#pragma once

#include "ImageEngine/Kernel.h"

namespace pelora {

class OutputRowEncoding {
 public:
  virtual ~OutputRowEncoding() = default;
  // Encodes the colours of a padded planar row in place: unpremultiplied
  // values of the working space (extended linear sRGB, NaN possible) in,
  // the destination's codes over 0…1 out (the writer premultiplies, clamps
  // and rounds them). Alpha is left alone. It may mix the channels. Called
  // concurrently for different rows.
  virtual void encode(const PlanarRow& row) const = 0;
};

}  // namespace pelora
