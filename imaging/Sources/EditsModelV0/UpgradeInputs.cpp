/*
 * Turns version-0 input, lens and formation documents into current edit-model values by laying
 * stored fields over a fresh default. The edit-inputs conversion calls one converter per input and
 * then adds a denoise control taken from a tool list; lens corrections and formations are separate
 * entries that it does not call. White balances of both families pass through one template that
 * maps the four preference cases, helped by overloads that pick the record's value field. The
 * functions keep no state between calls, so their order does not matter.
 */
#include "EditsModelV0/UpgradeInputs.h"

#include <type_traits>
#include <variant>

#include "EditsModelV0/UpgradeLeaves.h"

namespace pelora::v0 {

EditInputs upgradeEditInputs(const PipelineInputsDocument& inputs, const std::vector<IntermediateGraph::Tool>& tools) {
  EditInputs out = EditInputs::defaultValue();
  out.displayDomain = upgradeDisplayDomainInput(inputs.displayDomain);
  out.openDomainFromCIRAW = upgradeCIRAWInput(inputs.openDomainFromCIRAW);
  out.openDomainFromLibRAW = upgradeLibRAWInput(inputs.openDomainFromLibRAW);
  // The first denoise tool wins: for grain, denoise A, denoise B the result holds A's amounts and
  // B is not looked at. Without the break the last one would win.
  for (const auto& tool : tools) {
    if (const auto* denoise = std::get_if<IntermediateGraph::Denoise>(&tool)) {
      out.denoise = upgradeDenoise(*denoise);
      break;
    }
  }
  // Set outright, so the inputs come out enabled whatever the default holds; flags inside the
  // inputs were settled by the converters above.
  out.isEnabled = true;
  return out;
}

InputUsingDisplayDomain upgradeDisplayDomainInput(const DisplayDomainInputDocument& document) {
  InputUsingDisplayDomain out = InputUsingDisplayDomain::defaultValue();
  const auto& v = document.values;
  // The overload is chosen by the record the leaf derives from, so a leaf of another shape takes
  // another path or fails to compile.
  upgradeLeaf(out.exposure, v.exposure);
  upgradeLeaf(out.offset, v.offset);
  upgradeLeaf(out.temperature, v.temperature);
  upgradeLeaf(out.tint, v.tint);
  return out;
}

InputUsingCIRAW upgradeCIRAWInput(const OpenDomainFromCIRAWDocument& document) {
  InputUsingCIRAW out = InputUsingCIRAW::defaultValue();
  const auto& v = document.values;
  upgradeLeaf(out.exposure, v.exposure);
  upgradeLeaf(out.saturation, v.saturation);
  out.whiteBalance = upgradeKelvinWhiteBalance(v.whiteBalance);
  return out;
}

InputUsingLibRAW upgradeLibRAWInput(const OpenDomainFromLibRAWDocument& document) {
  InputUsingLibRAW out = InputUsingLibRAW::defaultValue();
  const auto& v = document.values;
  // Copied by hand, field by field: amount 1.5 with branch false gives a control that remembers
  // 1.5 but is disabled. Whatever else the control's value holds stays at its default.
  out.exposure.value.amount = v.exposure.amount;
  out.exposure.isEnabled = v.exposure.branch;
  upgradeLeaf(out.highlightsMode, v.highlightsMode);
  upgradeLeaf(out.highlightsTemperature, v.highlightsTemperature);
  upgradeLeaf(out.highlightsTint, v.highlightsTint);
  upgradeLeaf(out.saturation, v.saturation);
  // A relative amount is not a kelvin figure, so no number is carried across; only the balance's
  // flag survives.
  out.whiteBalance = asShotKelvinWhiteBalance(v.whiteBalance);
  return out;
}

namespace {

// A custom side: the value and its flag, with the current type's range.
template <class Current, class Leaf>
Current upgradeSide(const AmountRecord<Leaf>& leaf) {
  // Aggregate order matters here: value, flag, range. The range comes from the current type and
  // does not limit the value, so an amount outside it is kept as stored.
  return Current{leaf.amount, leaf.branch, Current::typeRange};
}
// Current is named by the caller and Leaf is deduced through the base class: a KTemperature
// matches as KelvinRecord<KTemperature> and lands here, while an FTemperature matches the amount
// overload above.
template <class Current, class Leaf>
Current upgradeSide(const KelvinRecord<Leaf>& leaf) {
  return Current{leaf.kelvin, leaf.branch, Current::typeRange};
}

// Case for case, the temperature side first.
template <class CurrentPreference, class Cases>
CurrentPreference upgradePreference(const typename Cases::Preference& preference) {
  using Temperature = std::decay_t<decltype(std::declval<typename CurrentPreference::Custom>().temperature)>;
  using Tint = std::decay_t<decltype(std::declval<typename CurrentPreference::Custom>().tint)>;
  // The branches must be if constexpr because the cases have different members. A stored
  // temperature case of 5500 K, enabled, with tint flag true becomes temperature({5500, true,
  // range}, true). The last branch takes whatever is not named before it, which today is Tint
  // alone, so a new case needs its own branch ahead of it.
  return std::visit(
      [](const auto& c) -> CurrentPreference {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, typename Cases::AsShot>)
          return CurrentPreference::asShot(c.temperatureBranch, c.tintBranch);
        else if constexpr (std::is_same_v<C, typename Cases::Custom>)
          return CurrentPreference::custom(upgradeSide<Temperature>(c.temperature), upgradeSide<Tint>(c.tint));
        else if constexpr (std::is_same_v<C, typename Cases::Temperature>)
          return CurrentPreference::temperature(upgradeSide<Temperature>(c.temperature), c.tintBranch);
        else
          return CurrentPreference::tint(c.temperatureBranch, upgradeSide<Tint>(c.tint));
      },
      preference);
}

}  // namespace

pelora::KWhiteBalancePreference upgradeKelvinWhiteBalancePreference(const KWhiteBalancePreference& preference) {
  // Cases has to be spelled out: it appears in the parameter only as a nested type, from which it
  // cannot be deduced.
  return upgradePreference<pelora::KWhiteBalancePreference, KWhiteBalanceCases>(preference);
}

pelora::KWhiteBalance upgradeKelvinWhiteBalance(const KWhiteBalance& whiteBalance) {
  pelora::KWhiteBalance out = pelora::KWhiteBalance::defaultValue();
  out.preference = upgradeKelvinWhiteBalancePreference(whiteBalance.preference);
  // This flag is independent of the two side flags inside the preference, so a disabled balance
  // still keeps its custom values.
  out.isEnabled = whiteBalance.branch;
  return out;
}

pelora::KWhiteBalance asShotKelvinWhiteBalance(const FWhiteBalance& whiteBalance) {
  pelora::KWhiteBalance out = pelora::KWhiteBalance::defaultValue();
  // Both sides are switched on here, which leaves the balance's own flag as the single stored
  // switch that has an effect on the result.
  out.preference = pelora::KWhiteBalancePreference::asShot(true, true);
  out.isEnabled = whiteBalance.branch;
  return out;
}

pelora::FWhiteBalancePreference upgradeWhiteBalancePreference(const FWhiteBalancePreference& preference) {
  return upgradePreference<pelora::FWhiteBalancePreference, FWhiteBalanceCases>(preference);
}

pelora::FWhiteBalance upgradeWhiteBalance(const FWhiteBalance& whiteBalance) {
  pelora::FWhiteBalance out = pelora::FWhiteBalance::defaultValue();
  out.preference = upgradeWhiteBalancePreference(whiteBalance.preference);
  out.isEnabled = whiteBalance.branch;
  return out;
}

Control<pelora::Denoise> upgradeDenoise(const IntermediateGraph::Denoise& denoise) {
  Control<pelora::Denoise> out = Control<pelora::Denoise>::defaultValue();
  const auto& v = denoise.values;
  // Each amount keeps its own flag, so one that was switched off stays off under the enabled
  // control.
  upgradeLeaf(out.value.blurRadius, v.blurRadius);
  upgradeLeaf(out.value.lumContribution, v.lumContribution);
  upgradeLeaf(out.value.chromContribution, v.chromContribution);
  out.isEnabled = true;
  return out;
}

EditLensCorrections upgradeLensCorrections(const LensCorrectionsDocument& document) {
  EditLensCorrections out = EditLensCorrections::defaultValue();
  out.dngCorrections.value.stage2.value.isOn = document.dngCorrections.branch;
  out.dngCorrections.isEnabled = document.dngCorrections.branch;
  // The group flag does not gate the switches: with branch false and distortion on, distortion
  // stays stored as on inside a disabled group.
  out.lensfunCorrections.value.distortion.value.isOn = document.lensfunCorrections.isEnableDistortion;
  out.lensfunCorrections.value.vignette.value.isOn = document.lensfunCorrections.isEnableVignetting;
  out.lensfunCorrections.isEnabled = document.lensfunCorrections.branch;
  out.isEnabled = document.branch;
  return out;
}

EditFormations upgradeFormations(const PipelineFormationsDocument& document) {
  EditFormations out = EditFormations::defaultValue();
  out.using2499 = upgradeFormationUsing2499(document.using2499);
  return out;
}

FormationUsing2499 upgradeFormationUsing2499(const FormationUsing2499Document& document) {
  FormationUsing2499 out = FormationUsing2499::defaultValue();
  const auto& v = document.values;
  // Flags are carried per channel, so red may be enabled while green is not.
  upgradeLeaf(out.attenuation.red, v.attenuation.red);
  upgradeLeaf(out.attenuation.green, v.attenuation.green);
  upgradeLeaf(out.attenuation.blue, v.attenuation.blue);
  upgradeLeaf(out.base.red, v.base.red);
  upgradeLeaf(out.base.green, v.base.green);
  upgradeLeaf(out.base.blue, v.base.blue);
  upgradeLeaf(out.density, v.density);
  upgradeLeaf(out.drt2499, v.drt2499);
  upgradeLeaf(out.highlights.red, v.highlights.red);
  upgradeLeaf(out.highlights.green, v.highlights.green);
  upgradeLeaf(out.highlights.blue, v.highlights.blue);
  upgradeLeaf(out.saturation, v.saturation);
  return out;
}

}  // namespace pelora::v0
