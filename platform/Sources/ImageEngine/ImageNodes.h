// Internal to the engine: the concrete kinds of image node. Other modules
// use Image and the kernels, never these.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ImageEngine/Image.h"

namespace pelora::engine {

// Defines the nodes of an image graph: a bitmap or a constant colour starts a chain, and the other
// nodes take one or more input images. What a node declares here is fixed at construction in const
// members, so renders can read it without a lock. The one exception is the table cache of
// ColorKernelImage, which changes through a const node and has its own mutex.
struct ImageFactory;
struct CodeTable;

class BitmapImage final : public Image {
 public:
  BitmapImage(Bitmap bitmap, ColorProfileRef colorSpace, AlphaMode alpha);
  const Bitmap bitmap;
  const AlphaMode alpha;
};

class ConstantImage final : public Image {
 public:
  explicit ConstantImage(const PixelF& premultiplied);
  // Colour is already scaled by alpha: red at half opacity is 0.5, 0, 0, 0.5.
  const PixelF premultiplied;
};

// Keeps no copy of the rect as a field of its own; the node's type alone marks it as a crop.
class CropImage final : public Image {
 public:
  CropImage(const ImagePtr& input, const Rect& rect);
};

class TransformImage final : public Image {
 public:
  TransformImage(const ImagePtr& input, const AffineTransform& transform, std::optional<bool> highQualityDownsample,
                 Sampling sampling = Sampling::linear);
  const AffineTransform transform;
  // Declared after transform, so it is initialised second and may be computed from it; keep this
  // order.
  const AffineTransform inverse;
  // Has three states: empty is distinct from false. Testing the optional itself is true even when
  // it holds false, so read the value separately.
  const std::optional<bool> highQualityDownsample;
  const Sampling sampling;
};

class ClampImage final : public Image {
 public:
  explicit ClampImage(const ImagePtr& input);
};

class LanczosImage final : public Image {
 public:
  LanczosImage(const ImagePtr& input, double scaleX, double scaleY);
  const double scaleX;
  const double scaleY;
};

class ColorKernelImage final : public Image {
 public:
  ColorKernelImage(const Rect& extent, const ImagePtr& input, ColorKernelRef kernel, KernelArguments arguments,
                   ColorKernel::RowFunction row, ColorProfileRef colorSpace);
  // Points into this node, so the result is valid only while the node lives.
  const KernelApplication* kernelApplication() const override { return &application; }
  const ColorKernelRef kernel;
  const KernelApplication application;
  const ColorKernel::RowFunction row;
  // The code tables of channel-wise runs this node tops, made by the
  // renderer on first use and kept for later renders.
  mutable std::mutex tablesMutex;
  // Hold tablesMutex to read or change the vector. Shared ownership lets a render that copied a
  // pointer go on using its table after unlocking, and lets CodeTable stay incomplete here.
  mutable std::vector<std::shared_ptr<CodeTable>> tables;
};

class CompositeKernelImage final : public Image {
 public:
  CompositeKernelImage(const Rect& extent, std::vector<ImagePtr> inputs, CompositeKernelRef kernel,
                       KernelArguments arguments, CompositeKernel::RowFunction row);
  const KernelApplication* kernelApplication() const override { return &application; }
  const CompositeKernelRef kernel;
  const KernelApplication application;
  const CompositeKernel::RowFunction row;
};

class GeneralKernelImage final : public Image {
 public:
  GeneralKernelImage(const Rect& extent, std::vector<ImagePtr> inputs, GeneralKernelRef kernel,
                     KernelArguments arguments, GeneralKernel::Processor processor);
  const KernelApplication* kernelApplication() const override { return &application; }
  const GeneralKernelRef kernel;
  const KernelApplication application;
  // A Processor stands where the colour and composite nodes hold a RowFunction.
  const GeneralKernel::Processor processor;
};

class IntermediateImage final : public Image {
 public:
  IntermediateImage(const ImagePtr& input, bool cache);
  const bool cache;
};

class ReductionImage final : public Image {
 public:
  enum class Operation { average, minMax };
  ReductionImage(const ImagePtr& input, Operation operation, const PixelRect& region);
  const Operation operation;
  const PixelRect region;
};

}  // namespace pelora::engine
