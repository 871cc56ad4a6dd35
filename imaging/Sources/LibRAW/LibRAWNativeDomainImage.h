// One RAW file decoded through LibRaw into an image at the file's native
// size and orientation, in the camera's own linear colours. Full-size custom
// decodes demosaic the mosaic here (or upload LibRaw's colour data when the
// file has no mosaic); built-in and half-size decodes use LibRaw's own
// processing. The texture is made once and kept; each request crops it to
// the visible frame, orients it and halves it for half-size decodes.
// Shared between tasks; texture making is serialised by its lock.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Kernel.h"
#include "LibRAW/ComputeDevice.h"
#include "LibRAW/UnpackedImage.h"

namespace pelora {

enum class LibRAWDemosaic { builtin, custom };

struct LibRAWNativeDomainImageOptions {
  bool isHalfSize = false;
  LibRAWDemosaic demosaic = LibRAWDemosaic::custom;
  bool operator==(const LibRAWNativeDomainImageOptions&) const = default;
};

// The part of a texture (extent `ext`, origin 0) that shows the visible
// frame at `scale`: the frame scaled, or centred on the texture when it
// does not fit at its offset (a texture that holds only the visible area).
// Whole pixels: a fractional half-size rectangle is floored, and the result
// is clamped to the texture.
Rect cropRect(const Rect& ext, double scale, const Rect& frame);

// LibRaw's processed memory image, released through `release` exactly once
// on every path.
struct MemImage {
  int width = 0, height = 0, colors = 0, bits = 16;
  const std::uint16_t* data = nullptr;
  std::function<void()> release;
};

class LibRAWNativeDomainImage {
 public:
  struct MissingTextureError : std::exception {
    const char* what() const noexcept override { return "Missing texture"; }
  };
  struct MissingProcessedDataError : std::exception {
    const char* what() const noexcept override { return "Missing processed data"; }
  };
  struct FailedToCreateMemImageError : std::exception {
    const char* what() const noexcept override { return "Failed to create memory image"; }
  };
  struct MemImageHasInvalidSize : std::exception {
    const char* what() const noexcept override { return "Memory image has an invalid size"; }
  };
  struct MemImageHasInvalidChannelsError : std::exception {
    const char* what() const noexcept override { return "Memory image has invalid channels"; }
  };

  // Opens the file; throws LibRAWError. Nothing is unpacked yet.
  LibRAWNativeDomainImage(const std::filesystem::path& file, LibRAWNativeDomainImageOptions options);
  ~LibRAWNativeDomainImage();

  const LibRAWNativeDomainImageOptions& options() const { return options_; }
  // Throws the unpack's errors.
  UnpackedImageInfo unpackedImageInfo();
  // The info as identified on opening, without unpacking (see
  // UnpackedImage::identifiedInfo).
  UnpackedImageInfo identifiedImageInfo() const { return unpackedImage_.identifiedInfo(); }
  // The info's pattern for full-size custom decodes; absent otherwise and
  // when unpacking fails.
  std::optional<RAWPattern> gpuDemosaicPattern();
  // Throws every error of texture making, LibRAWError and the errors above.
  ImagePtr makeCIImage(const ComputeDevice& device);

  // Uploads a memory image of 1 or 3 colours (released on every path).
  static Bitmap textureFromMemImage(MemImage image, bool isHalfSize, const ComputeDevice& device);

 private:
  void makeTexture(const ComputeDevice& device);
  void takeMosaicRoad(const UnpackedImageInfo& info, const ComputeDevice& device);
  bool takeColorDataRoad(const ComputeDevice& device);
  void takeLibRAWRoad(const UnpackedImageInfo& info, const ComputeDevice& device);
  void process(const UnpackedImageInfo& info);

  UnpackedImage unpackedImage_;
  LibRAWNativeDomainImageOptions options_;
  mutable std::recursive_mutex lock_;
  void* processedData_ = nullptr;  // the unpacked image's handle, once LibRaw processed it
  std::optional<Bitmap> texture_;
};

}  // namespace pelora
