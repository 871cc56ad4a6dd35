// The matching of display pixels to a monitor: frames and pictures are
// rendered in sRGB, as they always were, and then converted to the
// monitor's profile with one lcms2 transform made once per profile (as a
// window server matches a layer's colour space to its screen). A monitor
// whose profile is sRGB gets no matching at all, so its pixels stay
// exactly those rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ImageEngine/Bitmap.h"

namespace pelora {

class DisplayColorMatch {
 public:
  // The matching from sRGB to the profile of `icc`, perceptual with black
  // point compensation; nothing when the profile shows sRGB pixels as they
  // are (every grey level and primary ramp maps to itself). Throws
  // std::invalid_argument for data that is no RGB display profile lcms2
  // can use.
  static std::shared_ptr<const DisplayColorMatch> make(std::span<const std::uint8_t> icc);

  ~DisplayColorMatch();
  DisplayColorMatch(const DisplayColorMatch&) = delete;
  DisplayColorMatch& operator=(const DisplayColorMatch&) = delete;

  // The profile's description.
  const std::string& name() const { return name_; }
  const std::vector<std::uint8_t>& iccData() const { return icc_; }

  // Converts premultiplied RGBA8 pixels (rgba8 bitmaps, Qt's
  // RGBA8888_Premultiplied) in place; alpha is kept. Rows in parallel.
  void apply(const MutableBitmapView& pixels) const;
  void apply(std::uint8_t* pixels, int width, int height, std::size_t rowBytes) const;

 private:
  DisplayColorMatch() = default;
  void* transform_ = nullptr;         // cmsHTRANSFORM, opaque pixels
  void* premultiplied_ = nullptr;     // cmsHTRANSFORM, premultiplied alpha
  std::string name_;
  std::vector<std::uint8_t> icc_;
};

}  // namespace pelora
