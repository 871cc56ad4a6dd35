// The seven balance adjustments of a photo (contrast, exposure, highlights,
// saturation, shadows, temperature, tint) with their switch. They have no
// place of their own in the edit document: each is a view on one setting of
// it, chosen by the balance context (see `BalanceValues::read` and `apply`).
// Every value is clamped to its range whenever it is made, read from or
// written into a document, or stepped; decoding never clamps.
#pragma once

#include <optional>

#include "BalanceModel/BalanceConfigs.h"
#include "BalanceModel/BalanceContext.h"
#include "Coding/Coding.h"
#include "EditsModel/Edits.h"
#include "EditsModel/SettingInterfaces.h"
#include "EditsModel/Tools/SliderMappings.h"

namespace pelora {

// How a step changes a value: v ± d, or v × (1 + d) and v ÷ (1 + d).
enum class BalanceStepOperation { addition, multiplication };
// A value against its default: equal within 0.000001, greater or less.
enum class BalanceRelativeValue { eq, gt, lt };

// min(max(value, lower), upper); a value that is not a number becomes the
// lower bound.
double clampBalance(double value, ClosedRange range);
// One step of `config`'s size, scaled by the modifier; not clamped.
double stepBalance(double value, BalanceStepOperation operation, BalanceDirection direction,
                   BalanceModifier modifier, const BalanceConfig& config);
BalanceRelativeValue relativeBalanceValue(double value, double defaultValue);

// What every value record offers beside its own range, default and step
// operation (`make` takes the default for an absent value, then clamps).
#define PELORA_DETAIL_BALANCEABLE(Name)                                                                  \
  PELORA_RECORD(Name, value)                                                                             \
  static Name make(std::optional<double> v) {                                                            \
    Name out{v ? *v : defaultValue().value};                                                             \
    out.clamp();                                                                                         \
    return out;                                                                                          \
  }                                                                                                      \
  void clamp() { value = clampBalance(value, range()); }                                                 \
  void step(BalanceDirection direction, BalanceModifier modifier, const BalanceConfig& config) {         \
    value = clampBalance(stepBalance(value, stepOperation(), direction, modifier, config), range());    \
  }                                                                                                      \
  BalanceRelativeValue relativeValue() const { return relativeBalanceValue(value, defaultValue().value); }

#define PELORA_DETAIL_CONTEXT_BALANCEABLE(Name)                                                          \
  PELORA_RECORD(Name, value)                                                                             \
  static Name make(std::optional<double> v, const BalanceContext& context) {                             \
    Name out{v ? *v : defaultValue(context).value};                                                      \
    out.clamp(context);                                                                                  \
    return out;                                                                                          \
  }                                                                                                      \
  void clamp(const BalanceContext& context) { value = clampBalance(value, range(context)); }            \
  void step(BalanceDirection direction, BalanceModifier modifier, const BalanceConfig& config,           \
            const BalanceContext& context) {                                                             \
    value = clampBalance(stepBalance(value, stepOperation(context), direction, modifier, config),        \
                         range(context));                                                                \
  }                                                                                                      \
  BalanceRelativeValue relativeValue(const BalanceContext& context) const {                              \
    return relativeBalanceValue(value, defaultValue(context).value);                                     \
  }

// Each value record: JSON {"value": number}.
struct BalanceContrast {
  double value = BaseGrade::Contrast::defaultAmount;
  static BalanceStepOperation stepOperation() { return BalanceStepOperation::addition; }
  static BalanceContrast defaultValue() { return {BaseGrade::Contrast::defaultAmount}; }
  static constexpr ClosedRange range() { return {0.1, 2.0}; }
  // 0.1 → -1, 1.0 → 0, 2.0 → 1.
  static double realToView(double x) { return ContrastMapping::realToView(x); }
  static double viewToReal(double y) { return ContrastMapping::viewToReal(y); }
  PELORA_DETAIL_BALANCEABLE(BalanceContrast)
};

struct BalanceExposure {
  double value = 0;
  static BalanceStepOperation stepOperation(const BalanceContext&) { return BalanceStepOperation::addition; }
  // The exposure default of the input that matches the context.
  static BalanceExposure defaultValue(const BalanceContext& context);
  static ClosedRange range(const BalanceContext&) { return {-6.0, 6.0}; }
  PELORA_DETAIL_CONTEXT_BALANCEABLE(BalanceExposure)
};

struct BalanceHighlights {
  double value = BaseGrade::Highlight::defaultAmount;
  static BalanceStepOperation stepOperation() { return BalanceStepOperation::addition; }
  static BalanceHighlights defaultValue() { return {BaseGrade::Highlight::defaultAmount}; }
  static constexpr ClosedRange range() { return {-1.0, 1.0}; }
  static double realToView(double x) { return x; }
  static double viewToReal(double y) { return y; }
  PELORA_DETAIL_BALANCEABLE(BalanceHighlights)
};

struct BalanceSaturation {
  double value = 1;
  static BalanceStepOperation stepOperation(const BalanceContext&) { return BalanceStepOperation::addition; }
  // The RAW inputs' own saturation default in their contexts; the base
  // grade's in the display context.
  static BalanceSaturation defaultValue(const BalanceContext& context);
  static ClosedRange range(const BalanceContext&) { return {0.0, 2.0}; }
  PELORA_DETAIL_CONTEXT_BALANCEABLE(BalanceSaturation)
};

struct BalanceShadows {
  double value = BaseGrade::Shadow::defaultAmount;
  static BalanceStepOperation stepOperation() { return BalanceStepOperation::addition; }
  static BalanceShadows defaultValue() { return {BaseGrade::Shadow::defaultAmount}; }
  static constexpr ClosedRange range() { return {-0.09, 0.09}; }
  static double realToView(double x) { return ShadowMapping::realToView(x); }
  static double viewToReal(double y) { return ShadowMapping::viewToReal(y); }
  PELORA_DETAIL_BALANCEABLE(BalanceShadows)
};

struct BalanceTemperature {
  double value = 0;
  // Kelvin multiplies, so a step is the same share of the colour at any
  // temperature; display offsets add.
  static BalanceStepOperation stepOperation(const BalanceContext& context) {
    return context.isKelvin() ? BalanceStepOperation::multiplication : BalanceStepOperation::addition;
  }
  static BalanceTemperature defaultValue(const BalanceContext& context) { return {context.defaultTemperature()}; }
  static ClosedRange range(const BalanceContext& context) { return range(context.type()); }
  static constexpr ClosedRange range(BalanceContextType type) {
    return type == BalanceContextType::display ? ClosedRange{-0.6, 0.6} : ClosedRange{2000.0, 20000.0};
  }
  // Kelvin: 2000 → -1, 5000 → 0, 20000 → 1; display: unchanged.
  static double realToView(double x, const BalanceContext& context) {
    return context.isKelvin() ? KTemperature::realToView(x) : x;
  }
  static double viewToReal(double y, const BalanceContext& context) {
    return context.isKelvin() ? KTemperature::viewToReal(y) : y;
  }
  PELORA_DETAIL_CONTEXT_BALANCEABLE(BalanceTemperature)
};

struct BalanceTint {
  double value = 0;
  static BalanceStepOperation stepOperation(const BalanceContext&) { return BalanceStepOperation::addition; }
  static BalanceTint defaultValue(const BalanceContext& context) { return {context.defaultTint()}; }
  static ClosedRange range(const BalanceContext& context) { return range(context.type()); }
  static constexpr ClosedRange range(BalanceContextType type) {
    return type == BalanceContextType::display ? ClosedRange{-0.6, 0.6} : ClosedRange{-150.0, 150.0};
  }
  PELORA_DETAIL_CONTEXT_BALANCEABLE(BalanceTint)
};

struct BalanceValues {
  BalanceContrast contrast;
  BalanceExposure exposure;
  BalanceHighlights highlights;
  BalanceSaturation saturation;
  BalanceShadows shadows;
  BalanceTemperature temperature;
  BalanceTint tint;
  bool isEnabled = true;

  PELORA_RECORD(BalanceValues, contrast, exposure, highlights, saturation, shadows, temperature, tint, isEnabled)

  // Each absent value takes its default for the context (temperature and
  // tint the context's as-shot values), then every value is clamped.
  static BalanceValues make(bool isEnabled, const BalanceContext& context,
                            std::optional<double> contrast = std::nullopt,
                            std::optional<double> exposure = std::nullopt,
                            std::optional<double> highlights = std::nullopt,
                            std::optional<double> saturation = std::nullopt,
                            std::optional<double> shadows = std::nullopt,
                            std::optional<double> temperature = std::nullopt,
                            std::optional<double> tint = std::nullopt);
  // The default balance of a context, enabled.
  static BalanceValues defaultValue(const BalanceContext& context) { return make(true, context); }

  // The values a document holds for a context, clamped, enabled. Only the
  // settings' amounts are read, never their switches; a RAW white balance
  // is resolved against the context's as-shot values.
  static BalanceValues read(const Edits& edits, const BalanceContext& context);
  // Writes the clamped values into the settings `read` takes them from, only
  // when enabled; switches stay as they are. A RAW white balance stores as
  // shot each of temperature and tint that equals the context's as-shot value.
  void apply(Edits& edits, const BalanceContext& context) const;
  // Moves the values from one context to another (nothing when equal).
  void adapt(const BalanceContext& from, const BalanceContext& to);

  static ClosedRange range(BalanceID id, BalanceContextType contextType);
  double value(BalanceID id) const;

  // Steps one adjustment by its configuration, clamps and answers the new
  // value; nothing else changes.
  double step(BalanceID id, const BalanceContext& context, const BalanceConfigs& configs,
              BalanceDirection direction, BalanceModifier modifier);
  // One adjustment against its default for the context.
  BalanceRelativeValue relativeValue(BalanceID id, const BalanceContext& context) const;
};

// A photo's balance: the context and the values that refer to it.
// JSON: {"context", "values"}, both required.
struct Balance {
  BalanceContext context;
  BalanceValues values;

  PELORA_RECORD(Balance, context, values)

  // Adapts the values to the new context first, then stores it.
  void setContext(const BalanceContext& newContext);
  void apply(Edits& edits) const { values.apply(edits, context); }
};

PELORA_CODED_ONCE(BalanceValues)
PELORA_CODED_ONCE(Balance)

// The name of an adjustment as a balance editor shows it ("Temp" for
// temperature), not translated.
struct BalanceLabel {
  BalanceID id;
  std::string_view text() const;
};
// The two-letter abbreviation of an adjustment ("TN" for tint), a
// translation key that shows as is without a translation.
struct BalanceShortLabel {
  BalanceID id;
  std::string_view key() const;
};

}  // namespace pelora
