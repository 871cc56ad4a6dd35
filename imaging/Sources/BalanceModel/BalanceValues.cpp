/*
 * Moves balance values between a photo's edits and a flat set of seven numbers, and steps,
 * compares and adapts those numbers. The context decides where a value lives: exposure,
 * saturation, temperature and tint depend on its kind, while contrast, highlights and shadows stay
 * in the base grade. Reading resolves a kelvin white balance against the context's as-shot values,
 * and applying writes clamped values back through the same provider. Read and apply must therefore
 * agree on every storage place, and a change of context has to adapt the values before the new
 * context is stored.
 */
#include "BalanceModel/BalanceValues.h"

#include <algorithm>
#include <cmath>

namespace pelora {

double clampBalance(double value, ClosedRange range) {
  // NaN fails every comparison, so min and max would hand it through unchanged; it becomes the
  // lower bound instead. Infinities need no such case and end at the nearer bound.
  if (std::isnan(value)) return range.lowerBound;
  return std::min(std::max(value, range.lowerBound), range.upperBound);
}

// Computes the stepped value without limiting it to a range, which is left to the caller.
double stepBalance(double value, BalanceStepOperation operation, BalanceDirection direction,
                   BalanceModifier modifier, const BalanceConfig& config) {
  // With a step of 1/3 and a large factor of 3, d is 1, so an addition takes 0.5 up to 1.5 or down
  // to -0.5.
  const double d = config.step * config.modifierFactor(modifier);
  const bool up = direction == BalanceDirection::up;
  if (operation == BalanceStepOperation::addition) return up ? value + d : value - d;
  // Down divides by the factor that up multiplies by, so the two undo each other apart from
  // rounding. With d = 0.04, 5000 goes up to 5200 and 5200 / 1.04 returns to 5000; multiplying by
  // 0.96 would give 4992.
  return up ? value * (1 + d) : value / (1 + d);
}

BalanceRelativeValue relativeBalanceValue(double value, double defaultValue) {
  // The tolerance absorbs rounding left by repeated steps, so a value stepped away and back still
  // counts as equal to its default.
  if (std::abs(value - defaultValue) < 0.000001) return BalanceRelativeValue::eq;
  return value > defaultValue ? BalanceRelativeValue::gt : BalanceRelativeValue::lt;
}

// Each context kind takes the default of the edit input that holds its exposure, so the comparison
// with the default matches what the edits store.
BalanceExposure BalanceExposure::defaultValue(const BalanceContext& context) {
  switch (context.type()) {
    case BalanceContextType::ciRAW:
      return {InputUsingCIRAW::Exposure::defaultAmount};
    case BalanceContextType::libRAW:
      return {InputUsingLibRAW::Exposure::defaultAmount};
    case BalanceContextType::display:
      return {InputUsingDisplayDomain::Exposure::defaultAmount};
  }
  return {0.0};
}

BalanceSaturation BalanceSaturation::defaultValue(const BalanceContext& context) {
  switch (context.type()) {
    case BalanceContextType::ciRAW:
      return {InputUsingCIRAW::Saturation::defaultAmount};
    case BalanceContextType::libRAW:
      return {InputUsingLibRAW::Saturation::defaultAmount};
    case BalanceContextType::display:
      // A display context keeps saturation in the base grade, so its default comes from there and
      // not from the display input.
      return {BaseGrade::Saturation::defaultAmount};
  }
  return {1.0};
}

// Contrast, highlights and shadows are made without the context because their handling is the same
// in every kind. The initializers follow the field order of the record, where isEnabled comes last
// although it is the first parameter.
BalanceValues BalanceValues::make(bool isEnabled, const BalanceContext& context, std::optional<double> contrast,
                                  std::optional<double> exposure, std::optional<double> highlights,
                                  std::optional<double> saturation, std::optional<double> shadows,
                                  std::optional<double> temperature, std::optional<double> tint) {
  return BalanceValues{BalanceContrast::make(contrast),
                       BalanceExposure::make(exposure, context),
                       BalanceHighlights::make(highlights),
                       BalanceSaturation::make(saturation, context),
                       BalanceShadows::make(shadows),
                       BalanceTemperature::make(temperature, context),
                       BalanceTint::make(tint, context),
                       isEnabled};
}

namespace {

// The white balance of the RAW input a kelvin context decodes with, and the
// context's as-shot values as its provider.
template <class Inputs, class Body>
decltype(auto) withKelvinWhiteBalance(const BalanceContext& context, Inputs& inputs, Body&& body) {
  // Callers must check isKelvin() first: with a display context the std::get below throws
  // std::bad_variant_access. Inputs is deduced, so reading gets a const white balance and applying
  // a mutable one, and the body must accept either provider type.
  if (const auto* ciRAW = std::get_if<CIRAWBalanceContext>(&context.value))
    return body(inputs.openDomainFromCIRAW.whiteBalance, *ciRAW);
  return body(inputs.openDomainFromLibRAW.whiteBalance, std::get<LibRAWBalanceContext>(context.value));
}

}  // namespace

// Collects the values from the places that apply() writes to. The result is always enabled, since
// the edits are not asked for such a flag.
BalanceValues BalanceValues::read(const Edits& edits, const BalanceContext& context) {
  const EditInputs& inputs = edits.inputs;
  const BaseGrade& grade = edits.baseGrade.value;
  std::optional<double> exposure, saturation, temperature, tint;
  switch (context.type()) {
    case BalanceContextType::ciRAW:
      exposure = inputs.openDomainFromCIRAW.exposure.value.amount;
      saturation = inputs.openDomainFromCIRAW.saturation.value.amount;
      break;
    case BalanceContextType::libRAW:
      exposure = inputs.openDomainFromLibRAW.exposure.value.amount;
      saturation = inputs.openDomainFromLibRAW.saturation.value.amount;
      break;
    case BalanceContextType::display:
      exposure = inputs.displayDomain.exposure.value.amount;
      // Unlike exposure, display saturation sits in the base grade, the same place apply() uses.
      saturation = grade.saturation.value.amount;
      temperature = inputs.displayDomain.temperature.value.amount;
      tint = inputs.displayDomain.tint.value.amount;
      break;
  }
  if (context.isKelvin()) {
    withKelvinWhiteBalance(context, inputs, [&](const KWhiteBalance& whiteBalance, const auto& provider) {
      // A white balance left as shot holds no chosen number of its own; resolving it with the
      // provider yields the kelvin figures to show.
      auto resolved = whiteBalance.resolvedTemperatureAndTint(provider);
      temperature = resolved.value.temperature.kelvin;
      tint = resolved.value.tint.kelvin;
    });
  }
  return make(true, context, grade.contrast.value.amount, exposure, grade.highlight.value.amount, saturation,
              grade.shadow.value.amount, temperature, tint);
}

// Writes only to the base grade and the input of the context's kind, so what the edits hold for
// the other kinds is kept. Disabled values leave the edits untouched and do not reset them.
void BalanceValues::apply(Edits& edits, const BalanceContext& context) const {
  if (!isEnabled) return;
  // Clamping works on a copy, so this object keeps its numbers even where the edits receive
  // limited ones.
  BalanceValues v = *this;
  v.contrast.clamp();
  v.exposure.clamp(context);
  v.highlights.clamp();
  v.saturation.clamp(context);
  v.shadows.clamp();
  v.temperature.clamp(context);
  v.tint.clamp(context);

  EditInputs& inputs = edits.inputs;
  BaseGrade& grade = edits.baseGrade.value;
  grade.contrast.value.amount = v.contrast.value;
  switch (context.type()) {
    case BalanceContextType::ciRAW:
      inputs.openDomainFromCIRAW.exposure.value.amount = v.exposure.value;
      break;
    case BalanceContextType::libRAW:
      inputs.openDomainFromLibRAW.exposure.value.amount = v.exposure.value;
      break;
    case BalanceContextType::display:
      inputs.displayDomain.exposure.value.amount = v.exposure.value;
      break;
  }
  grade.highlight.value.amount = v.highlights.value;
  switch (context.type()) {
    case BalanceContextType::ciRAW:
      inputs.openDomainFromCIRAW.saturation.value.amount = v.saturation.value;
      break;
    case BalanceContextType::libRAW:
      inputs.openDomainFromLibRAW.saturation.value.amount = v.saturation.value;
      break;
    case BalanceContextType::display:
      // In the two RAW kinds the base grade's own saturation is left as it was; only a display
      // context writes it.
      grade.saturation.value.amount = v.saturation.value;
      break;
  }
  grade.shadow.value.amount = v.shadows.value;
  if (context.isKelvin()) {
    // Temperature first, then tint, each through the as-shot rule: a value
    // equal to the context's as-shot one is stored as shot.
    withKelvinWhiteBalance(context, inputs, [&](KWhiteBalance& whiteBalance, const auto& provider) {
      whiteBalance.modifyResolvedTemperatureAndTint(
          provider, [&](auto& resolved) { resolved.value.temperature.kelvin = v.temperature.value; });
      whiteBalance.modifyResolvedTemperatureAndTint(
          provider, [&](auto& resolved) { resolved.value.tint.kelvin = v.tint.value; });
    });
  } else {
    // Display offsets are plain amounts and are stored directly, without an as-shot rule.
    inputs.displayDomain.temperature.value.amount = v.temperature.value;
    inputs.displayDomain.tint.value.amount = v.tint.value;
  }
}

// Carries the values over to another context, using the ranges of the new one. Equal contexts
// return at once, so not even a clamp happens then.
void BalanceValues::adapt(const BalanceContext& from, const BalanceContext& to) {
  if (from == to) return;
  contrast.clamp();
  exposure.clamp(to);
  highlights.clamp();
  saturation.clamp(to);
  shadows.clamp();
  const BalanceContextType fromType = from.type();
  const BalanceContextType toType = to.type();
  // Contexts of one kind can still differ in their as-shot values; temperature and tint keep their
  // numbers in that case.
  if (fromType == toType) return;
  // Temperature and tint are judged separately and by exact equality. Going from as-shot (5000, 3)
  // to (5200, 8), the values 5000 and 10 become 5200 and 10: the temperature follows, the chosen
  // tint stays.
  if (from.isKelvin() && to.isKelvin()) {
    // Between the two RAW decoders a value left as shot follows the new
    // decoder's as-shot value; a chosen one stays.
    if (temperature.value == from.defaultTemperature()) temperature.value = to.defaultTemperature();
    if (tint.value == from.defaultTint()) tint.value = to.defaultTint();
  } else {
    // Kelvin and display offsets do not convert: start from the new as-shot.
    temperature.value = to.defaultTemperature();
    tint.value = to.defaultTint();
  }
  // This comes after the replacement because a decoder's as-shot value is itself unclamped and may
  // lie outside the range.
  temperature.clamp(to);
  tint.clamp(to);
}

ClosedRange BalanceValues::range(BalanceID id, BalanceContextType contextType) {
  // Dereferencing is sound for a named kind, since make() returns an empty optional only when an
  // argument is absent. The zeros are placeholders for callers that know just the kind.
  const BalanceContext context = *BalanceContext::make(contextType, 0.0, 0.0);
  switch (id) {
    case BalanceID::contrast:
      return BalanceContrast::range();
    case BalanceID::exposure:
      return BalanceExposure::range(context);
    case BalanceID::highlights:
      return BalanceHighlights::range();
    case BalanceID::saturation:
      return BalanceSaturation::range(context);
    case BalanceID::shadows:
      return BalanceShadows::range();
    case BalanceID::temperature:
      return BalanceTemperature::range(contextType);
    case BalanceID::tint:
      return BalanceTint::range(contextType);
  }
  return {};
}

double BalanceValues::value(BalanceID id) const {
  switch (id) {
    case BalanceID::contrast:
      return contrast.value;
    case BalanceID::exposure:
      return exposure.value;
    case BalanceID::highlights:
      return highlights.value;
    case BalanceID::saturation:
      return saturation.value;
    case BalanceID::shadows:
      return shadows.value;
    case BalanceID::temperature:
      return temperature.value;
    case BalanceID::tint:
      return tint.value;
  }
  return 0;
}

// Changes the one value named by id and returns it as it stands afterwards. The configuration is
// looked up with the same context that the step uses, so a kelvin step size is not applied to a
// display offset.
double BalanceValues::step(BalanceID id, const BalanceContext& context, const BalanceConfigs& configs,
                           BalanceDirection direction, BalanceModifier modifier) {
  const BalanceConfig& config = configs.config(id, context);
  switch (id) {
    case BalanceID::contrast:
      contrast.step(direction, modifier, config);
      break;
    case BalanceID::exposure:
      exposure.step(direction, modifier, config, context);
      break;
    case BalanceID::highlights:
      highlights.step(direction, modifier, config);
      break;
    case BalanceID::saturation:
      saturation.step(direction, modifier, config, context);
      break;
    case BalanceID::shadows:
      shadows.step(direction, modifier, config);
      break;
    case BalanceID::temperature:
      temperature.step(direction, modifier, config, context);
      break;
    case BalanceID::tint:
      tint.step(direction, modifier, config, context);
      break;
  }
  return value(id);
}

// Tells whether a value lies below, at or above its default. The adjustments whose default depends
// on the context receive it; the other three compare with a fixed one.
BalanceRelativeValue BalanceValues::relativeValue(BalanceID id, const BalanceContext& context) const {
  switch (id) {
    case BalanceID::contrast:
      return contrast.relativeValue();
    case BalanceID::exposure:
      return exposure.relativeValue(context);
    case BalanceID::highlights:
      return highlights.relativeValue();
    case BalanceID::saturation:
      return saturation.relativeValue(context);
    case BalanceID::shadows:
      return shadows.relativeValue();
    case BalanceID::temperature:
      return temperature.relativeValue(context);
    case BalanceID::tint:
      return tint.relativeValue(context);
  }
  return BalanceRelativeValue::eq;
}

void Balance::setContext(const BalanceContext& newContext) {
  // Must run before the assignment: adapt() needs the old context to recognise values left as
  // shot, and with both arguments equal it would return without doing anything.
  values.adapt(context, newContext);
  context = newContext;
}

// The views point at string literals and so never dangle; an id outside the named cases gives an
// empty view.
std::string_view BalanceLabel::text() const {
  switch (id) {
    case BalanceID::contrast:
      return "Contrast";
    case BalanceID::exposure:
      return "Exposure";
    case BalanceID::highlights:
      return "Highlights";
    case BalanceID::saturation:
      return "Saturation";
    case BalanceID::shadows:
      return "Shadows";
    case BalanceID::temperature:
      return "Temp";
    case BalanceID::tint:
      return "Tint";
  }
  return {};
}

// Gives two letters per adjustment, each pair distinct, so a key identifies its adjustment.
std::string_view BalanceShortLabel::key() const {
  switch (id) {
    case BalanceID::contrast:
      return "CN";
    case BalanceID::exposure:
      return "EX";
    case BalanceID::highlights:
      return "HL";
    case BalanceID::saturation:
      return "SA";
    case BalanceID::shadows:
      return "SH";
    case BalanceID::temperature:
      return "TM";
    case BalanceID::tint:
      return "TN";
  }
  return {};
}

// The one instantiation of the coding and hashing declared with the records
// (EditsModel/CodedOnce.h).
PELORA_CODED_ONCE_DEFINITION(BalanceValues)
PELORA_CODED_ONCE_DEFINITION(Balance)

}  // namespace pelora
