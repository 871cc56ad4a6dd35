/*
 * Moves an edit's balance between its component form and its flat database columns, and builds the
 * SQL that steps one control. Reading goes from columns to fields, then to a context, and only
 * then to values, which need that context. Writing produces lists of column assignments for the
 * caller to run. Steps are computed inside SQL from the row's own stored value, so one assignment
 * list can serve rows with different values and context kinds.
 */
#include <array>

#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "ProjectModel/Editing/FunctionArgumentReading.h"

namespace pelora {

BalanceComponentFields balanceComponentFields(const std::optional<BalanceComponent>& component) {
  BalanceComponentFields fields;
  if (!component) return fields;
  // This replaces the whole set of fields, so it has to come before the values are filled in;
  // afterwards it would wipe them.
  if (component->context) fields = balanceComponentFields(*component->context);
  if (const auto& values = component->values) {
    fields.contrast = values->value(BalanceID::contrast);
    fields.exposure = values->value(BalanceID::exposure);
    fields.highlights = values->value(BalanceID::highlights);
    fields.saturation = values->value(BalanceID::saturation);
    fields.shadows = values->value(BalanceID::shadows);
    fields.temperature = values->value(BalanceID::temperature);
    fields.tint = values->value(BalanceID::tint);
    fields.isEnabled = values->isEnabled;
  }
  return fields;
}

// Fills only the kind and the two defaults; the adjustment values and the enabled flag keep their
// initial state.
BalanceComponentFields balanceComponentFields(const BalanceContext& context) {
  BalanceComponentFields fields;
  fields.contextType = context.type();
  fields.defaultTemperature = context.defaultTemperature();
  fields.defaultTint = context.defaultTint();
  return fields;
}

BalanceComponent balanceComponent(const std::optional<BalanceComponentFields>& fields) {
  if (!fields) return {};
  auto context = BalanceContext::make(fields->contextType, fields->defaultTemperature, fields->defaultTint);
  // Values are built against a context, so when none can be made the stored numbers are dropped
  // and the component comes back empty.
  if (!context) return {};
  return {*context, BalanceValues::make(fields->isEnabled, *context, fields->contrast, fields->exposure,
                                        fields->highlights, fields->saturation, fields->shadows,
                                        fields->temperature, fields->tint)};
}

SQLAssignments ProjectEditUpdates::setBalanceContext(const std::optional<BalanceContext>& context) {
  // All three columns are cleared together, so that no default of a previous context stays behind
  // without its kind.
  if (!context)
    return {assign("balanceContextType", SQLFragment::value({})), assign("defaultTemperature", SQLFragment::value({})),
            assign("defaultTint", SQLFragment::value({}))};
  return {assign("balanceContextType", SQLFragment::value(std::string(enumText(context->type())))),
          assign("defaultTemperature", SQLFragment::value(context->defaultTemperature())),
          assign("defaultTint", SQLFragment::value(context->defaultTint()))};
}

SQLAssignments ProjectEditUpdates::setBalanceValues(const std::optional<BalanceValues>& values) {
  // Absent values write an enabled flag of true while the value columns become NULL. The flag is
  // not set to NULL because decodeBalanceComponentFunction takes a NULL flag to mean that there is
  // no component at all.
  SQLAssignments assignments{assign("balanceEnabled", SQLFragment::value(values ? values->isEnabled : true))};
  for (const auto& [id, column] : balanceValueColumns)
    assignments.push_back(assign(column, SQLFragment::value(values ? DatabaseValue(values->value(id)) : DatabaseValue())));
  return assignments;
}

SQLAssignments ProjectEditUpdates::setBalanceComponent(const std::optional<BalanceComponent>& component) {
  return setBalanceContext(component ? component->context : std::nullopt) +
         setBalanceValues(component ? component->values : std::nullopt);
}

namespace {

enum class StepForm { additive, multiplicative };

double amount(const BalanceConfig& config, BalanceModifier modifier) {
  return config.step * config.modifierFactor(modifier);
}

// MIN(MAX(<stepped>,lo),hi) where <stepped> is COALESCE(c,d)+s, -s, *(1.0+s)
// or /(1.0+s).
SQLFragment clampedStep(const char* column, const SQLFragment& defaultValue, StepForm form,
                        BalanceDirection direction, double step, double lo, double hi) {
  // A NULL column starts from the default. In the multiplicative form, down divides by the factor
  // that up multiplies by, so the two undo each other apart from rounding and clamping: with a
  // step of 0.1, 5000 goes up to 5500 and back down to 5000. Clamping comes last, so with an upper
  // bound of 20000, 19500 goes up to 20000 and not 21450.
  bool up = direction == BalanceDirection::up;
  SQLFragment stepped = SQLFragment("COALESCE(") + column + "," + defaultValue;
  if (form == StepForm::additive)
    stepped += SQLFragment(up ? ")+" : ")-") + SQLFragment::value(step);
  else
    stepped += SQLFragment(up ? ")*(1.0+" : ")/(1.0+") + SQLFragment::value(step) + ")";
  return SQLFragment("MIN(MAX(") + stepped + "," + SQLFragment::value(lo) + ")," + SQLFragment::value(hi) + ")";
}

// One branch per context kind; a row of no known kind keeps `column` as it
// is (its scale, kelvin or display, is unknown, so no step can be right).
SQLFragment perContextKind(const char* column, const SQLFragment& display, const SQLFragment& ciRAW,
                           const SQLFragment& libRAW) {
  return SQLFragment("CASE WHEN balanceContextType = 'display' THEN ") + display +
         " WHEN balanceContextType = 'ciRAW' THEN " + ciRAW + " WHEN balanceContextType = 'libRAW' THEN " + libRAW +
         " ELSE " + column + " END";
}

}  // namespace

SQLAssignments ProjectEditUpdates::stepBalance(BalanceID id, const BalanceConfigs& configs,
                                               BalanceDirection direction, BalanceModifier modifier) {
  // The stamp is part of the list whichever control is stepped, so the edit version is assigned
  // even when the clamp or an unknown context kind leaves the value as it was.
  SQLAssignments assignments{stampNewEditVersion()};
  auto uniform = [&](const char* column, double d, const BalanceConfig& config, double lo, double hi) {
    return clampedStep(column, SQLFragment::value(d), StepForm::additive, direction, amount(config, modifier), lo, hi);
  };
  switch (id) {
    case BalanceID::contrast:
      assignments.push_back(assign("balanceContrast", uniform("balanceContrast", 1.0, configs.contrast, 0.1, 2.0)));
      break;
    case BalanceID::highlights:
      assignments.push_back(
          assign("balanceHighlights", uniform("balanceHighlights", 0.0, configs.highlights, -1.0, 1.0)));
      break;
    case BalanceID::shadows:
      assignments.push_back(assign("balanceShadows", uniform("balanceShadows", 0.0, configs.shadows, -0.09, 0.09)));
      break;
    // The same step, default and range in every context, so a row without
    // a context steps too.
    case BalanceID::exposure:
      assignments.push_back(assign("balanceExposure", uniform("balanceExposure", 0.0, configs.exposure, -6.0, 6.0)));
      break;
    case BalanceID::saturation:
      assignments.push_back(
          assign("balanceSaturation", uniform("balanceSaturation", 1.0, configs.saturation, 0.0, 2.0)));
      break;
    case BalanceID::temperature: {
      const char* c = "balanceTemperature";
      // With neither a temperature nor a default, the step starts from 0. The display branch moves
      // away from 0 as usual, but scaling 0 gives 0, so the RAW branches end at their lower bound
      // of 2000 in either direction.
      SQLFragment d = "COALESCE(defaultTemperature, 0)";
      // The RAW kinds step by a proportion, so the change in kelvin grows with the temperature: a
      // step of 0.1 adds 300 at 3000 and 1000 at 10000.
      auto kelvin = [&](const BalanceConfig& config) {
        return clampedStep(c, d, StepForm::multiplicative, direction, amount(config, modifier), 2000.0, 20000.0);
      };
      assignments.push_back(assign(
          c, perContextKind(c, clampedStep(c, d, StepForm::additive, direction,
                                        amount(configs.temperature.display, modifier), -0.6, 0.6),
                            kelvin(configs.temperature.ciRAW), kelvin(configs.temperature.libRAW))));
      break;
    }
    case BalanceID::tint: {
      const char* c = "balanceTint";
      SQLFragment d = "COALESCE(defaultTint, 0)";
      // Tint is additive for each kind, and only the step and the range differ. In a RAW context,
      // 148 with a step of 5 going up ends at 150.
      auto branch = [&](const BalanceConfig& config, double lo, double hi) {
        return clampedStep(c, d, StepForm::additive, direction, amount(config, modifier), lo, hi);
      };
      assignments.push_back(assign(c, perContextKind(c, branch(configs.tint.display, -0.6, 0.6),
                                                     branch(configs.tint.ciRAW, -150.0, 150.0),
                                                     branch(configs.tint.libRAW, -150.0, 150.0))));
      break;
    }
  }
  return assignments;
}

// decodeBalanceComponent(the eleven balance columns).
DatabaseValue decodeBalanceComponentFunction(const FunctionArguments& arguments) {
  // The arguments are read by position, so the order of the reads below has to match the order of
  // the columns in the SQL call; the enabled flag sits between contrast and exposure.
  FunctionArgumentReader read(arguments, "decodeBalanceComponent", 11);
  BalanceComponentFields fields;
  fields.contextType = read.textEnum<BalanceContextType>();
  fields.contrast = read.real();
  auto isEnabled = read.flag();
  fields.exposure = read.real();
  fields.highlights = read.real();
  fields.saturation = read.real();
  fields.shadows = read.real();
  fields.temperature = read.real();
  fields.tint = read.real();
  fields.defaultTemperature = read.real();
  fields.defaultTint = read.real();
  std::optional<BalanceComponentFields> group;
  // A NULL flag means there is no balance, whatever the other columns hold, and the result is then
  // the JSON of an empty component.
  if (isEnabled) {
    fields.isEnabled = *isEnabled;
    group = fields;
  }
  return encodeJSON(balanceComponent(group));
}

}  // namespace pelora
