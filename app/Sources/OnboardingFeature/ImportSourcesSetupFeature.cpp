#include "OnboardingFeature/ImportSourcesSetupFeature.h"

#include <exception>

#include "Concurrency/Cancellation.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

using F = ImportSourcesSetupFeature;
using D = CatalogDiscoveryFeature;
using Action = F::Action;

std::vector<CatalogSource> registeredSources() {
  std::vector<LocatedImportSource> located;
  try {
    located = dependency<SettingsDatabaseKey>().read(
        [](Connection& c) { return LocatedImportSourcesRequest().fetch(c); });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue("Reading the import sources failed: " + describeError(std::current_exception()));
  }
  std::vector<CatalogSource> sources;
  sources.reserve(located.size());
  for (const auto& source : located) sources.push_back(source.catalogSource());
  return sources;
}

// Registers the candidates in their order, all or none.
void registerSources(const std::vector<DiscoveredSource>& candidates) {
  if (candidates.empty()) return;
  try {
    dependency<SettingsDatabaseKey>().write([&](Connection& c) {
      for (const auto& candidate : candidates) insertImportSource(c, candidate.source);
    });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue("Adding the import sources failed: " + describeError(std::current_exception()));
  }
}

Effect<Action> finished() { return Effect<Action>::send(F::delegate{F::Delegate{F::Delegate::didFinish{}}}); }

Effect<Action> reduceOwn(F::State&, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::skipButtonTapped>) {
          return finished();
        } else if constexpr (std::is_same_v<A, F::continueButtonTapped>) {
          // The discovery answers with its ticked candidates.
          return Effect<Action>::send(F::discovery{D::addButtonTapped{}});
        } else if constexpr (std::is_same_v<A, F::discovery>) {
          const auto* report = std::get_if<D::delegate>(&a.action);
          if (!report) return {};
          if (const auto* add = std::get_if<D::Delegate::didAdd>(&report->message.value)) registerSources(add->sources);
          return finished();
        } else {
          return {};
        }
      },
      action);
}

}  // namespace

F::State::State() : discovery(registeredSources()) {}

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(scope<F>(&State::discovery, &discovery::action, CatalogDiscoveryFeature{}), reducer<F>(&reduceOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ImportSourcesSetupFeature)
PELORA_STATE_DEFINITION(ImportSourcesSetupFeature)

}  // namespace pelora
