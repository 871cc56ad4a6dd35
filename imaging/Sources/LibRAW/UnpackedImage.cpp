#include "LibRAW/UnpackedImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "ImageEngine/ImageAllocation.h"
#include "LibRAW/DirectUnpack.h"
#include "LibRAW/LibRAW.h"
#include "LibRAW/LibRAWCompat.h"
#include "LibRAW/LibRAWShim.h"
#include "Logging/Logger.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

const Logger& unpackedImageLogger() {
  static const Logger log("LibRAW");
  return log;
}

std::optional<std::string> nonEmptyText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

WhiteBalanceGains gains(const std::array<float, 4>& v) { return {v[0], v[1], v[2], v[3]}; }

std::optional<Rect> crop(const std::optional<LibRAWSnapshot::InsetCrop>& c) {
  if (!c || c->left == 0xFFFF || c->top == 0xFFFF) return std::nullopt;
  return Rect{static_cast<double>(c->left), static_cast<double>(c->top), static_cast<double>(c->width),
              static_cast<double>(c->height)};
}

// Sensors whose reported visible area LibRaw gets wrong, by raw size.
Rect correctedVisibleFrame(const std::optional<std::string>& normalizedModel, int rawWidth, int rawHeight, Rect frame) {
  if (normalizedModel != "ILCE-7RM6") return frame;
  struct Entry {
    int rawWidth, rawHeight, width, height;
  };
  static constexpr Entry table[] = {{6592, 4372, 6548, 4368},
                                    {6656, 4608, 6548, 4368},
                                    {10016, 6672, 10004, 6672},
                                    {10240, 7168, 10004, 6672}};
  for (const auto& e : table)
    if (e.rawWidth == rawWidth && e.rawHeight == rawHeight) {
      frame.width = e.width;
      frame.height = e.height;
    }
  return frame;
}

double unpackSecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

UnpackedImageInfo makeUnpackedImageInfo(const LibRAWSnapshot& s) {
  UnpackedImageInfo info;
  info.camera.make = nonEmptyText(s.make);
  info.camera.model = nonEmptyText(s.model);
  info.camera.normalizedMake = nonEmptyText(s.normalizedMake);
  info.camera.normalizedModel = nonEmptyText(s.normalizedModel);
  if (s.decoderName == "fuji_compressed_load_raw()")
    info.camera.specialFormat = UnpackedSpecialFormat::fujiCompressed;
  else if (s.pattern.fujiWidth > 0)
    info.camera.specialFormat = UnpackedSpecialFormat::fujiSuperCCD;

  const bool preApplied = (s.asShotWBApplied & 1) != 0;
  const auto& m = s.camMul;
  info.asShotWhiteBalanceGains =
      preApplied && m[1] > 0 ? WhiteBalanceGains{m[0] / m[1], 1.0f, m[2] / m[1], m[3] > 0 ? m[3] / m[1] : 0.0f}
                             : gains(m);
  info.d65WhiteBalanceGains = gains(s.preMul);
  info.analogBalance = gains(s.analogBalance);
  const auto row = [&](int r) { return Float4{s.rgbCam[r][0], s.rgbCam[r][1], s.rgbCam[r][2], s.rgbCam[r][3]}; };
  info.nativeToSRGBMatrix = {row(0), row(1), row(2)};
  if (s.colors == 1) {
    info.asShotWhiteBalanceGains = info.d65WhiteBalanceGains = info.analogBalance = WhiteBalanceGains::identity();
    info.nativeToSRGBMatrix = Float4x3::identity();
  }
  info.dngBaselineExposure = s.baselineExposure > -999.0f ? s.baselineExposure : 0.0f;
  // This build of LibRaw has no DNG SDK, so the SDK never handled the file.
  info.dngSDKStatus = std::nullopt;
  info.rawWidth = s.rawWidth;
  info.rawHeight = s.rawHeight;
  info.rawVisibleFrame = correctedVisibleFrame(
      info.camera.normalizedModel, s.rawWidth, s.rawHeight,
      Rect{static_cast<double>(s.leftMargin), static_cast<double>(s.topMargin), static_cast<double>(s.width),
           static_cast<double>(s.height)});
  info.rawCrop = crop(s.insetCrops[0]);
  info.userCrop = crop(s.insetCrops[1]);
  info.rawOrientation = (s.flip == 3 || s.flip == 5 || s.flip == 6) ? *rawOrientationFromRawValue(s.flip)
                                                                     : RAWOrientation::up;
  info.rawPattern = deriveRAWPattern(s.pattern);
  info.isMonochrome = s.colors == 1;
  info.hasPreAppliedWhiteBalance = preApplied;
  return info;
}

BlackLevels makeBlackLevels(const LibRAWSnapshot& s) {
  const auto& cb = s.cblack;
  if (cb[4] == 6 && cb[5] == 6) {
    BlackLevels::XTransPatternLevels levels;
    for (int i = 0; i < 36; ++i) levels.values.push_back(s.black + cb[6 + static_cast<std::size_t>(i)]);
    return {levels};
  }
  std::array<std::uint32_t, 4> channel{s.black + cb[0], s.black + cb[1], s.black + cb[2], s.black + cb[3]};
  if (cb[4] == 2 && cb[5] == 2) {
    // Position (row, column) of the 2x2 pattern holds the level of the
    // colour the file's own layout has there; LibRaw numbers the second
    // green 3, or repeats 1 when it does not tell the greens apart.
    std::array<int, 4> target{-1, -1, -1, -1};
    bool valid = true;
    std::array<bool, 4> used{};
    for (int p = 0; p < 4; ++p) {
      int index = s.pattern.colorAt[p / 2][p % 2];
      if (index == 1 && used[1]) index = 3;
      if (index < 0 || index > 3 || used[static_cast<std::size_t>(index)]) {
        valid = false;
        break;
      }
      used[static_cast<std::size_t>(index)] = true;
      target[static_cast<std::size_t>(p)] = index;
    }
    if (!valid) target = {0, 1, 3, 2};  // no Bayer layout: read the cell as RGGB
    for (int p = 0; p < 4; ++p)
      channel[static_cast<std::size_t>(target[static_cast<std::size_t>(p)])] = s.black + cb[6 + static_cast<std::size_t>(p)];
  }
  if (channel == std::array<std::uint32_t, 4>{} && s.phaseOneTBlack >= 1)
    channel.fill(static_cast<std::uint32_t>(s.phaseOneTBlack));
  return {BlackLevels::PerChannel{channel[0], channel[1], channel[2], channel[3]}};
}

UnpackedImage::UnpackedImage(const std::filesystem::path& file)
    : handle_(std::make_unique<LibRAWHandle>(openLibRAWHandle(file))) {
  // Opened now, as LibRaw opened it: the file may be gone by the unpack (a
  // downloaded asset's temporary copy).
  try {
    file_ = UserFile::openPhoto(file.string()).release();
  } catch (const std::exception&) {
    file_ = -1;  // read through LibRaw's own stream alone
  }
  struct stat status {};
  if (file_ >= 0 && ::fstat(file_, &status) == 0) fileSize_ = static_cast<std::uint64_t>(status.st_size);
  // LibRaw knows its decoder once it identified the file; a file it does not
  // support has none, and then no special format.
  libraw_decoder_info_t decoder;
  std::memset(&decoder, 0, sizeof decoder);
  const bool known = libraw_get_decoder_info(handle_->data, &decoder) == LIBRAW_SUCCESS;
  identified_ = takeLibRAWSnapshot(handle_->data, known ? decoder.decoder_name : nullptr);
}

UnpackedImageInfo UnpackedImage::identifiedInfo() const { return makeUnpackedImageInfo(identified_); }

UnpackedImage::~UnpackedImage() {
  std::lock_guard guard(lock_);
  if (file_ >= 0) ::close(file_);
  if (directRawImage_) releaseDirectUnpack(handle_->data);
  libraw_close(handle_->data);
}

void* UnpackedImage::libRAWData() const {
  std::lock_guard guard(lock_);
  return handle_->data;
}

int UnpackedImage::unpackCount() const {
  std::lock_guard guard(lock_);
  return unpackCount_;
}

void UnpackedImage::unpackIfNeeded() {
  std::lock_guard guard(lock_);
  if (isUnpacked_) {
    if (failure_) std::rethrow_exception(failure_);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  libraw_data_t* data = handle_->data;
  try {
    // LibRaw's opening failed softly (a file it does not support, a DNG
    // whose directories are damaged): what it identified stays readable,
    // but its stream is gone and there is nothing to unpack.
    if (handle_->holdsNoRAWImage) throw RAWDataDamagedError(RAWDataDamagedError::Kind::noPicture, -1);
    if (!handle_->opened()) throw LibRAWError(handle_->openResult);
    // Options by name, on top of LibRaw's defaults: their numbering differs
    // between releases.
    librawcompat::useDNGSDK(*data) = 63;
    librawcompat::rawProcessingOptions(*data) |= librawcompat::kUnpackOptions;
    ++unpackCount_;
    // Before LibRaw allocates from the header's sizes: the unpacked data and
    // the textures made from it take at most four 16-bit samples a photosite.
    checkedImageBytes(data->sizes.raw_width, data->sizes.raw_height, 4 * sizeof(std::uint16_t));
    countLibRAWUnpack();
    if (file_ >= 0 && canUnpackDirectly(data, fileSize_)) {
      directRawImage_ = unpackDirectly(data, file_);
    } else {
      // Damaged image data is an error, not a picture of garbage. (Data read
      // directly is read whole from the file or not at all.)
      LibRAWDataErrors dataErrors(data, static_cast<std::int64_t>(fileSize_));
      const int unpacked = libraw_unpack(data);
      dataErrors.checkUnpack(unpacked, [&] { return file_ >= 0 && readsToItsEnd(file_); });
      checkLibRAWResult(unpacked);
    }
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    unpackedImageLogger().info("Unpacked image %fs", unpackSecondsSince(start));
    libraw_decoder_info_t decoder;
    std::memset(&decoder, 0, sizeof decoder);
    checkLibRAWResult(libraw_get_decoder_info(data, &decoder));
    info_ = makeUnpackedImageInfo(takeLibRAWSnapshot(data, decoder.decoder_name));
  } catch (...) {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    failure_ = std::current_exception();
    isUnpacked_ = true;
    throw;
  }
  isUnpacked_ = true;
}

UnpackedImageInfo UnpackedImage::unpackedInfo() {
  unpackIfNeeded();
  std::lock_guard guard(lock_);
  return *info_;
}

BlackLevels UnpackedImage::currentBlackLevels() const { return makeBlackLevels(takeLibRAWSnapshot(handle_->data, nullptr)); }

UnpackedMosaicData UnpackedImage::rawMosaicData() {
  unpackIfNeeded();
  std::lock_guard guard(lock_);
  libraw_data_t* data = handle_->data;
  // The unpacked mosaic is LibRaw's raw image itself; building LibRaw's
  // four-sample image from it would only cost time and memory.
  if (!data->rawdata.raw_image) throw NoRawImageDataError();
  return {data->rawdata.raw_image, data->sizes.raw_width, data->sizes.raw_height, currentBlackLevels(),
          data->color.maximum};
}

UnpackedColorData UnpackedImage::rawColorData() {
  unpackIfNeeded();
  std::lock_guard guard(lock_);
  libraw_data_t* data = handle_->data;
  checkLibRAWResult(libraw_raw2image(data));
  UnpackedColorData result;
  if (data->image) {
    result.data = &data->image[0][0];
    result.channels = data->idata.colors;
    result.stride = 4;
  } else if (data->rawdata.color4_image) {
    result.data = &data->rawdata.color4_image[0][0];
    result.channels = data->idata.colors;
    result.stride = 4;
  } else if (data->rawdata.color3_image) {
    result.data = &data->rawdata.color3_image[0][0];
    result.channels = 3;
    result.stride = 3;
  } else if (data->rawdata.raw_image) {
    result.data = data->rawdata.raw_image;
    result.channels = 1;
    result.stride = 1;
  } else {
    throw NoColorImageDataError();
  }
  result.width = data->sizes.iwidth;
  result.height = data->sizes.iheight;
  result.blackLevels = currentBlackLevels();
  result.maxValue = data->color.maximum;
  return result;
}

}  // namespace pelora
