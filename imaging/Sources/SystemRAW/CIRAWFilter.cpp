#include "SystemRAW/CIRAWFilter.h"

#include <fcntl.h>
#include <libraw/libraw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "ImageEngine/ColorMath.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFileKind.h"
#include "ImageEngine/Kernel.h"
#include "LibRAW/LibRAW.h"
#include "Logging/Logger.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

using engine::Matrix3;  // row-major
using Vector3 = std::array<double, 3>;

const Logger& logger() {
  static const Logger log("SystemRAW");
  return log;
}

Vector3 times(const Matrix3& m, const Vector3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

bool isInvertible(const Matrix3& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  return std::isfinite(det) && std::fabs(det) > 1e-12;
}

const Matrix3& linearSRGBToXYZ() {
  static const Matrix3 m = engine::rgbToXYZ(engine::primariesSpec(engine::Primaries::rec709));
  return m;
}

constexpr double kD65xy[2] = {0.31271, 0.32902};

std::pair<double, double> xyOf(const Vector3& xyz) {
  const double sum = xyz[0] + xyz[1] + xyz[2];
  if (!(sum > 1e-12) || !std::isfinite(sum)) return {kD65xy[0], kD65xy[1]};
  return {xyz[0] / sum, xyz[1] / sum};
}

int exifOrientation(int flip) {
  switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
  }
}

}  // namespace

// The mapped bytes, LibRaw's handle on them, and the decoded camera RGB.
struct CIRAWFilter::Source {
  void* mapping = MAP_FAILED;
  std::size_t size = 0;
  libraw_data_t* raw = nullptr;
  Matrix3 cameraToXYZ{};  // camera RGB of a white-balanced-to-nothing image to XYZ

  std::mutex decodeLock;
  bool decoded = false;
  int failure = 0;  // LibRaw's code when processing failed
  std::exception_ptr allocationFailure;  // an image over the decode limit, or no memory for it
  std::exception_ptr damage;             // RAWDataDamagedError of the unpack
  int width = 0, height = 0;
  std::vector<std::uint16_t> pixels;  // RGB, top row first, 65535 = white level

  ~Source() {
    if (raw) libraw_close(raw);
    if (mapping != MAP_FAILED) ::munmap(mapping, size);
  }

  // LibRaw's processing, once: linear camera RGB, no white balance, no
  // rotation, scaled to the white level.
  // Throws LibRAWError with LibRaw's code, on this and every later render,
  // when processing failed, and ImageAllocationError for an image over the
  // decode limit or without the memory for it.
  void decode() {
    std::lock_guard guard(decodeLock);
    if (decoded) {
      if (allocationFailure) std::rethrow_exception(allocationFailure);
      if (damage) std::rethrow_exception(damage);
      if (failure != 0) throw LibRAWError(failure);
      return;
    }
    decoded = true;
    try {
      process();
    } catch (const ImageAllocationError&) {
      allocationFailure = std::current_exception();
      throw;
    }
  }

  void process() {
    auto& p = raw->params;
    p.output_color = 0;
    p.gamm[0] = p.gamm[1] = 1;
    p.no_auto_bright = 1;
    p.output_bps = 16;
    p.user_flip = 0;
    p.use_camera_wb = 0;
    p.use_auto_wb = 0;
    for (float& m : p.user_mul) m = 1;
    p.user_qual = raw->idata.filters == 9 ? 1 : 3;
    // Before LibRaw allocates from the header's sizes: at most four 16-bit
    // samples a photosite.
    checkedImageBytes(raw->sizes.raw_width, raw->sizes.raw_height, 4 * sizeof(std::uint16_t));
    countLibRAWUnpack();
    int result = 0;
    {
      // Damaged image data is an error, not a picture of garbage.
      LibRAWDataErrors dataErrors(raw, static_cast<std::int64_t>(size));
      result = libraw_unpack(raw);
      try {
        // The bytes are mapped: an input/output error is the file's end.
        dataErrors.checkUnpack(result, [] { return true; });
      } catch (const RAWDataDamagedError& error) {
        logger().error("LibRaw unpacked damaged image data: %s", error.what());
        damage = std::current_exception();
        throw;
      }
    }
    if (result == LIBRAW_SUCCESS) result = libraw_dcraw_process(raw);
    if (result != LIBRAW_SUCCESS) {
      logger().error("LibRaw failed to process a RAW image: %d", result);
      failure = result;
      throw LibRAWError(failure);
    }
    int error = 0;
    libraw_processed_image_t* image = libraw_dcraw_make_mem_image(raw, &error);
    if (!image) {
      failure = error != 0 ? error : LIBRAW_UNSPECIFIED_ERROR;
      throw LibRAWError(failure);
    }
    if (image->type == LIBRAW_IMAGE_BITMAP && image->bits == 16 && image->colors >= 1) {
      width = image->width;
      height = image->height;
      try {
        allocateImage(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 3 * sizeof(std::uint16_t),
                      [&] { pixels.resize(static_cast<std::size_t>(width) * height * 3); });
      } catch (...) {
        libraw_dcraw_clear_mem(image);
        throw;
      }
      const auto* samples = reinterpret_cast<const std::uint16_t*>(image->data);
      const int colors = image->colors;
      for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i)
        for (int c = 0; c < 3; ++c) pixels[i * 3 + c] = samples[i * colors + std::min(c, colors - 1)];
    } else {
      failure = LIBRAW_UNSPECIFIED_ERROR;
    }
    libraw_dcraw_clear_mem(image);
    // LibRaw's own buffers are no longer needed: the samples are kept above.
    libraw_recycle(raw);
    if (failure != 0) throw LibRAWError(failure);
  }
};

CIRAWFilter::~CIRAWFilter() = default;

std::shared_ptr<CIRAWFilter> CIRAWFilter::fromFile(const std::filesystem::path& path,
                                                   std::optional<std::string> typeHint, std::string* failure) {
  const auto refuse = [&](std::string reason) -> std::shared_ptr<CIRAWFilter> {
    if (failure) *failure = std::move(reason);
    return nullptr;
  };
  auto source = std::make_shared<Source>();
  // Opened without waiting on what stands at the path: a folder or a FIFO in
  // the RAW file's place throws PhotoFileError at once. Whatever else looks
  // at the file below reads this very one.
  const UserFile opened = UserFile::openPhoto(path.string());
  const std::string file = opened.reopenablePath();
  source->size = static_cast<std::size_t>(opened.size());
  if (source->size == 0) return refuse("the file is empty");
  source->mapping = ::mmap(nullptr, source->size, PROT_READ, MAP_PRIVATE, opened.descriptor(), 0);
  if (source->mapping == MAP_FAILED) return refuse(std::strerror(errno));

  if (libRAWFaultsOpening(opened.descriptor())) return refuse(LibRAWError::reason(LIBRAW_DATA_ERROR));
  source->raw = libraw_init(0);
  if (!source->raw) return refuse(LibRAWError::reason(LIBRAW_UNSUFFICIENT_MEMORY));
  // LibRaw reads the mapped bytes, where a failing disk is no error it
  // returns: an input/output error is the file's end. A file that is
  // plainly something else (text, a video, a JPEG) says so instead.
  if (const int result = libraw_open_buffer(source->raw, source->mapping, source->size); result != LIBRAW_SUCCESS) {
    if (auto reason = notRAWFileReason(file)) return refuse(std::move(*reason));
    if (openFoundNoRAWImage(result, source->raw, file)) return refuse(kRAWHoldsNoImageDataReason);
    const bool ended = result == LIBRAW_IO_ERROR || openFailedAtItsEnd(result, file);
    return refuse(ended ? kRAWEndsEarlyReason : LibRAWError::reason(result));
  }
  const auto* data = source->raw;
  if (data->sizes.width <= 0 || data->sizes.height <= 0) return refuse("the RAW file has no image size");

  // Camera RGB to XYZ: the inverse of the file's XYZ-to-camera matrix, else
  // LibRaw's camera-to-sRGB matrix after its daylight balance.
  Matrix3 xyzToCamera{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) xyzToCamera[i * 3 + j] = data->color.cam_xyz[i][j];
  if (isInvertible(xyzToCamera)) {
    source->cameraToXYZ = engine::inverse(xyzToCamera);
  } else {
    Matrix3 rgbCam{};
    const double g = data->color.pre_mul[1] > 0 ? data->color.pre_mul[1] : 1;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double m = data->color.pre_mul[j] > 0 ? data->color.pre_mul[j] / g : 1;
        rgbCam[i * 3 + j] = data->color.rgb_cam[i][j] * m;
      }
    source->cameraToXYZ = engine::multiply(linearSRGBToXYZ(), rgbCam);
  }

  std::shared_ptr<CIRAWFilter> filter(new CIRAWFilter());
  filter->source_ = source;
  filter->typeHint_ = std::move(typeHint);
  filter->orientation_ = exifOrientation(data->sizes.flip);
  filter->nativeSize_ = {static_cast<double>(data->sizes.width), static_cast<double>(data->sizes.height)};

  // The file's defaults: its baseline exposure and as-shot neutral.
  CIRAWSettings defaults;
  const float baseline = data->color.dng_levels.baseline_exposure;
  defaults.setBaselineExposure(std::isfinite(baseline) && std::fabs(baseline) < 100 ? baseline : 0);
  const float* multipliers = data->color.cam_mul[0] > 0 && data->color.cam_mul[1] > 0 ? data->color.cam_mul
                                                                                       : data->color.pre_mul;
  std::pair<double, double> neutral{kD65xy[0], kD65xy[1]};
  if (multipliers[0] > 0 && multipliers[1] > 0 && multipliers[2] > 0) {
    const Vector3 cameraNeutral{1.0 / multipliers[0], 1.0 / multipliers[1], 1.0 / multipliers[2]};
    neutral = xyOf(times(source->cameraToXYZ, cameraNeutral));
  }
  defaults.setNeutralChromaticity(neutral.first, neutral.second);
  filter->defaults_ = defaults;
  static_cast<CIRAWSettings&>(*filter) = defaults;
  return filter;
}

float CIRAWSettings::neutralTemperature() const {
  const auto [x, y] = chromaticity_;
  const double n = (x - 0.3320) / (0.1858 - y);
  return static_cast<float>(449 * n * n * n + 3525 * n * n + 6823.3 * n + 5520.33);
}

void CIRAWSettings::setNeutralTemperature(float kelvin) {
  const double t = std::clamp(static_cast<double>(kelvin), 1667.0, 25000.0);
  const double x = t <= 4000 ? -0.2661239e9 / (t * t * t) - 0.2343589e6 / (t * t) + 0.8776956e3 / t + 0.179910
                             : -3.0258469e9 / (t * t * t) + 2.1070379e6 / (t * t) + 0.2226347e3 / t + 0.240390;
  double y;
  if (t <= 2222) {
    y = -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683;
  } else if (t <= 4000) {
    y = -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867;
  } else {
    y = 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
  }
  chromaticity_ = {x, y};
}

namespace {

ImagePtr lookApplied(const ImagePtr& image, double boost) {
  static const ColorKernelRef kernel = ColorKernel::make(
      "systemRAWBoost", {ArgumentKind::number}, [](const KernelArguments& arguments) -> ColorKernel::RowFunction {
        const float b = static_cast<float>(arguments.number(0));
        return ColorKernel::channelWise([b](const PlanarRow& row) {
          for (float* channel : {row.r, row.g, row.b})
            for (std::size_t i = 0; i < row.count; ++i) {
              const float x = channel[i];
              const float curved = x > 0 ? x * 1.25f / (x + 0.25f) : x;
              channel[i] = (1 - b) * x + b * curved;
            }
        });
      });
  return kernel->apply(image, {boost});
}

}  // namespace

ImagePtr CIRAWFilter::outputImage() const {
  std::lock_guard guard(lock_);
  const double width = nativeSize_.first, height = nativeSize_.second;
  // The colour step: camera RGB to working RGB with the neutral as white.
  const double neutral[2] = {neutralChromaticity().first, neutralChromaticity().second};
  const Matrix3 toWorking = engine::multiply(
      engine::inverse(linearSRGBToXYZ()), engine::multiply(engine::bradford(neutral, kD65xy), source_->cameraToXYZ));
  const double gain = std::exp2(static_cast<double>(exposure()) + static_cast<double>(baselineExposure()));
  std::vector<double> matrix;
  // The samples are 16-bit codes of the white level.
  for (const double value : toWorking) matrix.push_back(value * gain / 65535.0);

  const auto source = source_;
  const auto kernel = GeneralKernel::make(
      "systemRAWSource", 0, {ArgumentKind::vector}, [source](const KernelArguments& arguments) {
        const std::vector<double> m = arguments.vector(0);
        GeneralKernel::Processor processor;
        processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
        processor.process = [source, m](const TileView& output, std::span<const ConstTileView>) {
          source->decode();
          const PixelRect& r = output.rect;
          for (std::int64_t y = r.y; y < r.y + r.height; ++y) {
            float* out = output.row(y);
            const std::int64_t sourceRow = source->height - 1 - y;
            for (std::int64_t x = r.x; x < r.x + r.width; ++x, out += 4) {
              if (sourceRow < 0 || sourceRow >= source->height || x < 0 || x >= source->width) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
              }
              const std::uint16_t* c = &source->pixels[(static_cast<std::size_t>(sourceRow) * source->width + x) * 3];
              for (int i = 0; i < 3; ++i)
                out[i] = static_cast<float>(m[i * 3] * c[0] + m[i * 3 + 1] * c[1] + m[i * 3 + 2] * c[2]);
              out[3] = 1;
            }
          }
        };
        return processor;
      });
  ImagePtr image = kernel->apply(Rect{0, 0, width, height}, {}, {matrix});
  if (scaleFactor() != 1) image = image->transformed(AffineTransform::scale(scaleFactor(), scaleFactor()));
  if (linearSpaceFilter_) {
    linearSpaceFilter_->setValue("inputImage", std::any(image));
    image = linearSpaceFilter_->outputImage();
    if (!image) return nullptr;
  }
  const double boost = std::clamp(static_cast<double>(boostAmount()), 0.0, 1.0);
  return boost > 0 ? lookApplied(image, boost) : image;
}

}  // namespace pelora
