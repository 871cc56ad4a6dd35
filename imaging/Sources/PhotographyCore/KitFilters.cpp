/*
 * Runs tone, colour and compositing adjustments on images through kernels looked up by name. An
 * apply function fills a short-lived filter through string keys and asks it for an image; the
 * filter gives null when an input is unset, hands the image back for some settings that change
 * nothing, or packs its settings into an argument list for a kernel. A kernel unpacks that list
 * once by position and returns a function that runs over pixel rows, so both sides must agree on
 * the order. The kernels live in a shared registry that the two load functions fill on first use;
 * the matrix, power and sRGB kernels are taken straight from it.
 */
#include "PhotographyCore/KitFilters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PhotographyCore/BlendMath.h"
#include "PhotographyCore/ColorCube.h"

namespace pelora {

namespace {

// Passes on access to the same channel data without copying pixels, so an operator that writes
// through the result edits the row in place.
ColourRow colourRow(const PlanarRow& row) { return {row.r, row.g, row.b, row.a, row.count}; }

using K = ArgumentKind;

// Entries absent from a short list stay -1 and those past the third are ignored: {0, 2} becomes
// {0, 2, -1}. Values narrow to 8 bits, so they must lie in −128...127.
std::array<std::int8_t, 3> selectorArgument(const KernelArguments& args, std::size_t index) {
  const auto& values = args.integers(index);
  std::array<std::int8_t, 3> selector{-1, -1, -1};
  for (std::size_t i = 0; i < 3 && i < values.size(); ++i) selector[i] = static_cast<std::int8_t>(values[i]);
  return selector;
}

// Components beyond the end of a short vector keep the defaults of PixelF; values after the fourth
// are ignored.
PixelF pixelArgument(const KernelArguments& args, std::size_t index) {
  const auto& v = args.vector(index);
  PixelF p;
  for (std::size_t i = 0; i < 4 && i < v.size(); ++i) component(p, i) = static_cast<float>(v[i]);
  return p;
}

// Forward and inverse share the type F, so both must have the same signature. The direction is
// settled when the arguments are bound, which keeps that choice out of the pixel loop.
template <class F>
ColorKernelRef gammaKernel(const char* name, F forward, F inverse) {
  return ColorKernel::make(name, {K::integer}, [forward, inverse](const KernelArguments& args) {
    // Exactly 1 selects the inverse; any other integer runs the forward curve.
    const bool inverted = args.integer(0) == 1;
    const auto f = inverted ? inverse : forward;
    return ColorKernel::RowFunction([f](const PlanarRow& row) {
      mapColourChannels(colourRow(row), [f](float x) { return static_cast<float>(f(x)); });
    });
  });
}

// Registers the kit's kernels once per process.
void registerKitKernels() {
  // The language runs a static local's initialiser once, even when several threads arrive
  // together, and the others wait for it. The lambda must not call loadColorKernel or
  // loadCompositeKernel, since they would re-enter this same initialisation, which is undefined
  // behaviour.
  static const bool registered = [] {
    auto& registry = KernelRegistry::shared();
    registry.add(ColorKernel::make("contrast", {K::number, K::number}, [](const KernelArguments& args) {
      const double amount = args.number(0), pivot = args.number(1);
      return ColorKernel::RowFunction(
          [amount, pivot](const PlanarRow& row) { applyContrastPixels(amount, pivot, colourRow(row)); });
    }));
    using ToneRow = void (*)(double, std::array<std::int8_t, 3>, const ColourRow&);
    // The three tone operators share one signature, so a single loop registers them and
    // channelTone can address them by name with the same argument list.
    const std::pair<const char*, ToneRow> tones[] = {
        {"gain", applyGainPixels}, {"lift", applyLiftPixels}, {"offset", applyOffsetPixels}};
    for (const auto& [name, function] : tones) {
      // The registered factory outlives this table, so it captures its own copy of the function
      // pointer.
      const ToneRow f = function;
      registry.add(ColorKernel::make(name, {K::number, K::integers}, [f](const KernelArguments& args) {
        const double amount = args.number(0);
        const auto selector = selectorArgument(args, 1);
        return ColorKernel::RowFunction(
            [f, amount, selector](const PlanarRow& row) { f(amount, selector, colourRow(row)); });
      }));
    }
    registry.add(gammaKernel("gamma_aces_cct", &gamma::acesCctForward, &gamma::acesCctInverse));
    registry.add(gammaKernel("gamma_slog", &gamma::sLogForward, &gamma::sLogInverse));
    registry.add(gammaKernel("gamma_slog3", &gamma::sLog3Forward, &gamma::sLog3Inverse));
    // The five numbers are told apart by position alone: amount, midpoint, outputScale, s0, scale,
    // as CILogisticalSigmoidCustomFilter lists them. They are all of one kind, so two swapped
    // entries would still match the declared kinds.
    registry.add(ColorKernel::make("logisticalSigmoidCustom", {K::number, K::number, K::number, K::number, K::number},
                                   [](const KernelArguments& args) {
                                     const LogisticalSigmoidCustomArguments a{args.number(0), args.number(1),
                                                                              args.number(2), args.number(3),
                                                                              args.number(4)};
                                     return ColorKernel::RowFunction([a](const PlanarRow& row) {
                                       applyLogisticalSigmoidCustomPixels(a, colourRow(row));
                                     });
                                   }));
    // The channel comes first here and the amount second, unlike the tone kernels, which lead with
    // the amount.
    registry.add(ColorKernel::make("logisticalSigmoidFlong", {K::integer, K::number}, [](const KernelArguments& args) {
      const int channel = static_cast<int>(args.integer(0));
      const double amount = args.number(1);
      return ColorKernel::RowFunction([channel, amount](const PlanarRow& row) {
        applyLogisticalSigmoidFlongPixels(channel, amount, colourRow(row));
      });
    }));
    // Each enable flag is followed by its own pixel: black flag, black pixel, white flag, white
    // pixel. Only the integer 1 switches a point on.
    registry.add(ColorKernel::make("sdrClippingIndicator", {K::integer, K::vector, K::integer, K::vector},
                                   [](const KernelArguments& args) {
                                     ImageSDRClippingInput input;
                                     input.isBlackPointEnabled = args.integer(0) == 1;
                                     input.blackPointPixel = pixelArgument(args, 1);
                                     input.isWhitePointEnabled = args.integer(2) == 1;
                                     input.whitePointPixel = pixelArgument(args, 3);
                                     return ColorKernel::RowFunction([input](const PlanarRow& row) {
                                       applySDRClippingPixels(input, colourRow(row));
                                     });
                                   }));
    registry.add(ColorKernel::make("passthrough", {}, [](const KernelArguments&) {
      // Row functions edit in place, so an empty body leaves the pixels as they were.
      return ColorKernel::RowFunction([](const PlanarRow&) {});
    }));
    // A colour cube: the table's floats, its dimension, and 1 to extrapolate.
    registry.add(ColorKernel::make("colorCube", {K::vector, K::integer, K::integer}, [](const KernelArguments& args) {
      // The table arrives as doubles and is narrowed to floats. The cube is prepared while the
      // arguments are bound and moved into the row function, so rows share one prepared table
      // instead of rebuilding it.
      const auto& data = args.vector(0);
      ColorCube cube{static_cast<int>(args.integer(1)), std::vector<float>(data.begin(), data.end())};
      return ColorKernel::RowFunction(
          [f = prepareColorCube(std::move(cube), args.integer(2) == 1)](const PlanarRow& row) { f(colourRow(row)); });
    }));
    // Three per-channel tone curves: red, green and blue samples (n each,
    // evenly spaced over 0…1, inputs clamped to it), then n.
    registry.add(ColorKernel::make("toneCurves", {K::vector, K::integer}, [](const KernelArguments& args) {
      // With n = 3 the vector holds nine samples: 0...2 red, 3...5 green, 6...8 blue. As with the
      // cube, preparation happens once per binding and not per row.
      const auto& data = args.vector(0);
      auto f = prepareToneCurves(std::vector<float>(data.begin(), data.end()), static_cast<int>(args.integer(1)),
                                 false);
      return ColorKernel::channelWise(ColorKernel::RowFunction([f](const PlanarRow& row) { f(colourRow(row)); }));
    }));
    // Input 0 supplies L and the output alpha, input 1 supplies a and b;
    // CIMergeLABLuminanceWithColor passes them in that order.
    registry.add(CompositeKernel::make("mergeLwithABkernel", 2, {}, [](const KernelArguments&) {
      return CompositeKernel::RowFunction([](std::span<const PlanarRow> in, const PlanarRow& out) {
        const PlanarRow &l = in[0], &c = in[1];
        for (std::size_t i = 0; i < out.count; ++i) {
          // Both inputs are premultiplied: take L at the luminance image's
          // alpha and a, b rescaled from the colour image's.
          const float ca = c.a[i];
          // A stored a of 10 at colour alpha 0.5 stands for 20. With luminance alpha 0.25 the
          // scale is 0.5, giving 5, which is again 20 at the new alpha. Zero colour alpha holds no
          // recoverable colour, so a and b become 0 instead of dividing by zero.
          const float scale = ca > 0 ? l.a[i] / ca : 0.0f;
          out.r[i] = l.r[i];
          out.g[i] = c.g[i] * scale;
          out.b[i] = c.b[i] * scale;
          out.a[i] = l.a[i];
        }
      });
    }));
    const std::pair<const char*, ImageBlendMode> modes[] = {{"colorBlendMode", ImageBlendMode::color},
                                                           {"luminosityBlendMode", ImageBlendMode::luminosity},
                                                           {"multiplyBlendMode", ImageBlendMode::multiply},
                                                           {"screenBlendMode", ImageBlendMode::screen}};
    for (const auto& [name, blendMode] : modes) {
      const ImageBlendMode mode = blendMode;
      registry.add(CompositeKernel::make(name, 2, {}, [mode](const KernelArguments&) {
        return CompositeKernel::RowFunction([mode](std::span<const PlanarRow> in, const PlanarRow& out) {
          // Input order matters: the first image is the upper layer, the second the one beneath
          // it.
          const PlanarRow &upper = in[0], &lower = in[1];
          for (std::size_t i = 0; i < out.count; ++i) {
            const PixelF p = blendPremultiplied(mode, {upper.r[i], upper.g[i], upper.b[i], upper.a[i]},
                                                {lower.r[i], lower.g[i], lower.b[i], lower.a[i]});
            out.r[i] = p.r, out.g[i] = p.g, out.b[i] = p.b, out.a[i] = p.a;
          }
        });
      }));
    }
    return true;
  }();
  (void)registered;
}

// Ends the process, so the load functions need no return after it and their callers can use the
// result without a null check. The name is printed with an explicit length because a string_view
// need not end in a zero byte.
[[noreturn]] void missingKernel(std::string_view name) {
  std::fprintf(stderr, "Fatal error: KitFilters.cpp: no kernel named \"%.*s\"\n", static_cast<int>(name.size()),
               name.data());
  std::abort();
}

// Covers filters that take just a config and an image. std::any records the exact type, so the
// values go in as Config and ImagePtr, without conversion. The order of the two calls does not
// matter, because outputImage reads both afterwards.
template <class Filter, class Config>
ImagePtr runFilter(const ImagePtr& image, const Config& config) {
  Filter filter;
  filter.setValue("inputConfig", config);
  filter.setValue("inputImage", image);
  return filter.outputImage();
}

// Shared path for gain, lift and offset. The selector is widened to 64-bit integers for the
// argument list, and selectorArgument narrows it again inside the kernel.
ImagePtr channelTone(const char* kernel, const ImagePtr& image, const ChannelToneInput& input, double neutral) {
  // An exact comparison: only the precise neutral value returns the same image with no kernel
  // added, while an amount a hair away still runs one.
  if (input.amount == neutral) return image;
  const auto selector = channelSelector(input.channels);
  return loadColorKernel(kernel)->apply(
      image, {input.amount, std::vector<std::int64_t>{selector[0], selector[1], selector[2]}});
}

std::vector<double> pixelVector(const PixelF& p) { return {p.r, p.g, p.b, p.a}; }

}  // namespace

// Registration comes before the lookup, so whichever load happens first fills the registry. An
// unknown name aborts; this never returns null.
ColorKernelRef loadColorKernel(std::string_view name) {
  registerKitKernels();
  if (auto kernel = KernelRegistry::shared().colorKernel(name)) return kernel;
  missingKernel(name);
}

CompositeKernelRef loadCompositeKernel(std::string_view name) {
  registerKitKernels();
  if (auto kernel = KernelRegistry::shared().compositeKernel(name)) return kernel;
  missingKernel(name);
}

// ------------------------------------------------------------ filters

namespace {

// A linear contrast straight after a colour matrix folds into the matrix
// when the graph is built, so pixels run one kernel fewer:
//   pivot + a·(M·c + bias − pivot) = (a·M)·c + (a·bias + (1 − a)·pivot)
// on the colour rows; the alpha row stays the matrix's own. The folded
// matrix differs from the two kernels only by float rounding. A contrast
// that leaves pixels unchanged (amount 1, or not finite) is not folded.
ImagePtr contrastApplied(const ImagePtr& image, double amount, double pivot) {
  // Null for a null image or one without a kernel application of its own; both take the ordinary
  // kernel at the end.
  const KernelApplication* made = image ? image->kernelApplication() : nullptr;
  const bool changes = amount != 1 && std::isfinite(amount) && std::isfinite(pivot);
  // Folding steps back to the matrix's own input, so it needs exactly one input, and that input
  // must cover the same extent as the image being adjusted.
  if (changes && made && made->kernelName == "colorMatrix" && image->inputs().size() == 1 &&
      image->inputs()[0]->extent() == image->extent()) {
    // A copy, so the image that already holds this matrix keeps its arguments and can still be
    // used elsewhere.
    std::vector<double> m = made->arguments.vector(0);
    // Layout: four rows of four factors at 0...15, then the biases at 16...19. Only rows 0...2 and
    // biases 16...18 are changed below.
    if (m.size() == 20) {
      for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 4; ++k) m[4 * row + k] *= amount;
        // With amount 2, pivot 0.5 and bias 0.1 the new bias is 0.2 − 0.5 = −0.3. If the factors
        // contribute 0.6, the two steps give 0.7 and then 0.9; the folded row gives 1.2 − 0.3 =
        // 0.9.
        m[16 + row] = amount * m[16 + row] + (1 - amount) * pivot;
      }
      return KernelRegistry::shared().colorKernel("colorMatrix")->apply(image->inputs()[0], {std::move(m)});
    }
  }
  return loadColorKernel("contrast")->apply(image, {amount, pivot});
}

}  // namespace

// Amount 1 is not cut short here as the neutral amounts of gain, lift and offset are: it still
// goes through the contrast kernel.
ImagePtr CISimpleContrastFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  return contrastApplied(*inputImage_, inputConfig_->amount, inputConfig_->pivot);
}

ImagePtr CIGainFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  return channelTone("gain", *inputImage_, *inputConfig_, GainInput::neutralAmount);
}

ImagePtr CILiftFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  return channelTone("lift", *inputImage_, *inputConfig_, LiftInput::neutralAmount);
}

ImagePtr CIOffsetFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  return channelTone("offset", *inputImage_, *inputConfig_, OffsetInput::neutralAmount);
}

// Each curve picks its own route: the linear curve and exponent 1 return the input image whichever
// direction is asked for, the camera and ACES curves take the direction as an argument, and the
// power curve folds it into its exponent.
ImagePtr CIGammaFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  const ImagePtr& image = *inputImage_;
  const GammaInput& input = *inputConfig_;
  const std::int64_t direction = input.isInverted ? 1 : 0;
  using Kind = GammaCurve::Kind;
  switch (input.curve.kind) {
    case Kind::linear: return image;
    case Kind::pow: {
      if (input.curve.exponent == 1) return image;
      // Rounded to float and widened again, so the kernel receives a power of float precision even
      // though its argument is a double.
      const float power = static_cast<float>(gamma::powFilterPower(input.curve.exponent, input.isInverted));
      return KernelRegistry::shared().colorKernel("gammaAdjust")->apply(image, {static_cast<double>(power)});
    }
    case Kind::aces_cct: return loadColorKernel("gamma_aces_cct")->apply(image, {direction});
    case Kind::sLog: return loadColorKernel("gamma_slog")->apply(image, {direction});
    case Kind::sLog3: return loadColorKernel("gamma_slog3")->apply(image, {direction});
    // The two sRGB directions are separate kernels, so the direction chooses a name and the
    // argument list stays empty.
    case Kind::sRGB:
      return KernelRegistry::shared()
          .colorKernel(input.isInverted ? "sRGBToneCurveToLinear" : "linearToSRGBToneCurve")
          ->apply(image, {});
  }
  return image;
}

ImagePtr CILogisticalSigmoidCustomFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  const auto a = sigmoid::customArguments(*inputConfig_);
  return loadColorKernel("logisticalSigmoidCustom")
      ->apply(*inputImage_, {a.amount, a.midpoint, a.outputScale, a.s0, a.scale});
}

// Takes only the channel; any other key that gets here is ignored.
void CILogisticalSigmoidFilter::setOtherValue(std::string_view key, const std::any& value) {
  if (key == "inputChannel") detail::storeInput(inputChannel_, value);
}

ImagePtr CILogisticalSigmoidFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  // Without an explicit channel, channel 0 is used.
  return loadColorKernel("logisticalSigmoidFlong")
      ->apply(*inputImage_, {static_cast<std::int64_t>(inputChannel_.value_or(0)), inputConfig_->amount});
}

ImagePtr CIImageSDRClippingFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  const auto& c = *inputConfig_;
  // The flags become 64-bit 1 or 0, the values the kernel compares against, in the flag, pixel,
  // flag, pixel order it unpacks.
  return loadColorKernel("sdrClippingIndicator")
      ->apply(*inputImage_, {std::int64_t{c.isBlackPointEnabled ? 1 : 0}, pixelVector(c.blackPointPixel),
                             std::int64_t{c.isWhitePointEnabled ? 1 : 0}, pixelVector(c.whitePointPixel)});
}

// There is no config, so keys other than the image have no effect.
void CIPassthroughFilter::setValue(std::string_view key, const std::any& value) {
  if (key == "inputImage") detail::storeInput(inputImage_, value);
}

ImagePtr CIPassthroughFilter::outputImage() const {
  // An input may be set and still hold a null image, so presence and pointer are both tested.
  if (!inputImage_ || !*inputImage_) return nullptr;
  return loadColorKernel("passthrough")->apply(*inputImage_, {});
}

void CIMergeLABLuminanceWithColor::setValue(std::string_view key, const std::any& value) {
  if (key == "luminanceChannelLabInputImage") detail::storeInput(luminance_, value);
  if (key == "colorChannelsLabInputImage") detail::storeInput(colour_, value);
}

ImagePtr CIMergeLABLuminanceWithColor::outputImage() const {
  if (!luminance_ || !colour_ || !*luminance_ || !*colour_) return nullptr;
  // The result covers the luminance image's extent, whatever the extent of the colour image.
  return loadCompositeKernel("mergeLwithABkernel")->apply((*luminance_)->extent(), {*luminance_, *colour_}, {});
}

// ------------------------------------------------------------ apply operations

ImagePtr applyContrast(const ImagePtr& image, const ContrastInput& input) {
  return runFilter<CISimpleContrastFilter>(image, input);
}

// The plan holds one of three outcomes: nothing to do, a sigmoid, or a plain contrast. A fourth
// alternative added to the plan would reach std::get and throw std::bad_variant_access, so it
// needs its own branch here.
ImagePtr applyContrast(const ImagePtr& image, const CompoundContrastInput& input) {
  const CompoundContrastPlan plan = compoundContrastPlan(input);
  if (std::holds_alternative<CompoundContrastIdentity>(plan)) return image;
  if (const auto* sigmoid = std::get_if<LogisticalSigmoidCustomInput>(&plan))
    return applyLogisticalSigmoid(image, *sigmoid);
  return applyContrast(image, std::get<ContrastInput>(plan));
}

ImagePtr applyGain(const ImagePtr& image, const GainInput& input) { return runFilter<CIGainFilter>(image, input); }
ImagePtr applyLift(const ImagePtr& image, const LiftInput& input) { return runFilter<CILiftFilter>(image, input); }
ImagePtr applyOffset(const ImagePtr& image, const OffsetInput& input) {
  return runFilter<CIOffsetFilter>(image, input);
}
ImagePtr applyGamma(const ImagePtr& image, const GammaInput& input) { return runFilter<CIGammaFilter>(image, input); }
ImagePtr applyGamma(const ImagePtr& image, const GammaCurve& curve) { return applyGamma(image, GammaInput{curve, false}); }
ImagePtr applyGamma(const ImagePtr& image, const PowerGammaInput& input) {
  return applyGamma(image, input.gammaInput());
}
ImagePtr applyLogisticalSigmoid(const ImagePtr& image, const LogisticalSigmoidCustomInput& input) {
  return runFilter<CILogisticalSigmoidCustomFilter>(image, input);
}
// Filled by hand because runFilter has no place for the third key. All three keys must be set
// before outputImage is called.
ImagePtr applyLogisticalSigmoid(const ImagePtr& image, int channel, const LogisticalSigmoidFlongInput& input) {
  CILogisticalSigmoidFilter filter;
  filter.setValue("inputConfig", input);
  filter.setValue("inputImage", image);
  filter.setValue("inputChannel", channel);
  return filter.outputImage();
}
ImagePtr applySDRClipping(const ImagePtr& image, const ImageSDRClippingInput& input) {
  return runFilter<CIImageSDRClippingFilter>(image, input);
}
ImagePtr applyPassthrough(const ImagePtr& image) {
  CIPassthroughFilter filter;
  filter.setValue("inputImage", image);
  return filter.outputImage();
}
ImagePtr applyMergeLabLuminanceWithColor(const ImagePtr& luminanceLab, const ImagePtr& colorLab) {
  CIMergeLABLuminanceWithColor filter;
  filter.setValue("luminanceChannelLabInputImage", luminanceLab);
  filter.setValue("colorChannelsLabInputImage", colorLab);
  return filter.outputImage();
}

// Entry m[c][i] goes to position 4·c + i, and the fifth column to 16 + c: m[1][2] lands at 6,
// m[1][4] at 17. contrastApplied relies on this layout when it folds a contrast into the matrix.
ImagePtr applyColorMatrix(const ImagePtr& image, const KitColorMatrix& m) {
  // The engine's matrix takes the red, green, blue and alpha vectors, then the bias.
  std::vector<double> values;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) values.push_back(m.m[c][i]);
  for (int c = 0; c < 4; ++c) values.push_back(m.m[c][4]);
  return KernelRegistry::shared().colorKernel("colorMatrix")->apply(image, {std::move(values)});
}

// The curve must come before the scaling: it is not linear, so multiplying by 100 first would give
// other values. An encoded red of 0.5 adds 50 to the first channel, while the green and blue
// diagonals are set to 0; entries not written keep the defaults of KitColorMatrix.
ImagePtr approximateLabGammaAndRangeForLuminance(const ImagePtr& image) {
  const ImagePtr encoded = KernelRegistry::shared().colorKernel("linearToSRGBToneCurve")->apply(image, {});
  KitColorMatrix m;
  m.m[0][0] = 100;
  m.m[1][1] = 0;
  m.m[2][2] = 0;
  return applyColorMatrix(encoded, m);
}

// The result comes from the matrix kernel, so a contrast applied directly to it can be folded in
// by contrastApplied; the same holds for the monochrome mixer.
ImagePtr applyLabColor(const ImagePtr& image, const LabColorInput& input) {
  return applyColorMatrix(image, input.colorMatrix());
}
ImagePtr applyMonochromeMixer(const ImagePtr& image, const MonochromeMixerInput& input) {
  return applyColorMatrix(image, input.colorMatrix());
}

}  // namespace pelora
