// One RAW file opened with LibRaw and unpacked at most once: its facts as an
// UnpackedImageInfo (as identified on opening, or after the unpack), and its
// sensor data as a mosaic (one value a photosite) or as colour data (several
// values a pixel), each with black and white levels. Shared by reference;
// every use of LibRaw is under its lock.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "LibRAWModel/UnpackedImageInfo.h"

namespace pelora {

struct LibRAWHandle;

// Per-channel levels (red, first green, blue, second green), or one level
// per cell of a 6x6 X-Trans black pattern, row by row, counted from the
// visible image's top-left photosite.
struct BlackLevelsPerChannel {
  std::uint32_t r = 0, g1 = 0, b = 0, g2 = 0;
  bool operator==(const BlackLevelsPerChannel&) const = default;
};
struct BlackLevelsXTransPattern {
  std::vector<std::uint32_t> values;
  bool operator==(const BlackLevelsXTransPattern&) const = default;
};
struct BlackLevels {
  using PerChannel = BlackLevelsPerChannel;
  using XTransPatternLevels = BlackLevelsXTransPattern;
  std::variant<PerChannel, XTransPatternLevels> value;
  bool operator==(const BlackLevels&) const = default;
};

// Points into LibRaw's buffers: valid while the image lives and until the
// next call that rebuilds them.
struct UnpackedMosaicData {
  const std::uint16_t* data = nullptr;  // width x height, row-major
  int width = 0, height = 0;            // the raw size, margins included
  BlackLevels blackLevels;
  std::uint32_t maxValue = 0;           // white level
};

struct UnpackedColorData {
  const std::uint16_t* data = nullptr;  // width x height records of `stride` samples
  int width = 0, height = 0;
  int channels = 0;                     // samples of a record that carry colour
  int stride = 0;
  BlackLevels blackLevels;
  std::uint32_t maxValue = 0;
};

// LibRaw's fields that an unpack reads, as plain values, so the rules that
// turn them into the system's facts are pure functions.
struct LibRAWSnapshot {
  std::string make, model, normalizedMake, normalizedModel;
  std::string decoderName;
  std::array<float, 4> camMul{}, preMul{}, analogBalance{};
  std::array<std::array<float, 4>, 3> rgbCam{};
  float baselineExposure = -999;
  std::uint32_t processWarnings = 0;
  int rawWidth = 0, rawHeight = 0, width = 0, height = 0, topMargin = 0, leftMargin = 0;
  struct InsetCrop {
    std::uint16_t left = 0xFFFF, top = 0xFFFF, width = 0, height = 0;
  };
  std::array<std::optional<InsetCrop>, 2> insetCrops;  // absent where the release has none
  int flip = 0;
  int colors = 3;
  int asShotWBApplied = 0;
  RAWPatternSource pattern;  // filters, X-Trans table, colours at the origin, sizes
  std::uint32_t black = 0;
  std::array<std::uint32_t, 6 + 36> cblack{};
  int phaseOneTBlack = 0;
};

// The facts of a file by the rules of unpacking. Throws XTransPattern's
// errors when an X-Trans table does not read as a pattern.
UnpackedImageInfo makeUnpackedImageInfo(const LibRAWSnapshot& snapshot);
// A 6x6 black pattern, else per-channel levels; a 2x2 pattern's positions
// are given to channels through the file's own colour layout.
BlackLevels makeBlackLevels(const LibRAWSnapshot& snapshot);

class UnpackedImage {
 public:
  struct NoRawImageDataError : std::exception {
    const char* what() const noexcept override { return "No raw image data"; }
  };
  struct NoColorImageDataError : std::exception {
    const char* what() const noexcept override { return "No color image data"; }
  };

  // Opens the file; throws LibRAWError when LibRaw fails fatally. Nothing is
  // unpacked yet. A file LibRaw opens but does not support still makes an
  // image whose identified facts read; its unpack throws LibRAWError with
  // the opening's result.
  explicit UnpackedImage(const std::filesystem::path& file);
  ~UnpackedImage();
  UnpackedImage(const UnpackedImage&) = delete;
  UnpackedImage& operator=(const UnpackedImage&) = delete;

  // Unpacks on the first call. A failed unpack is not retried: every later
  // call throws the first failure again. A raw size over the decode limit
  // throws ImageAllocationError before LibRaw allocates anything for it.
  void unpackIfNeeded();
  UnpackedImageInfo unpackedInfo();
  // The facts as LibRaw identified the file when it was opened (sizes,
  // pattern, colour data, DNG values), without unpacking: what a photo's
  // rendering metadata needs. They stay those of the opening after an
  // unpack. Throws XTransPattern's errors as unpackedInfo does.
  UnpackedImageInfo identifiedInfo() const;
  // Throw as unpackIfNeeded, LibRAWError, or the NoRaw/NoColor errors.
  UnpackedMosaicData rawMosaicData();
  UnpackedColorData rawColorData();

  // The lock that serialises every use of the handle; processing on the
  // handle outside this class holds it too.
  std::recursive_mutex& lock() const { return lock_; }
  // The LibRaw handle (libraw_data_t*), for the module's own sources.
  void* libRAWData() const;
  // How often LibRaw was asked to unpack: 0 before, 1 after, never more.
  int unpackCount() const;

 private:
  BlackLevels currentBlackLevels() const;

  mutable std::recursive_mutex lock_;
  std::unique_ptr<LibRAWHandle> handle_;
  // The file as opened, for an unpack that reads its rows itself; closed
  // once unpacked.
  int file_ = -1;
  std::uint64_t fileSize_ = 0;
  std::shared_ptr<std::byte[]> directRawImage_;  // the raw image of such an unpack
  LibRAWSnapshot identified_;
  bool isUnpacked_ = false;
  int unpackCount_ = 0;
  std::optional<UnpackedImageInfo> info_;
  std::exception_ptr failure_;
};

}  // namespace pelora
