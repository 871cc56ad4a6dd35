/*
 * Translates effective settings and camera configuration into the inputs of the raw,
 * display-domain and open-domain transformers. Both raw paths resolve the white balance against
 * the as-shot values first and turn the result into channel gains. The formation paths gather
 * their values by position or fill a transformer step by step, and the lookup-table path also
 * needs a resource pack that holds its table. Small mapping functions connect the options of the
 * edit model to those of the kernels, with an empty result meaning that no conversion is
 * configured.
 */
#include "ImageRendering/TransformerSettings.h"

namespace pelora {

namespace {

// The temperature and tint a kelvin white balance resolves to against the
// as-shot values of a configuration.
template <class Config>
std::pair<double, double> resolvedWhiteBalance(const KWhiteBalance& balance, const Config& config) {
  // The as-shot values come from the configuration, so the same stored balance can resolve
  // differently for two photos.
  const AsShotWhiteBalance<KWhiteBalance> asShot{config.defaultTemperature, config.defaultTint};
  const auto resolved = balance.resolvedTemperatureAndTint(asShot);
  // The tint is also read from a field called kelvin; the pair is ordered temperature, then tint,
  // and both callers unpack it that way.
  return {resolved.value.temperature.kelvin, resolved.value.tint.kelvin};
}

// The return after the switch covers a value outside the listed options and falls back to fixClip.
HighlightReconstructionMode highlightMode(InputUsingLibRAW::HighlightsModeOption option) {
  switch (option) {
    case InputUsingLibRAW::HighlightsModeOption::fixClip: return HighlightReconstructionMode::fixClip;
    case InputUsingLibRAW::HighlightsModeOption::clip: return HighlightReconstructionMode::clip;
    case InputUsingLibRAW::HighlightsModeOption::nothing: return HighlightReconstructionMode::nothing;
  }
  return HighlightReconstructionMode::fixClip;
}

// Reads four neighbouring values without a bounds check, so the caller must make sure that start +
// 3 is a valid index.
Float4 float4(const std::vector<double>& values, std::size_t start) {
  return {static_cast<float>(values[start]), static_cast<float>(values[start + 1]),
          static_cast<float>(values[start + 2]), static_cast<float>(values[start + 3])};
}

// A channel of a 2499 group: the group's switch under the formation, then
// the channel's own control.
template <class Group, class Channel>
double channel(const EffectiveValue<FormationUsing2499>& formation, Group FormationUsing2499::*group,
               Channel Group::*control) {
  // Two gates apply in turn: branch carries the state of the formation and the group down, and
  // controlValue adds the channel's own switch.
  return formation.branch(group).controlValue(control).amount;
}

}  // namespace

CIRAWInputTransformer makeCIRAWInputTransformer(const CIRAWRenderingConfig& config,
                                                const EffectiveValue<InputUsingCIRAW>& input) {
  // The balance is gated by the input record as a whole. When the record is out of force, the
  // default balance is still resolved against the configuration, so gains are computed in either
  // case.
  const KWhiteBalance& balance = input.isEnabled() ? input.base.whiteBalance : KWhiteBalance::defaultValue();
  const auto [temperature, tint] = resolvedWhiteBalance(balance, config);
  const auto gains = CIRAWRenderingConfig::whiteBalanceGains(temperature, tint);
  // A fixed 1.0 is added to the configured baseline, as in the LibRAW path: a baseline of 0.5 goes
  // in as 1.5. The user's exposure stays a separate value.
  return {CIRAWGradingInput(config.baselineExposure + 1.0, input.controlValue(&InputUsingCIRAW::exposure).amount,
                            Double3{gains[0], gains[1], gains[2]},
                            input.controlValue(&InputUsingCIRAW::saturation).amount)};
}

LIBRAWInputTransformer makeLIBRAWInputTransformer(const LibRAWRenderingConfig& config,
                                                  const EffectiveValue<InputUsingLibRAW>& input) {
  const KWhiteBalance& balance = input.isEnabled() ? input.base.whiteBalance : KWhiteBalance::defaultValue();
  const auto [temperature, tint] = resolvedWhiteBalance(balance, config);
  const RGBGains gains = config.whiteBalanceGains(temperature, tint);
  const std::vector<double>& matrix = config.cameraToSRGB.matrix.storage;
  LibRAWGradingInput grading;
  grading.baselineExposure = config.exposure + 1.0;
  grading.exposure = input.controlValue(&InputUsingLibRAW::exposure).amount;
  grading.whiteBalanceGains = {gains.r, gains.g, gains.b};
  grading.saturation = input.controlValue(&InputUsingLibRAW::saturation).amount;
  grading.highlightReconstructionMode = highlightMode(input.controlValue(&InputUsingLibRAW::highlightsMode).selection);
  grading.highlightReconstructionTemperature = input.controlValue(&InputUsingLibRAW::highlightsTemperature).amount;
  grading.highlightReconstructionTint = input.controlValue(&InputUsingLibRAW::highlightsTint).amount;
  // Twelve values are needed, read as three groups of four starting at 0, 4 and 8, the last index
  // being 11. A shorter matrix, such as nine values, gives the identity; values beyond the twelfth
  // are ignored.
  grading.nativeToSRGBMatrix =
      matrix.size() >= 12 ? Float4x3{float4(matrix, 0), float4(matrix, 4), float4(matrix, 8)} : Float4x3::identity();
  return {grading};
}

DisplayDomain2499Transformer makeDisplayDomain2499Transformer(const EffectiveValue<InputUsingDisplayDomain>& input) {
  using I = InputUsingDisplayDomain;
  // The four settings are gated by the input record alone: their values are read directly, so the
  // switches of the single controls are not consulted. The three saturation weights are constants.
  const DRT2499DisplayInput values(
      input.memberOrBaseDefault(&I::exposure).value.amount, input.memberOrBaseDefault(&I::temperature).value.amount,
      input.memberOrBaseDefault(&I::tint).value.amount, input.memberOrBaseDefault(&I::offset).value.amount,
      kDRT2499RedSaturationWeight, kDRT2499GreenSaturationWeight, kDRT2499BlueSaturationWeight);
  return {values, true};
}

OpenDomain2499Transformer makeOpenDomain2499Transformer(const EffectiveValue<FormationUsing2499>& formation,
                                                        bool isEnableSceneToIntermediate) {
  using F = FormationUsing2499;
  // The order is density, three base channels, three highlight channels, the three constant
  // weights, three attenuation channels and saturation. The weights stand between the highlights
  // and the attenuation, which is easy to miss when adding a value.
  const DRT2499SceneInput values(
      formation.controlValue(&F::density).amount, channel(formation, &F::base, &F::Base::red),
      channel(formation, &F::base, &F::Base::green), channel(formation, &F::base, &F::Base::blue),
      channel(formation, &F::highlights, &F::Highlights::red), channel(formation, &F::highlights, &F::Highlights::green),
      channel(formation, &F::highlights, &F::Highlights::blue), kDRT2499RedSaturationWeight,
      kDRT2499GreenSaturationWeight, kDRT2499BlueSaturationWeight,
      channel(formation, &F::attenuation, &F::Attenuation::red),
      channel(formation, &F::attenuation, &F::Attenuation::green),
      channel(formation, &F::attenuation, &F::Attenuation::blue), formation.controlValue(&F::saturation).amount);
  // Both the user's switch and the caller's flag must be on. The values are computed and passed
  // along even when the result is off.
  const bool isOn = formation.controlValue(&F::drt2499).isOn && isEnableSceneToIntermediate;
  return {values, isOn, true};
}

OpenDomainLUTTransformer makeOpenDomainLUTTransformer(const EffectiveValue<FormationUsingLUT>& formation,
                                                      const ResourcePack& resourcePack) {
  using F = FormationUsingLUT;
  OpenDomainLUTTransformer transformer;
  // A formation that is out of force uses the default cube here, although the resource request
  // looks only at the state of the whole edit. A pack may therefore hold a table that this
  // function does not look up.
  const F::ColorCube& cube =
      formation.isEnabled() ? formation.base.colorCube.value : F::ColorCube::defaultValue();
  if (cube.source) {
    // Throws MissingResourceError when the pack lacks the table, so the pack has to be loaded for
    // the same edit before this is called. Without a source the lookup is skipped and lutInput
    // keeps its default.
    const LUTInput& table = resourcePack.getLut(*cube.source);
    transformer.lutInput = LutInput{table.cubeData, static_cast<int>(table.cubeDimension), std::nullopt, false};
  }
  // An undefined option leaves the configuration unset. The gamut-mapping switch is stored inside
  // it, so that switch has no effect without an input colour space.
  if (const auto space = lutInputColorSpace(formation.memberOrBaseDefault(&F::inputColorSpace).value.selection)) {
    transformer.lutInputColorSpaceConfiguration =
        LUTInputColorSpaceConfiguration{*space, formation.memberOrBaseDefault(&F::inputGamutMapping).value.isOn};
  }
  // The shaper is chosen independently of the colour space, so either one can be set without the
  // other.
  if (const auto shaper = lutInputShaper(formation.memberOrBaseDefault(&F::inputShaper).value.selection)) {
    transformer.lutInputShaperConfiguration = LUTInputShaperConfiguration{*shaper};
  }
  if (const auto space = lutOutputColorSpace(formation.memberOrBaseDefault(&F::outputColorSpace).value.selection)) {
    transformer.lutOutputColorSpaceConfiguration = LUTOutputColorSpaceConfiguration{*space};
  }
  // Set for every lookup-table formation, with or without a table.
  transformer.isDisplayGamutMapperEnabled = true;
  return transformer;
}

// The undefined option is a regular choice and maps to an empty result; the return after the
// switch gives the same for a value outside the enumerators.
std::optional<LUTInputColorSpace> lutInputColorSpace(FormationUsingLUT::InputColorSpaceOption option) {
  using O = FormationUsingLUT::InputColorSpaceOption;
  using S = LUTInputColorSpace;
  switch (option) {
    case O::undefined: return std::nullopt;
    case O::acesAP1: return S::acesAP1;
    case O::arriWideGamut3: return S::arriWideGamut3;
    case O::arriWideGamut4: return S::arriWideGamut4;
    case O::canonCinemaGamut: return S::canonCinemaGamut;
    case O::davinciWideGamut: return S::davinciWideGamut;
    case O::fgamutc: return S::fgamutc;
    case O::rec2020: return S::rec2020;
    case O::redWideGamutRGB: return S::redWideGamutRGB;
    case O::panasonicVGamut: return S::panasonicVGamut;
    case O::sonyGamut3: return S::sonyGamut3;
    case O::sonyGamut3cine: return S::sonyGamut3cine;
  }
  return std::nullopt;
}

// A new shaper option needs a case here, or it is treated like undefined and the table gets no
// shaper configuration.
std::optional<LUTInputShaper> lutInputShaper(FormationUsingLUT::InputShaperOption option) {
  using O = FormationUsingLUT::InputShaperOption;
  using S = LUTInputShaper;
  switch (option) {
    case O::undefined: return std::nullopt;
    case O::acescct: return S::acescct;
    case O::applelog: return S::applelog;
    case O::arriLogC3: return S::arriLogC3;
    case O::arriLogC4: return S::arriLogC4;
    case O::clog2: return S::clog2;
    case O::davinciIntermediate: return S::davinciIntermediate;
    case O::flog: return S::flog;
    case O::flog2: return S::flog2;
    case O::panasonicVlog: return S::panasonicVlog;
    case O::redlog3g10: return S::redlog3g10;
    case O::slog3: return S::slog3;
  }
  return std::nullopt;
}

// An empty result makes makeOpenDomainLUTTransformer leave the output configuration unset instead
// of picking a space.
std::optional<LUTOutputColorSpace> lutOutputColorSpace(FormationUsingLUT::OutputColorSpaceOption option) {
  using O = FormationUsingLUT::OutputColorSpaceOption;
  using S = LUTOutputColorSpace;
  switch (option) {
    case O::undefined: return std::nullopt;
    case O::appleP3D65: return S::appleP3D65;
    case O::bt1886: return S::bt1886;
    case O::displaySRGB: return S::displaySRGB;
    case O::picewiseSRGB: return S::picewiseSRGB;
    case O::power22P3D65: return S::power22P3D65;
    case O::rec709A: return S::rec709A;
  }
  return std::nullopt;
}

}  // namespace pelora
