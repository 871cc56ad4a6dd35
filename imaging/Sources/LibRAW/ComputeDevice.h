// The module's compute foundation. Pixel work runs on the CPU: a device is
// a number of worker threads and a texture-size limit; a texture is an RGBA16
// bitmap owned by the caller, holding camera-native RGB without white
// balance, black removed, scaled to the white level and encoded with the sRGB
// curve, alpha 1. The kernels are compiled in and found by name in the
// module's kernel library.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "ImageEngine/Bitmap.h"
#include "LibRAW/UnpackedImage.h"

namespace pelora {

struct ComputeDevice {
  // Worker threads of a pass; 0 for all of oneTBB's workers.
  int threadCount = 0;
  // A device of the smaller family takes textures up to 8192 pixels a side,
  // others up to 16384.
  bool isSmallerFamily = false;

  int maximumTextureSide() const { return isSmallerFamily ? 8192 : 16384; }
};

// Kept for callers that report kernel-library failures; the compiled-in
// library always loads.
struct KernelLibraryInitializationError : std::exception {
  std::string error;    // the underlying failure
  std::string context;  // what was being initialised
  KernelLibraryInitializationError(std::string error, std::string context);
  // "The kernel library failed to initialize in context:\n<context>\n\nOriginal error: <error>"
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

struct TextureSizeError : std::exception {
  // exceedsDeviceLimit
  int width = 0, height = 0, limit = 0;
  TextureSizeError(int w, int h, int l) : width(w), height(h), limit(l) {}
  const char* what() const noexcept override { return "Texture exceeds the device limit"; }
};

enum class TextureCreationError { failedToCreateFunction, failedToCreateTexture, failedToCreateCommandBuffer };
enum class DemosaicError { failedToCreateTexture, failedToCreateCommandBuffer, missingPipelineState, failedToCreateFunction };

// Throws TextureSizeError when a side is above the device's limit.
void validateTextureSize(int width, int height, const ComputeDevice& device);

// The module's kernels by name. A conversion kernel turns a buffer of
// interleaved 16-bit samples into a texture.
struct LibRAWKernelLibrary {
  using ConversionKernel = std::function<void(const std::uint16_t* data, int width, int height, int channels,
                                              MutableBitmapView texture, const ComputeDevice& device)>;
  std::map<std::string, ConversionKernel, std::less<>> conversionKernels;
  // Names of the demosaic kernels the library holds.
  std::map<std::string, int, std::less<>> demosaicKernels;

  bool hasFunction(std::string_view name) const {
    return conversionKernels.contains(name) || demosaicKernels.contains(name);
  }
};
const LibRAWKernelLibrary& makeLibRAWLibrary(const ComputeDevice& device);

// Carries interleaved 16-bit samples (already encoded) into a texture:
// "monochromeUInt16_to_rgba16Unorm" (1 channel, grey into red, green and
// blue) or "RGBUInt16_to_rgba16Unorm" (3 channels). Throws
// TextureCreationError::failedToCreateFunction for an unknown kernel,
// failedToCreateTexture for an impossible size, and ImageAllocationError
// when the texture is over the decode limit or cannot be allocated.
Bitmap convertUInt16ImageToTexture(std::string_view kernelName, const std::uint16_t* data, int width, int height,
                                   int channels, const ComputeDevice& device);

// LibRaw's colour records ("process_color_data"): each of the first
// min(channels, 3) samples c becomes encode(clamp((c/M - black_c) / (1 -
// black_c))) with M the white level and black_c the channel's black level as
// a fraction of M; one channel fills red, green and blue; a fourth sample is
// ignored. Black levels reach the kernel as four fractions of M (an X-Trans
// pattern as its truncated integer mean).
struct ColorDataKernelInputs {
  float whiteLevel = 0;
  std::int32_t channels = 0, stride = 0;
  float blackLevels[4] = {};
};
ColorDataKernelInputs makeColorDataKernelInputs(int channels, int stride, const BlackLevels& blackLevels,
                                                std::uint32_t maxValue);
Bitmap processColorData(const std::uint16_t* data, int channels, int stride, const BlackLevels& blackLevels,
                        std::uint32_t maxValue, int width, int height, const ComputeDevice& device);

// The 16-bit sRGB code of each 16-bit linear level.
const std::uint16_t* sRGBEncodingTable();
// sRGB encoding of a linear value clamped to 0...1 (NaN to 0), as a 16-bit code.
inline std::uint16_t encodeSRGB16(float linear, const std::uint16_t* table = sRGBEncodingTable()) {
  if (!(linear > 0)) return 0;
  if (linear >= 1) return 65535;
  return table[static_cast<std::size_t>(linear * 65535.0f + 0.5f)];
}

}  // namespace pelora
