// Reversible encodings of open-domain images, as image recipes: for storage
// in 10-bit proxies, and for denoising system-RAW images. Each operation
// appends one colour kernel (and, for the proxy coders, the sRGB curve) and
// keeps the extent; decoders are exact inverses of their encoders.
//
// Proxy encodings map each linear value v (per channel, after the matrix)
// through a log curve onto 0...1:
//
//   e(v) = (log2(v + c) − log2(c)) / (log2(64 + c) − log2(c)),  c = 2^-12
//   v(e) = c · 2^(e · (log2(64 + c) − log2(c))) − c
//
// so 0 is 0, 64 is 1, and 2^-10...64 is kept within 1 % by 10-bit codes.
// Values outside 0...64 extend the curve (v > −c) and are lost in 10-bit
// storage. The stored code is e itself: encode applies the sRGB curve's
// inverse after the kernel, because a proxy render into sRGB applies it
// back; decode applies the sRGB curve before the inverse kernel.
// - System RAW images (linear sRGB working values) first go through the
//   linear-sRGB-to-ACES-AP0 matrix (with Bradford D65 → D60), a gamut that
//   holds every visible colour, so camera colours stay positive; each row is
//   scaled to sum to 1, so greys stay grey and keep the curve's precision.
// - LibRaw images (camera-native RGB, positive) use the curve alone.
//
// The denoise encoding of system-RAW images is an opponent space:
//   L = (R + G + B)/3,  A = (R − B)/2,  B' = (2G − R − B)/4
// and its inverse R = L + A − (2/3)·B', G = L + (4/3)·B', B = L − A − (2/3)·B'.
#pragma once

#include "ImageEngine/Image.h"

namespace pelora {

struct CIRAWGamutCoder {
  static ImagePtr encode(const ImagePtr& image);
  static ImagePtr decode(const ImagePtr& image);
  static ImagePtr encodeMatrix(const ImagePtr& image);
  static ImagePtr decodeMatrix(const ImagePtr& image);
};

struct LibRAWGamutCoder {
  static ImagePtr encode(const ImagePtr& image);
  static ImagePtr decode(const ImagePtr& image);
};

}  // namespace pelora
