// Kernels: the pixel work of the engine, written as C++ functions and
// registered by name (the stand-in for Core Image kernels).
//
// Three shapes:
// - ColorKernel: one output pixel from the same pixel of one input. Rows hold
//   *unpremultiplied* colour and alpha; the engine unpremultiplies before and
//   premultiplies after a whole run of colour kernels, and fuses such runs so
//   that a row passes through all of them while it is in the L1 cache.
// - CompositeKernel: one output pixel from the same pixel of several inputs,
//   all *premultiplied* (blends, masks, compositing).
// - GeneralKernel: any pixel may read any input pixel inside the region of
//   interest that the kernel declares for an output rectangle (warps, blurs,
//   resampling, demosaicing). Inputs and output are premultiplied.
//
// A kernel is immutable and shared. `apply` turns arguments into a prepared
// row function once and returns a new image; nothing runs until a render.
//
// Writing a fast kernel: rows are 64-byte aligned and their `count` is padded
// to a multiple of kRowPadding pixels, so SIMD code may process whole vectors
// without a scalar tail (values in the padding are unspecified and are
// discarded). Hot kernels should use Highway with dynamic dispatch: see
// BuiltinKernels.cpp for the pattern (HWY_TARGET_INCLUDE, HWY_EXPORT,
// HWY_DYNAMIC_DISPATCH). A kernel must compute each pixel from its inputs
// alone, the same way wherever the pixel falls in a row: renders then give
// identical results for any number of threads.
//
// Register kernels from a function-local static (made on first use), not from
// static initialisers: a static library's unreferenced initialisers may be
// dropped by the linker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Geometry.h"

namespace pelora {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

inline constexpr std::size_t kRowPadding = 16;

// One row of pixels as four separate planes of floats, equally spaced in one
// block (g = r + stride, b = g + stride, a = b + stride).
struct PlanarRow {
  float* r = nullptr;
  float* g = nullptr;
  float* b = nullptr;
  float* a = nullptr;
  std::size_t count = 0;  // padded: a multiple of kRowPadding
};

// ---------------------------------------------------------------- arguments

enum class ArgumentKind : std::uint8_t { number, integer, vector, integers };
const char* name(ArgumentKind kind);

using KernelArgument = std::variant<double, std::int64_t, std::vector<double>, std::vector<std::int64_t>>;

// The arguments of one application of a kernel, in the kernel's order.
class KernelArguments {
 public:
  KernelArguments() = default;
  KernelArguments(std::initializer_list<KernelArgument> values) : values_(values) {}
  explicit KernelArguments(std::vector<KernelArgument> values) : values_(std::move(values)) {}

  std::size_t size() const { return values_.size(); }
  const std::vector<KernelArgument>& values() const { return values_; }
  ArgumentKind kind(std::size_t index) const;
  // Typed access; the signature was checked by `apply`.
  double number(std::size_t index) const { return std::get<double>(values_.at(index)); }
  std::int64_t integer(std::size_t index) const { return std::get<std::int64_t>(values_.at(index)); }
  const std::vector<double>& vector(std::size_t index) const { return std::get<std::vector<double>>(values_.at(index)); }
  const std::vector<std::int64_t>& integers(std::size_t index) const {
    return std::get<std::vector<std::int64_t>>(values_.at(index));
  }

  bool operator==(const KernelArguments&) const = default;

 private:
  std::vector<KernelArgument> values_;
};

// A kernel applied with arguments of the wrong number or kinds: a
// programming error of the caller, thrown by `apply`.
struct KernelError : std::exception {
  explicit KernelError(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

// What an image made by a kernel was made from; tests and tools read it.
struct KernelApplication {
  std::string kernelName;
  KernelArguments arguments;
};

// ---------------------------------------------------------------- colour kernels

class ColorKernel : public std::enable_shared_from_this<ColorKernel> {
 public:
  // Processes one row in place.
  using RowFunction = std::function<void(const PlanarRow& row)>;
  // Turns checked arguments into the row function (precompute constants here).
  using Prepare = std::function<RowFunction(const KernelArguments& arguments)>;

  static std::shared_ptr<const ColorKernel> make(std::string name, std::vector<ArgumentKind> signature,
                                                 Prepare prepare);

  const std::string& name() const { return name_; }
  const std::vector<ArgumentKind>& signature() const { return signature_; }

  // The kernel over the input's extent. Throws KernelError on a signature
  // mismatch. A null input gives null.
  ImagePtr apply(const ImagePtr& input, const KernelArguments& arguments) const;
  // The kernel over `extent`: outside it the output is clear; inside it, where
  // the input is clear the kernel sees (0, 0, 0, 0).
  ImagePtr apply(const Rect& extent, const ImagePtr& input, const KernelArguments& arguments) const;

  RowFunction prepare(const KernelArguments& arguments) const;  // checks, then prepares

  // Marks a prepared row function as acting on each channel alone: every
  // colour channel's result depends on that channel's value only, the same
  // function for every pixel, and alpha passes through unchanged (tone
  // curves, powers, a colour matrix without cross terms). A run of such
  // kernels over an 8- or 16-bit or half-float source is then evaluated once
  // per code of the source, and opaque pixels look their results up.
  static RowFunction channelWise(RowFunction function);
  static bool isChannelWise(const RowFunction& function);

  // A row function with a cheaper variant for rows that go straight into
  // 8-bit codes (a display's bitmap). The variant may differ from `exact`
  // only by so little that no 8-bit code written moves by more than one,
  // and must, like every row function, compute each pixel on its own. A
  // render runs the variant only in the run of colour kernels that writes
  // an RGBA8 bitmap; everywhere else (kept intermediates, code tables,
  // floating-point and 16-bit outputs) it runs `exact`.
  static RowFunction withEightBitVariant(RowFunction exact, RowFunction eightBit);
  // The variant of `function` for rows written as 8-bit codes: `function`
  // itself when it has none.
  static const RowFunction& forEightBitCodes(const RowFunction& function);

 protected:
  ColorKernel(std::string name, std::vector<ArgumentKind> signature, Prepare prepare);

 private:
  std::string name_;
  std::vector<ArgumentKind> signature_;
  Prepare prepare_;
};
using ColorKernelRef = std::shared_ptr<const ColorKernel>;

// ---------------------------------------------------------------- composite kernels

class CompositeKernel : public std::enable_shared_from_this<CompositeKernel> {
 public:
  // Writes `output` from the same pixels of `inputs` (premultiplied).
  using RowFunction = std::function<void(std::span<const PlanarRow> inputs, const PlanarRow& output)>;
  using Prepare = std::function<RowFunction(const KernelArguments& arguments)>;

  static std::shared_ptr<const CompositeKernel> make(std::string name, std::size_t inputCount,
                                                     std::vector<ArgumentKind> signature, Prepare prepare);

  const std::string& name() const { return name_; }
  std::size_t inputCount() const { return inputCount_; }
  const std::vector<ArgumentKind>& signature() const { return signature_; }

  // Throws KernelError on a wrong number of inputs or a signature mismatch;
  // any null input gives null.
  ImagePtr apply(const Rect& extent, std::vector<ImagePtr> inputs, const KernelArguments& arguments) const;

  RowFunction prepare(const KernelArguments& arguments) const;

 protected:
  CompositeKernel(std::string name, std::size_t inputCount, std::vector<ArgumentKind> signature, Prepare prepare);

 private:
  std::string name_;
  std::size_t inputCount_;
  std::vector<ArgumentKind> signature_;
  Prepare prepare_;
};
using CompositeKernelRef = std::shared_ptr<const CompositeKernel>;

// ---------------------------------------------------------------- general kernels

// Premultiplied RGBA float pixels of a rectangle, interleaved; row 0 is the
// bottom row (y = rect.y) as in image coordinates.
struct TileView {
  PixelRect rect;
  float* data = nullptr;
  std::ptrdiff_t stride = 0;  // floats from one row to the next

  float* pixel(std::int64_t x, std::int64_t y) const {
    return data + (y - rect.y) * stride + (x - rect.x) * 4;
  }
  float* row(std::int64_t y) const { return data + (y - rect.y) * stride; }
};

struct ConstTileView {
  PixelRect rect;
  const float* data = nullptr;
  std::ptrdiff_t stride = 0;

  const float* pixel(std::int64_t x, std::int64_t y) const {
    return data + (y - rect.y) * stride + (x - rect.x) * 4;
  }
  const float* row(std::int64_t y) const { return data + (y - rect.y) * stride; }
  // The pixel at (x, y), clear outside the rectangle.
  PixelF read(std::int64_t x, std::int64_t y) const;
  // Bilinear sample at a point in image coordinates (pixel centres at +0.5),
  // clear outside the rectangle.
  PixelF sample(double x, double y) const;
};

struct GeneralKernelOptions {
  // Process the whole region a render needs in one call instead of tile by
  // tile (for work that cannot be split, such as a denoiser); the result is
  // held for the rest of the render.
  bool wholeRegion = false;
};

class GeneralKernel : public std::enable_shared_from_this<GeneralKernel> {
 public:
  // Tiles render in parallel: `regionOfInterest` and `process` of one
  // processor may run on several threads at once. They must not share
  // unsynchronised mutable state (count with atomics, collect under a lock).
  struct Processor {
    // The region of input `index` needed to compute `output`. The engine
    // reads the whole pixels this rectangle touches, clipped to the input.
    std::function<Rect(std::size_t index, const Rect& output)> regionOfInterest;
    // Computes every pixel of `output.rect`; `inputs[i]` covers at least the
    // region of interest of input i for that rectangle (clipped to where the
    // input has pixels).
    std::function<void(const TileView& output, std::span<const ConstTileView> inputs)> process;
  };
  using Prepare = std::function<Processor(const KernelArguments& arguments)>;

  using Options = GeneralKernelOptions;

  static std::shared_ptr<const GeneralKernel> make(std::string name, std::size_t inputCount,
                                                   std::vector<ArgumentKind> signature, Prepare prepare,
                                                   Options options = {});

  const std::string& name() const { return name_; }
  std::size_t inputCount() const { return inputCount_; }
  const std::vector<ArgumentKind>& signature() const { return signature_; }
  const Options& options() const { return options_; }

  ImagePtr apply(const Rect& extent, std::vector<ImagePtr> inputs, const KernelArguments& arguments) const;

  Processor prepare(const KernelArguments& arguments) const;

 protected:
  GeneralKernel(std::string name, std::size_t inputCount, std::vector<ArgumentKind> signature, Prepare prepare,
                Options options);

 private:
  std::string name_;
  std::size_t inputCount_;
  std::vector<ArgumentKind> signature_;
  Prepare prepare_;
  Options options_;
};
using GeneralKernelRef = std::shared_ptr<const GeneralKernel>;

// ---------------------------------------------------------------- registry

// The process-wide table of kernels by name. The engine's built-in kernels
// are there from the start:
// - "colorMatrix" (colour; vector of 20: red, green, blue and alpha vectors
//   of four weights each, then the bias; each output channel is the dot
//   product of its vector with the unpremultiplied (r, g, b, a) plus bias)
// - "gammaAdjust" (colour; number p: each colour channel c becomes
//   sign(c)·|c|^p)
// - "linearToSRGBToneCurve", "sRGBToneCurveToLinear" (colour; no arguments:
//   the sRGB curve, mirrored for negative values)
// - "sourceOver" (composite of foreground and background)
// - "blendWithMask" (composite of input, background and mask: input where the
//   mask's red is 1, background where it is 0)
class KernelRegistry {
 public:
  static KernelRegistry& shared();

  // Adds a kernel; a name already taken keeps its first kernel, reports a
  // runtime issue and returns that first kernel.
  ColorKernelRef add(ColorKernelRef kernel);
  CompositeKernelRef add(CompositeKernelRef kernel);
  GeneralKernelRef add(GeneralKernelRef kernel);

  // Null when no kernel of that shape has the name.
  ColorKernelRef colorKernel(std::string_view name) const;
  CompositeKernelRef compositeKernel(std::string_view name) const;
  GeneralKernelRef generalKernel(std::string_view name) const;

  std::vector<std::string> names() const;

  KernelRegistry(const KernelRegistry&) = delete;
  KernelRegistry& operator=(const KernelRegistry&) = delete;

 private:
  KernelRegistry();
  ~KernelRegistry();
  struct Storage;
  std::unique_ptr<Storage> storage_;
};

}  // namespace pelora
