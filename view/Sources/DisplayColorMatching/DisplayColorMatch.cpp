#include "DisplayColorMatching/DisplayColorMatch.h"

#include <lcms2.h>
#include <oneapi/tbb/parallel_for.h>

#include <array>
#include <stdexcept>

namespace pelora {

namespace {

struct ProfileHandle {
  cmsHPROFILE profile = nullptr;
  ~ProfileHandle() {
    if (profile) cmsCloseProfile(profile);
  }
};

std::string describe(cmsHPROFILE profile) {
  char text[256] = {};
  if (cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text) == 0) return "";
  return text;
}

// Whether sRGB pixels come out of `transform` as they went in: each of the
// 256 levels of grey and of the three primaries alone, and a cube of mixes.
bool preservesSRGB(cmsHTRANSFORM transform) {
  std::vector<std::uint8_t> in;
  for (int level = 0; level < 256; ++level) {
    const auto v = static_cast<std::uint8_t>(level);
    for (const std::array<std::uint8_t, 4>& pixel : {std::array<std::uint8_t, 4>{v, v, v, 255}, {v, 0, 0, 255},
                                                      {0, v, 0, 255}, {0, 0, v, 255}}) {
      in.insert(in.end(), pixel.begin(), pixel.end());
    }
  }
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) {
        in.insert(in.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255});
      }
  std::vector<std::uint8_t> out(in.size());
  cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size() / 4));
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i % 4 != 3 && in[i] != out[i]) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const DisplayColorMatch> DisplayColorMatch::make(std::span<const std::uint8_t> icc) {
  ProfileHandle monitor{cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()))};
  if (!monitor.profile) throw std::invalid_argument("The display profile is no ICC profile");
  if (cmsGetColorSpace(monitor.profile) != cmsSigRgbData || cmsGetDeviceClass(monitor.profile) == cmsSigLinkClass) {
    throw std::invalid_argument("The display profile is no RGB display profile");
  }
  ProfileHandle srgb{cmsCreate_sRGBProfile()};
  const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA;
  cmsHTRANSFORM transform =
      cmsCreateTransform(srgb.profile, TYPE_RGBA_8, monitor.profile, TYPE_RGBA_8, INTENT_PERCEPTUAL, flags);
  if (!transform) throw std::invalid_argument("No transform to the display profile can be made");
  if (preservesSRGB(transform)) {
    cmsDeleteTransform(transform);
    return nullptr;
  }
  cmsHTRANSFORM premultiplied = cmsCreateTransform(srgb.profile, TYPE_RGBA_8_PREMUL, monitor.profile,
                                                   TYPE_RGBA_8_PREMUL, INTENT_PERCEPTUAL, flags);
  std::shared_ptr<DisplayColorMatch> match(new DisplayColorMatch());
  match->transform_ = transform;
  match->premultiplied_ = premultiplied;
  match->name_ = describe(monitor.profile);
  match->icc_.assign(icc.begin(), icc.end());
  return match;
}

DisplayColorMatch::~DisplayColorMatch() {
  if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
  if (premultiplied_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(premultiplied_));
}

void DisplayColorMatch::apply(const MutableBitmapView& pixels) const {
  // Extended-range frames are no 8-bit display pixels; they pass as they are.
  if (pixels.format != PixelFormat::rgba8 || !pixels.data) return;
  apply(reinterpret_cast<std::uint8_t*>(pixels.data), pixels.width, pixels.height, pixels.rowBytes);
}

void DisplayColorMatch::apply(std::uint8_t* pixels, int width, int height, std::size_t rowBytes) const {
  if (width <= 0 || height <= 0) return;
  oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, height, 16), [&](const auto& rows) {
    for (int y = rows.begin(); y != rows.end(); ++y) {
      std::uint8_t* row = pixels + static_cast<std::size_t>(y) * rowBytes;
      // Opaque rows, the usual ones, take the plain transform; a row with
      // any other alpha is matched on its unpremultiplied colour.
      bool opaque = true;
      for (int x = 0; x < width && opaque; ++x) opaque = row[4 * x + 3] == 255;
      cmsHTRANSFORM transform = static_cast<cmsHTRANSFORM>(opaque || !premultiplied_ ? transform_ : premultiplied_);
      cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(width));
    }
  });
}

}  // namespace pelora
