/*
 * Resolves effective edit settings into filter inputs and wraps them in functions from image to
 * image. lookGraph walks the graph and asks toolFunction for the function of each node;
 * toolFunction finds out which tool's settings the node holds and hands them to the matching
 * builder. Settings are read when the function is built and captured by value, so a changed edit
 * needs newly built functions. The vignette differs: it captures settings and geometry and works
 * out its input on each call, because its placement depends on the extent of the image it
 * receives.
 */
#include "ImageRendering/LookNodes.h"

#include <algorithm>

#include "DRT2499/DRT2499Filters.h"
#include "EffectKernels/Border.h"
#include "EffectKernels/Glow.h"
#include "EffectKernels/Sharpen.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

BitmapFilterNode::Filter baseGradeFunction(const EffectiveValue<Edits>& edits) {
  const Control<BaseGrade>& control = edits.base.baseGrade;
  // The control's own switch is passed as the value's switch and is also folded into the parent
  // state, so turning off either the edits or the base-grade control puts the grade out of force.
  const EffectiveValue<BaseGrade> grade(control.value, control.isEnabled, edits.isEnabled() && control.isEnabled);
  // The arguments go by position, in the order contrastFunction uses: lift 0, power 1, gain 1,
  // contrast, pivot 0, saturation, offset 0, shadow, highlight. Power and gain multiply or raise,
  // so their neutral value is 1 and not 0.
  const DRT2499IntermediateGradingInput input(0, 1, 1, grade.controlValue(&BaseGrade::contrast).amount, 0,
                                              grade.controlValue(&BaseGrade::saturation).amount, 0,
                                              grade.controlValue(&BaseGrade::shadow).amount,
                                              grade.controlValue(&BaseGrade::highlight).amount);
  return [input](const ImagePtr& image) { return applyingDRT2499IntermediateGrade(image, input); };
}

BitmapGraph lookGraph(const EffectiveValue<IntermediateGraph>& graph, const GeometryTransform& toolGeometry) {
  BitmapGraph result;
  const auto nodes = graph.nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const EffectiveValue<IntermediateNode> node = nodes[i];
    // A node that is not in force is still appended, with its function built and its enabled flag
    // false. The result therefore has as many nodes as the source graph, in matching positions.
    result.append(BitmapNode(node.base.id, node.base.name, node.isEnabled(),
                             BitmapFilterNode(node.base.id, std::nullopt, toolFunction(node, toolGeometry))));
  }
  return result;
}

GrainInput grainInput(const EffectiveValue<Grain>& settings) {
  // The gains are gated as one record. Their amounts are then read directly from the stored
  // values, so switches on the single gains have no say here, unlike the settings read through
  // controlValue below.
  const Grain::Gains gains = settings.memberOrBaseDefault(&Grain::gains);
  // Clamping must come before the formula in the last gain: a stored amount of 5 becomes 2 and
  // gives 6, where the raw formula would give 15 / -2 = -7.5.
  const double b = std::clamp(gains.base.value.amount, Grain::Gains::Base::range.lowerBound,
                              Grain::Gains::Base::range.upperBound);
  GrainInput input;
  input.seed = settings.base.seed;
  input.blur = settings.controlValue(&Grain::preGrainBlur).amount;
  input.scale = settings.controlValue(&Grain::size).amount;
  input.shadowContrast = settings.controlValue(&Grain::tonalBias).amount;
  input.colorGrain = settings.controlValue(&Grain::colorGrain).amount;
  // Red, green and blue pass through unclamped; the fourth gain grows faster than its amount: b =
  // 0 gives 0, b = 1 gives 3 / 2 = 1.5 and b = 2 gives 6 / 1 = 6.
  input.gains = {gains.red.value.amount, gains.green.value.amount, gains.blue.value.amount, 3 * b / (3 - b)};
  return input;
}

VignetteInput vignetteInput(const EffectiveValue<Vignette>& settings, const GeometryTransform& toolGeometry,
                            const Rect& extent) {
  VignetteInput input;
  const Vignette::Mode mode = settings.controlValue(&Vignette::mode);
  // A mode that is neither lens nor print leaves input.mode at the default of VignetteInput.
  if (const auto* lens = mode.asLens()) {
    input.mode = VignetteCircular{lens->aspectRatio.value.amount};
  } else if (const auto* print = mode.asPrint()) {
    // The ratio is that of the whole incoming image, not of the crop: an extent of 3000 by 2000
    // gives 1.5. The lens case takes its ratio from the settings instead.
    input.mode = VignetteSquircular{extent.width / extent.height, print->cornerRadius.value.amount};
  }
  // The crop is worked out for the size of the image at hand, so the same geometry places the
  // vignette on a small preview and on a full-size render alike.
  const CropCalculation crop = toolGeometry.crop.calculation(Size{extent.width, extent.height});
  input.cropRect = crop.cropRect;
  input.cropRotation = crop.rotationRadians;
  input.cropScale = crop.rotationScale;
  input.exposure = settings.controlValue(&Vignette::exposure).amount;
  input.size = settings.controlValue(&Vignette::size).amount;
  input.softness = settings.controlValue(&Vignette::softness).amount;
  input.temperature = settings.controlValue(&Vignette::temperature).amount;
  input.tint = settings.controlValue(&Vignette::tint).amount;
  return input;
}

namespace {

// Maps a base curve to its split-tone input. The switch has no default label, so compilers that
// warn about unhandled enumerators point here when an option is added. filmResponseFunction
// returns before calling this for the linear curve.
DRT2499IntermediateSplitToneInput look(FilmResponse::BaseCurveOption option) {
  using O = FilmResponse::BaseCurveOption;
  using L = DRT2499IntermediateSplitToneInput;
  switch (option) {
    case O::cinemaNegative: return L::cinemaNegative;
    case O::classicPrintV1: return L::classicPrintV1;
    case O::classicPrintV2: return L::classicPrintV2;
    case O::classicPrintV3: return L::classicPrintV3;
    case O::classicPrintV4: return L::classicPrintV4;
    case O::classicPrintV5: return L::classicPrintV5;
    case O::classicReversal: return L::classicReversal;
    case O::cprint: return L::cprint;
    case O::cristal: return L::cristal;
    case O::instantFilm: return L::instantFilm;
    case O::nippon: return L::nippon;
    case O::strongBW: return L::strongBW;
    case O::linear: break;
  }
  return L::cinemaNegative;  // not reached: linear never tones
}

BitmapFilterNode::Filter borderFunction(const EffectiveValue<Border>& s) {
  // The values are matched to the fields of BorderInput by position, so a reordering there must be
  // repeated here.
  const BorderInput input{s.controlValue(&Border::exposure).amount, s.controlValue(&Border::temperature).amount,
                          s.controlValue(&Border::tint).amount,     s.controlValue(&Border::blur).amount,
                          s.controlValue(&Border::thickness).amount, s.controlValue(&Border::radius).amount,
                          s.controlValue(&Border::aspectRatio).amount};
  return [input](const ImagePtr& image) { return input.apply(image); };
}

BitmapFilterNode::Filter colorControlsFunction(const EffectiveValue<ColorControls>& s) {
  using C = ColorControls;
  // Record-gated: the stored ranges when in force, the default range otherwise.
  const auto dim = [&](C::Dim C::*member) { return s.isEnabled() ? s.base.*member : C::Dim::defaultValue(); };
  const C::Dim red = dim(&C::red), skin = dim(&C::skin), yellow = dim(&C::yellow), green = dim(&C::green),
               cyan = dim(&C::cyan), blue = dim(&C::blue), magenta = dim(&C::magenta);
  // Twenty-two values by position: the base saturation, then seven hues, seven saturations and
  // seven luminances, each group running red, skin, yellow, green, cyan, blue, magenta. Two
  // swapped arguments could still compile and would only show as wrong colours.
  const DRT2499IntermediateHuevsInput input(
      s.controlValue(&C::baseSat).amount, red.hue.value.amount, skin.hue.value.amount, yellow.hue.value.amount,
      green.hue.value.amount, cyan.hue.value.amount, blue.hue.value.amount, magenta.hue.value.amount,
      red.sat.value.amount, skin.sat.value.amount, yellow.sat.value.amount, green.sat.value.amount,
      cyan.sat.value.amount, blue.sat.value.amount, magenta.sat.value.amount, red.lum.value.amount,
      skin.lum.value.amount, yellow.lum.value.amount, green.lum.value.amount, cyan.lum.value.amount,
      blue.lum.value.amount, magenta.lum.value.amount);
  return [input](const ImagePtr& image) { return applyingDRT2499IntermediateHuevs(image, input); };
}

BitmapFilterNode::Filter contrastFunction(const EffectiveValue<Contrast>& s) {
  using C = Contrast;
  // Uses the same filter as baseGradeFunction, but takes all nine values from controls, each gated
  // by its own switch.
  const DRT2499IntermediateGradingInput input(
      s.controlValue(&C::lift).amount, s.controlValue(&C::power).amount, s.controlValue(&C::gain).amount,
      s.controlValue(&C::contrastAmount).amount, s.controlValue(&C::contrastPivot).amount,
      s.controlValue(&C::saturation).amount, s.controlValue(&C::offset).amount, s.controlValue(&C::shadow).amount,
      s.controlValue(&C::highlight).amount);
  return [input](const ImagePtr& image) { return applyingDRT2499IntermediateGrade(image, input); };
}

BitmapFilterNode::Filter diffusionFunction(const EffectiveValue<Diffusion>& s) {
  // Amount and radius come first, then the three channel values in the order red, green, blue.
  const DiffusionInput input{s.controlValue(&Diffusion::amount).amount, s.controlValue(&Diffusion::radius).amount,
                             s.controlValue(&Diffusion::red).amount, s.controlValue(&Diffusion::green).amount,
                             s.controlValue(&Diffusion::blue).amount};
  return [input](const ImagePtr& image) { return input.apply(image); };
}

BitmapFilterNode::Filter filmResponseFunction(const EffectiveValue<FilmResponse>& s) {
  using F = FilmResponse;
  const DRT2499IntermediateCurvesInput curves(
      s.controlValue(&F::saturation).amount, s.controlValue(&F::contrast).amount,
      s.controlValue(&F::displayWhiteTarget).amount, s.controlValue(&F::displayBlackTarget).amount,
      s.controlValue(&F::temperature).amount, s.controlValue(&F::tint).amount,
      s.controlValue(&F::temperatureSkew).amount, s.controlValue(&F::tintSkew).amount,
      s.controlValue(&F::shadowMix).amount, s.controlValue(&F::highMix).amount);
  const F::BaseCurveOption curve = s.controlValue(&F::baseCurve).selection;
  const double mix = s.controlValue(&F::baseCurveMix).amount;
  // The curve choice and the mix are captured beside the curves input because they decide, per
  // call, which filters run after the curves.
  return [curves, curve, mix](const ImagePtr& image) {
    const ImagePtr curved = applyingDRT2499IntermediateCurves(image, curves);
    // The linear curve has no split tone, so the mix has no effect on it and the curves result is
    // final.
    if (curve == F::BaseCurveOption::linear) return curved;
    // The tone is applied to the curved image, not to the original, so both layers of the blend
    // below already carry the curves.
    const ImagePtr toned = applyingDRT2499IntermediateSplitTone(curved, look(curve));
    KitColorMatrix alpha;
    // The mix becomes the opacity of the toned layer, and compositing it over the curved layer
    // does the blend. On an opaque image a mix of 0.25 gives a quarter toned and three quarters
    // curved; 0 leaves the curved image and 1 the toned one.
    alpha.m[3][3] = static_cast<float>(mix);
    return applyColorMatrix(toned, alpha)->composited(curved);
  };
}

BitmapFilterNode::Filter halationFunction(const EffectiveValue<Halation>& s) {
  // The last value is a switch read through isOn, while the five before it are amounts.
  const HalationInput input{s.controlValue(&Halation::amount).amount, s.controlValue(&Halation::size).amount,
                            s.controlValue(&Halation::red).amount,    s.controlValue(&Halation::green).amount,
                            s.controlValue(&Halation::blue).amount,   s.controlValue(&Halation::clipNegative).isOn};
  return [input](const ImagePtr& image) { return input.apply(image); };
}

BitmapFilterNode::Filter sharpenFunction(const EffectiveValue<Sharpen>& s) {
  // Resolved once here; the returned function does no settings lookup and can be called for many
  // images.
  const SharpenInput input{s.controlValue(&Sharpen::amount).amount, s.controlValue(&Sharpen::size).amount,
                           s.controlValue(&Sharpen::power).amount, s.controlValue(&Sharpen::offset).amount};
  return [input](const ImagePtr& image) { return input.apply(image); };
}

BitmapFilterNode::Filter vignetteFunction(const EffectiveValue<Vignette>& s, const GeometryTransform& geometry) {
  // Settings and geometry are captured by value, so the function stays valid after the caller's
  // objects are gone. The image must not be null, since its extent is read before anything else.
  return [s, geometry](const ImagePtr& image) {
    const VignetteInput input = vignetteInput(s, geometry, image->extent());
    // With exposure, temperature and tint all exactly 0 the image is handed back and no filter is
    // added, whatever size, softness and mode say. A single value other than 0, however small,
    // runs the filter.
    if (input.exposure == 0 && input.temperature == 0 && input.tint == 0) return image;
    return input.apply(image);
  };
}

BitmapFilterNode::Filter whiteBalanceFunction(const EffectiveValue<WhiteBalance>& s) {
  // Temperature and tint are gated separately, so one can be in force while the other is switched
  // off.
  const DRT2499IntermediateWhiteBalanceInput input(s.controlValue(&WhiteBalance::temperature).amount,
                                                   s.controlValue(&WhiteBalance::tint).amount);
  return [input](const ImagePtr& image) { return applyingDRT2499IntermediateWhiteBalance(image, input); };
}

}  // namespace

// Tries the tool types one after another and returns the function for the type the node holds. A
// new tool needs a branch here; without one its node falls through to the last line and changes
// nothing. The geometry reaches the vignette alone.
BitmapFilterNode::Filter toolFunction(const EffectiveValue<IntermediateNode>& node,
                                      const GeometryTransform& toolGeometry) {
  if (auto s = node.settings<Border>()) return borderFunction(*s);
  if (auto s = node.settings<ColorControls>()) return colorControlsFunction(*s);
  if (auto s = node.settings<Contrast>()) return contrastFunction(*s);
  if (auto s = node.settings<Diffusion>()) return diffusionFunction(*s);
  if (auto s = node.settings<FilmResponse>()) return filmResponseFunction(*s);
  if (auto s = node.settings<Grain>()) {
    // The input is computed outside the lambda, so the clamping and the gain formula run once per
    // node and not once per image.
    const GrainInput input = grainInput(*s);
    return [input](const ImagePtr& image) { return input.apply(image); };
  }
  if (auto s = node.settings<Halation>()) return halationFunction(*s);
  if (auto s = node.settings<Sharpen>()) return sharpenFunction(*s);
  if (auto s = node.settings<Vignette>()) return vignetteFunction(*s, toolGeometry);
  if (auto s = node.settings<WhiteBalance>()) return whiteBalanceFunction(*s);
  // An unmatched node gets the identity function, so the chain stays whole and a caller need not
  // test for an empty function.
  return [](const ImagePtr& image) { return image; };
}

}  // namespace pelora
