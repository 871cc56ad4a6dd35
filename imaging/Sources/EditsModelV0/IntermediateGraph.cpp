/*
 * Supplies the starting settings of the graph's tools and of the two vignette modes. Each function
 * builds one constant on its first call and returns a reference to that same object from then on,
 * so a caller that wants to alter the settings must copy them first. Every parameter goes through
 * its own type's make, which also switches it on. The vignette's default takes its mode from the
 * lens mode's default.
 */
#include "EditsModelV0/IntermediateGraph.h"

namespace pelora::v0 {

using G = IntermediateGraph;

// The return type comes before the class scope is entered, so it needs the G:: prefix; inside the
// body, Exposure and the other leaf names resolve to Border's own types.
const G::Border& G::Border::defaultValue() {
  // The lambda runs once, and its result can be const although it is filled field by field.
  static const Border value = [] {
    Border border;
    border.values.exposure = Exposure::make(0.0);
    border.values.temperature = Temperature::make(0.0);
    border.values.tint = Tint::make(0.0);
    border.values.blur = Blur::make(0.0);
    border.values.thickness = Thickness::make(0.2);
    border.values.radius = Radius::make(0.125);
    border.values.aspectRatio = AspectRatio::make(1.33);
    // The tool's own flag is not assigned here; it is already true from its member initialiser.
    return border;
  }();
  return value;
}

const G::Denoise& G::Denoise::defaultValue() {
  static const Denoise value = [] {
    Denoise denoise;
    denoise.values.blurRadius = BlurRadius::make(0.0);
    denoise.values.lumContribution = LumContribution::make(0.25);
    denoise.values.chromContribution = ChromContribution::make(1.0);
    return denoise;
  }();
  return value;
}

const G::Diffusion& G::Diffusion::defaultValue() {
  static const Diffusion value = [] {
    Diffusion diffusion;
    diffusion.values.amount = Amount::make(0.0);
    diffusion.values.radius = Radius::make(1.0);
    diffusion.values.red = Red::make(0.94);
    diffusion.values.green = Green::make(1.0);
    diffusion.values.blue = Blue::make(1.26);
    return diffusion;
  }();
  return value;
}

const G::FilmResponse& G::FilmResponse::defaultValue() {
  static const FilmResponse value = [] {
    FilmResponse film;
    // This record holds an enumeration case instead of a number; linear is also the first case,
    // the one a default record selects.
    film.values.baseCurve = BaseCurve::make(BaseCurveOption::linear);
    film.values.baseCurveMix = BaseCurveMix::make(1.0);
    film.values.contrast = Contrast::make(0.0);
    film.values.displayBlackTarget = DisplayBlackTarget::make(0.0);
    film.values.displayWhiteTarget = DisplayWhiteTarget::make(1.0);
    film.values.highMix = HighMix::make(1.0);
    film.values.saturation = Saturation::make(1.0);
    film.values.shadowMix = ShadowMix::make(1.0);
    film.values.temperature = Temperature::make(0.0);
    film.values.temperatureSkew = TemperatureSkew::make(0.0);
    film.values.tint = Tint::make(0.0);
    film.values.tintSkew = TintSkew::make(0.0);
    return film;
  }();
  return value;
}

const G::Grading& G::Grading::defaultValue() {
  static const Grading value = [] {
    Grading grading;
    // The 1.0 amounts must be written out, since a default record holds 0; the 0.0 lines restate
    // that default.
    grading.values.contrastAmount = ContrastAmount::make(1.0);
    grading.values.contrastPivot = ContrastPivot::make(0.0);
    grading.values.shadow = Shadow::make(0.0);
    grading.values.highlight = Highlight::make(0.0);
    grading.values.gain = Gain::make(1.0);
    grading.values.lift = Lift::make(0.0);
    grading.values.offset = Offset::make(0.0);
    grading.values.power = Power::make(1.0);
    grading.values.saturation = Saturation::make(1.0);
    return grading;
  }();
  return value;
}

const G::Grain& G::Grain::defaultValue() {
  static const Grain value = [] {
    Grain grain;
    // The seed is a plain number outside values, with no flag to set.
    grain.seed = 0.0;
    grain.values.autoSoften = AutoSoften::make(true);
    grain.values.blur = Blur::make(0.5);
    // The argument sets isOn, not the flag: colour grain is off while its parameter stays enabled.
    grain.values.colorGrain = ColorGrain::make(false);
    // Gain is a group without a flag, so its four amounts are made one by one.
    grain.values.gain.base = Gain::Base::make(1.0);
    grain.values.gain.red = Gain::Red::make(1.0);
    grain.values.gain.green = Gain::Green::make(1.0);
    grain.values.gain.blue = Gain::Blue::make(1.0);
    grain.values.size = Size::make(0.0);
    grain.values.tonalBias = TonalBias::make(0.0);
    return grain;
  }();
  return value;
}

const G::HueVs& G::HueVs::defaultValue() {
  static const HueVs value = [] {
    HueVs hueVs;
    hueVs.values.baseSat = Sat::make(1.0);
    // The pointers let one assignment fill all seven colours in place. A colour added to Values
    // must be listed here too, or its saturation would stay at 0 instead of 1.0.
    for (Dim* dim : {&hueVs.values.red, &hueVs.values.skin, &hueVs.values.yellow, &hueVs.values.green,
                     &hueVs.values.cyan, &hueVs.values.blue, &hueVs.values.magenta})
      *dim = Dim{Hue::make(0.0), Sat::make(1.0), Lum::make(0.0)};
    return hueVs;
  }();
  return value;
}

const G::Halation& G::Halation::defaultValue() {
  static const Halation value = [] {
    Halation halation;
    halation.values.amount = Amount::make(0.0);
    halation.values.size = Size::make(1.0);
    halation.values.red = Red::make(1.0);
    // These channel types are Halation's own; Diffusion's Green is a different type and cannot be
    // assigned here.
    halation.values.green = Green::make(0.282);
    halation.values.blue = Blue::make(0.166);
    return halation;
  }();
  return value;
}

const G::Sharpen& G::Sharpen::defaultValue() {
  static const Sharpen value = [] {
    Sharpen sharpen;
    sharpen.values.amount = Amount::make(0.0);
    sharpen.values.size = Size::make(0.1);
    sharpen.values.power = Power::make(0.0);
    sharpen.values.offset = Offset::make(0.5);
    return sharpen;
  }();
  return value;
}

const graph::VignetteLensMode& graph::VignetteLensMode::defaultValue() {
  // The braces fill the fields in declaration order, and the mode puts its flag first: true is the
  // flag, 0.5 the aspect ratio.
  static const graph::VignetteLensMode value{true, AspectRatio::make(0.5)};
  return value;
}

const graph::VignettePrintMode& graph::VignettePrintMode::defaultValue() {
  static const graph::VignettePrintMode value{true, CornerRadius::make(0.25)};
  return value;
}

const G::Vignette& G::Vignette::defaultValue() {
  static const Vignette value = [] {
    Vignette vignette;
    vignette.values.exposure = Exposure::make(0.0);
    // Copies the lens record into the variant, making lens the active mode. An untouched variant
    // would also hold a lens mode, but with aspect ratio 0 instead of 0.5.
    vignette.values.mode = LensMode::defaultValue();
    vignette.values.size = Size::make(1.0);
    vignette.values.softness = Softness::make(0.5);
    vignette.values.temperature = Temperature::make(0.0);
    vignette.values.tint = Tint::make(0.0);
    return vignette;
  }();
  return value;
}

}  // namespace pelora::v0
