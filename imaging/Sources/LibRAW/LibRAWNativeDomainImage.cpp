/*
 * Turns a RAW file into a picture cropped to the sensor's visible frame and turned upright. A
 * texture is made once, by one of three roads: a GPU demosaic of the mosaic, a conversion of
 * colour data already held per pixel, or LibRaw's own processing, which also serves every
 * half-size request. Cropping, turning and any last scaling are then redone on each call from that
 * kept texture. Two locks are involved: the image's own guards the kept results, the unpacked
 * image's guards the LibRaw handle, and where both are held the image's own is taken first.
 */
#include "LibRAW/LibRAWNativeDomainImage.h"

#include <libraw/libraw.h>

#include <chrono>
#include <cmath>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"
#include "LibRAW/Demosaic.h"
#include "LibRAW/LibRAW.h"
#include "LibRAWModel/UnpackedImageInfo.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& nativeImageLogger() {
  static const Logger log("LibRAW");
  return log;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const char* halfOrFull(bool isHalfSize) { return isHalfSize ? "half" : "full"; }

}  // namespace

// Places the visible frame, scaled by `s`, inside a texture that may hold the whole sensor or
// already be cut to the frame. With `s` 1 and a frame at x 100, 5800 wide, a 6000 wide texture
// gives x 100; one 5800 wide ends before 5900, so the frame is centred and x is 0. Width and
// height are capped at the texture's first, which keeps the upper bounds of the clamps from
// falling below zero. The clamps also catch rounding: 3000 wide against a scaled 3000.5 centres at
// -1 and becomes 0.
Rect cropRect(const Rect& ext, double s, const Rect& frame) {
  const double W = ext.width, H = ext.height;
  const double width = std::min(std::floor(s * frame.width), W);
  const double height = std::min(std::floor(s * frame.height), H);
  double x = W < s * frame.minX() + s * frame.width ? std::floor((W - s * frame.width) * 0.5) : std::floor(s * frame.minX());
  double y = H < s * frame.minY() + s * frame.height ? std::floor((H - s * frame.height) * 0.5) : std::floor(s * frame.minY());
  x = std::clamp(x, 0.0, W - width);
  y = std::clamp(y, 0.0, H - height);
  return {x, y, width, height};
}

LibRAWNativeDomainImage::LibRAWNativeDomainImage(const std::filesystem::path& file,
                                                 LibRAWNativeDomainImageOptions options)
    : unpackedImage_(file), options_(options) {}

LibRAWNativeDomainImage::~LibRAWNativeDomainImage() = default;

UnpackedImageInfo LibRAWNativeDomainImage::unpackedImageInfo() { return unpackedImage_.unpackedInfo(); }

// Has a value only under the conditions that send makeTexture down the mosaic road. A file whose
// info cannot be had gives no pattern here instead of an error.
std::optional<RAWPattern> LibRAWNativeDomainImage::gpuDemosaicPattern() {
  if (options_.demosaic != LibRAWDemosaic::custom || options_.isHalfSize) return std::nullopt;
  try {
    return unpackedImage_.unpackedInfo().rawPattern;
  } catch (...) {
    return std::nullopt;
  }
}

ImagePtr LibRAWNativeDomainImage::makeCIImage(const ComputeDevice& device) {
  const auto start = Clock::now();
  nativeImageLogger().info("Make CIImage begin");
  // Logs from its destructor, so the time is written on every way out, a thrown error included.
  struct Completed {
    Clock::time_point start;
    ~Completed() { nativeImageLogger().info("Make CIImage completed in %fs", secondsSince(start)); }
  } completed{start};

  Bitmap texture;
  {
    // Held only while the texture is made or fetched; the rest works on the local `texture`, so
    // other callers need not wait for the crop and turn.
    std::lock_guard guard(lock_);
    makeTexture(device);
    if (!texture_) throw MissingTextureError();
    texture = *texture_;
  }
  const Rect frame = unpackedImage_.unpackedInfo().rawVisibleFrame;
  const RAWOrientation orientation = unpackedImage_.unpackedInfo().rawOrientation;
  const ImagePtr image = Image::make(texture, ColorProfile::named(NamedColorSpace::sRGB));
  const Rect ext = image->extent();
  // A half-size request can still yield a texture of the full frame's size. With a 6000 × 4000
  // frame, a 3000 × 2000 texture is cropped at scale 0.5, while a 6000 × 4000 one is cropped at 1
  // and halved at the end. Cropping the latter at 0.5 would keep only a part of the picture.
  const bool fullSizeHalf = options_.isHalfSize && ext.width == frame.width && ext.height == frame.height;
  const Rect rect = cropRect(ext, options_.isHalfSize && !fullSizeHalf ? 0.5 : 1.0, frame);
  // Texture rows run top down; the image's y runs up.
  ImagePtr result = image->croppedTo({rect.minX(), ext.height - rect.height - rect.minY(), rect.width, rect.height});
  // Comes after the crop because the visible frame is given in the sensor's stored, unturned
  // coordinates.
  result = applyingRAWOrientation(result, orientation);
  if (fullSizeHalf) result = result->transformed(AffineTransform::scale(0.5, 0.5));
  return result;
}

// Expects the caller to hold `lock_`. A road that throws leaves `texture_` empty, so the next call
// tries again.
void LibRAWNativeDomainImage::makeTexture(const ComputeDevice& device) {
  if (texture_) return;
  const UnpackedImageInfo info = unpackedImage_.unpackedInfo();
  if (options_.demosaic == LibRAWDemosaic::custom && !options_.isHalfSize) {
    if (info.rawPattern) return takeMosaicRoad(info, device);
    if (takeColorDataRoad(device)) return;
  }
  takeLibRAWRoad(info, device);
}

void LibRAWNativeDomainImage::takeMosaicRoad(const UnpackedImageInfo& info, const ComputeDevice& device) {
  auto start = Clock::now();
  const UnpackedMosaicData mosaic = unpackedImage_.rawMosaicData();
  nativeImageLogger().info("Got raw mosaiced data %ldx%ld in %fs", static_cast<long>(mosaic.width), static_cast<long>(mosaic.height),
                secondsSince(start));
  validateTextureSize(mosaic.width, mosaic.height, device);
  start = Clock::now();
  const Rect& f = info.rawVisibleFrame;
  const VisibleArea visible{static_cast<int>(f.x), static_cast<int>(f.y), static_cast<int>(f.width), static_cast<int>(f.height)};
  Bitmap texture;
  {
    // The mosaic points into LibRaw's buffers: keep the handle still.
    std::lock_guard guard(unpackedImage_.lock());
    texture = demosaicOnGPU(mosaic.data, mosaic.blackLevels, mosaic.maxValue, *info.rawPattern, mosaic.width,
                            mosaic.height, visible, device);
  }
  nativeImageLogger().info("Created texture from mosaiced data %ldx%ld pattern: %s in %fs", static_cast<long>(mosaic.width),
                static_cast<long>(mosaic.height), info.rawPattern->description().c_str(), secondsSince(start));
  texture_ = std::move(texture);
}

bool LibRAWNativeDomainImage::takeColorDataRoad(const ComputeDevice& device) {
  auto start = Clock::now();
  std::lock_guard guard(unpackedImage_.lock());
  UnpackedColorData data;
  // Any failure to get colour data means only that this road does not apply, and makeTexture goes
  // on to LibRaw's. Errors after this block, such as a texture too large for the device, reach the
  // caller instead.
  try {
    data = unpackedImage_.rawColorData();
  } catch (...) {
    return false;
  }
  nativeImageLogger().info("Got raw color data %ldx%ld channels: %ld stride: %ld in %fs", static_cast<long>(data.width),
                static_cast<long>(data.height), static_cast<long>(data.channels), static_cast<long>(data.stride),
                secondsSince(start));
  validateTextureSize(data.width, data.height, device);
  start = Clock::now();
  Bitmap texture = processColorData(data.data, data.channels, data.stride, data.blackLevels, data.maxValue, data.width,
                                    data.height, device);
  nativeImageLogger().info("Created texture from color data %ldx%ld channels: %ld in %fs", static_cast<long>(data.width),
                static_cast<long>(data.height), static_cast<long>(data.channels), secondsSince(start));
  texture_ = std::move(texture);
  return true;
}

// Runs LibRaw's processing at most once per object. The parameters must all be set before
// libraw_dcraw_process, which reads them.
void LibRAWNativeDomainImage::process(const UnpackedImageInfo& info) {
  if (processedData_) return;
  const auto start = Clock::now();
  std::lock_guard guard(unpackedImage_.lock());
  unpackedImage_.unpackIfNeeded();
  auto* data = static_cast<libraw_data_t*>(unpackedImage_.libRAWData());
  auto& p = data->params;
  p.gamm[0] = 0.4166666666666667;  // the sRGB curve: power 1/2.4 ...
  p.gamm[1] = 12.92;               // ... with a linear toe of slope 12.92
  for (float& m : p.user_mul) m = 1.0f;  // no white balance
  p.half_size = options_.isHalfSize ? 1 : 0;
  p.highlight = 1;
  // Must stay off, or the camera's white balance would replace the multipliers of one set above.
  p.use_camera_wb = 0;
  p.use_camera_matrix = 0;
  p.output_color = 0;  // the camera's raw colours
  p.output_bps = 16;
  // LibRaw must not turn the picture, as makeCIImage applies the orientation itself; otherwise it
  // would be turned twice.
  p.user_flip = 0;
  p.user_qual = 11;  // DHT
  p.no_auto_bright = 1;
  p.no_interpolation =
      options_.demosaic == LibRAWDemosaic::custom && !options_.isHalfSize && info.rawPattern ? 1 : 0;
  checkLibRAWResult(libraw_dcraw_process(data));
  nativeImageLogger().info("Processed %s image %fs", halfOrFull(options_.isHalfSize), secondsSince(start));
  // The same pointer as the handle's data, not a copy: it marks the processing as done and is not
  // freed here. It is set only after the result check, so a fatal failure leaves it null.
  processedData_ = data;
}

// Takes over `image` and releases its buffer on every way out, including the throws for a bad size
// or channel count. The conversion must therefore be finished with the pixels when it returns.
Bitmap LibRAWNativeDomainImage::textureFromMemImage(MemImage image, bool isHalfSize, const ComputeDevice& device) {
  struct Release {
    std::function<void()>& release;
    ~Release() {
      if (release) release();
    }
  } release{image.release};
  (void)isHalfSize;
  if (image.width == 0 || image.height == 0) throw MemImageHasInvalidSize();
  validateTextureSize(image.width, image.height, device);
  const auto start = Clock::now();
  const char* kernel = nullptr;
  if (image.colors == 1)
    kernel = "monochromeUInt16_to_rgba16Unorm";
  else if (image.colors == 3)
    kernel = "RGBUInt16_to_rgba16Unorm";
  else
    throw MemImageHasInvalidChannelsError();
  Bitmap texture = convertUInt16ImageToTexture(kernel, image.data, image.width, image.height, image.colors, device);
  nativeImageLogger().info("Created texture from memimage %ldx%ld colors: %hu in %fs", static_cast<long>(image.width),
                static_cast<long>(image.height), static_cast<unsigned short>(image.colors), secondsSince(start));
  return texture;
}

void LibRAWNativeDomainImage::takeLibRAWRoad(const UnpackedImageInfo& info, const ComputeDevice& device) {
  // makeCIImage already holds this lock on the same thread, so it has to be a recursive one.
  std::lock_guard guard(lock_);
  process(info);
  if (!processedData_) throw MissingProcessedDataError();
  std::lock_guard handleGuard(unpackedImage_.lock());
  const auto start = Clock::now();
  int error = 0;
  libraw_processed_image_t* image = libraw_dcraw_make_mem_image(static_cast<libraw_data_t*>(processedData_), &error);
  if (error < -100000) {
    if (image) libraw_dcraw_clear_mem(image);
    throw LibRAWError(error);
  }
  nativeImageLogger().info("Generated %s memimage %fs", halfOrFull(options_.isHalfSize), secondsSince(start));
  if (!image) throw FailedToCreateMemImageError();
  // The pixels are read as 16-bit numbers below, so any other depth is refused. Until `mem` takes
  // over the buffer, each early exit has to free it by hand.
  if (image->bits != 16) {
    libraw_dcraw_clear_mem(image);
    throw MemImageHasInvalidChannelsError();
  }
  MemImage mem{image->width, image->height, image->colors, image->bits,
               reinterpret_cast<const std::uint16_t*>(image->data), [image] { libraw_dcraw_clear_mem(image); }};
  texture_ = textureFromMemImage(std::move(mem), options_.isHalfSize, device);
}

}  // namespace pelora
