/*
 * Supplies the step configuration for a balance adjustment, choosing temperature and tint by
 * context kind and the rest by adjustment alone. The lookups return references into the
 * configuration they are called on, so that object must outlive the result. The built-in table
 * serves as the fallback of a shared value keyed by the path of the JSON file. A process-wide,
 * lock-guarded set of paths keeps the message about a missing file to one per location.
 */
#include "BalanceModel/BalanceConfigs.h"

#include <filesystem>
#include <set>
#include <string>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Concurrency/LockIsolated.h"
#include "Logging/Logger.h"

namespace pelora {

// An enum object can hold a number outside its named cases; the final return treats such a
// modifier as normal.
double BalanceConfig::modifierFactor(BalanceModifier modifier) const {
  switch (modifier) {
    case BalanceModifier::normal:
      return 1.0;
    case BalanceModifier::large:
      return largeModifier;
    case BalanceModifier::small:
      return smallModifier;
  }
  return 1.0;
}

namespace {
// A template because the temperature and tint records are distinct types that share the same three
// member names.
template <class Configs>
const BalanceConfig& configOfKind(const Configs& configs, const BalanceContext& context) {
  switch (context.type()) {
    case BalanceContextType::ciRAW:
      return configs.ciRAW;
    case BalanceContextType::libRAW:
      return configs.libRAW;
    case BalanceContextType::display:
      return configs.display;
  }
  return configs.display;
}
}  // namespace

const BalanceConfig& BalanceTemperatureConfigs::config(const BalanceContext& context) const {
  return configOfKind(*this, context);
}
const BalanceConfig& BalanceTintConfigs::config(const BalanceContext& context) const {
  return configOfKind(*this, context);
}

const BalanceConfig& BalanceConfigs::config(BalanceID id, const BalanceContext& context) const {
  switch (id) {
    case BalanceID::contrast:
      return contrast;
    case BalanceID::exposure:
      return exposure;
    case BalanceID::highlights:
      return highlights;
    case BalanceID::saturation:
      return saturation;
    case BalanceID::shadows:
      return shadows;
    case BalanceID::temperature:
      return temperature.config(context);
    case BalanceID::tint:
      return tint.config(context);
  }
  return contrast;
}

// Built on the first call and then shared, so the returned reference stays valid while the program
// runs.
const BalanceConfigs& BalanceConfigs::defaultValue() {
  static const BalanceConfigs value = [] {
    constexpr double third = 1.0 / 3.0;
    // Aggregate order is step, small factor, large factor. Exposure thus moves by 1/3 normally, by
    // 1/3 * 3 = 1 with large and by 1/3 * 1/3 = 1/9 with small.
    auto config = [](double step) { return BalanceConfig{step, third, 3.0}; };
    BalanceConfigs c;
    c.contrast = config(0.05);
    c.exposure = config(third);
    c.highlights = config(0.1);
    c.saturation = config(0.05);
    c.shadows = config(0.005);
    c.temperature = {config(0.04), config(0.04), config(0.05)};
    c.tint = {config(7.0), config(7.0), config(0.05)};
    return c;
  }();
  return value;
}

URL balanceConfigsFileURL(const URL& applicationSupportDirectory) {
  return applicationSupportDirectory.appending("balance.json", DirectoryHint::notDirectory);
}

SharedReader<BalanceConfigs> balanceConfigs() {
  const std::string path = balanceConfigsFileURL(applicationDataDirectory()).fileSystemPath();
  Shared<BalanceConfigs> configs(SharedKey::file(path), BalanceConfigs::defaultValue());
  // The shared value reports a file that does not decode; say once per
  // location why the built-in steps are in force when there is no file.
  static LockIsolated<std::set<std::string>> reportedMissing;
  // The path is recorded whether or not the file exists, so a file removed after the first call
  // brings no message here.
  const bool firstAsk = reportedMissing.withValue([&](auto& paths) { return paths.insert(path).second; });
  std::error_code error;
  // The error_code overload does not throw; a failed lookup returns false and is logged like a
  // missing file.
  if (firstAsk && !std::filesystem::exists(path, error)) {
    static const Logger logger("BalanceConfigs");
    logger.info("No balance configuration at %s; using the built-in steps", path.c_str());
  }
  return configs;
}

// The one instantiation of the coding and hashing declared with the records
// (EditsModel/CodedOnce.h).
PELORA_CODED_ONCE_DEFINITION(BalanceConfigs)

}  // namespace pelora
