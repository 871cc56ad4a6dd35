/*
 * Runs the import sources step by joining an embedded discovery with a small reducer of its own.
 * Creating the state reads the registered sources and seeds the discovery with them. Continue is
 * passed to the discovery as its add button; the discovery answers with a delegate action, whose
 * sources are written to the settings database before didFinish is sent. Skip sends didFinish
 * directly. Database errors are caught here and never reach the caller.
 */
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

using ImportSourcesSetupAction = ImportSourcesSetupFeature::Action;

// A read that throws leaves `located` empty, so the discovery starts as if nothing were
// registered. Cancellation does so silently, while other errors are reported first.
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
  // With nothing ticked, no write is opened at all.
  if (candidates.empty()) return;
  try {
    // The whole loop runs inside one write. If the second of three inserts throws, the third is
    // not tried and the exception leaves the closure before it is caught below.
    dependency<SettingsDatabaseKey>().write([&](Connection& c) {
      for (const auto& candidate : candidates) insertImportSource(c, candidate.source);
    });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue("Adding the import sources failed: " + describeError(std::current_exception()));
  }
}

Effect<ImportSourcesSetupAction> importSourcesSetupFinished() {
  return Effect<ImportSourcesSetupAction>::send(ImportSourcesSetupFeature::delegate{
      ImportSourcesSetupFeature::Delegate{ImportSourcesSetupFeature::Delegate::didFinish{}}});
}

Effect<ImportSourcesSetupAction> reduceImportSourcesSetupOwn(ImportSourcesSetupFeature::State&,
                                                             const ImportSourcesSetupAction& action) {
  // The visit picks the branch by the action's type at compile time; each branch returns the
  // effect that carries the flow on.
  return std::visit(
      [&](const auto& a) -> Effect<ImportSourcesSetupAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ImportSourcesSetupFeature::skipButtonTapped>) {
          return importSourcesSetupFinished();
        } else if constexpr (std::is_same_v<A, ImportSourcesSetupFeature::continueButtonTapped>) {
          // The discovery answers with its ticked candidates.
          return Effect<ImportSourcesSetupAction>::send(
              ImportSourcesSetupFeature::discovery{CatalogDiscoveryFeature::addButtonTapped{}});
        } else if constexpr (std::is_same_v<A, ImportSourcesSetupFeature::discovery>) {
          const auto* report = std::get_if<CatalogDiscoveryFeature::delegate>(&a.action);
          // The discovery's other actions pass through here too and need nothing from this step;
          // only its delegate message ends it.
          if (!report) return {};
          if (const auto* add = std::get_if<CatalogDiscoveryFeature::Delegate::didAdd>(&report->message.value))
            registerSources(add->sources);
          // Reached for every delegate message: one other than didAdd finishes the step without
          // writing, and a write that failed and was caught does not hold it back.
          return importSourcesSetupFinished();
        } else {
          // The step's own delegate action lands here and yields no effect, so sending didFinish
          // does not set off another round.
          return {};
        }
      },
      action);
}

}  // namespace

ImportSourcesSetupFeature::State::State() : discovery(registeredSources()) {}

Effect<ImportSourcesSetupAction> ImportSourcesSetupFeature::reduce(State& state,
                                                                   const ImportSourcesSetupAction& action) const {
  // Built on the first call and shared by all later ones, so whatever changes between calls must
  // live in `state`.
  static const auto body =
      combine(scope<ImportSourcesSetupFeature>(&State::discovery, &discovery::action, CatalogDiscoveryFeature{}),
              reducer<ImportSourcesSetupFeature>(&reduceImportSourcesSetupOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ImportSourcesSetupFeature)
PELORA_STATE_DEFINITION(ImportSourcesSetupFeature)

}  // namespace pelora
