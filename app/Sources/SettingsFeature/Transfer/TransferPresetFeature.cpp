#include "SettingsFeature/Transfer/TransferPresetFeature.h"

#include <chrono>
#include <exception>
#include <source_location>
#include <utility>

#include "Clocks/Clock.h"
#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

using TransferPresetAction = TransferPresetFeature::Action;
using TransferPresetState = TransferPresetFeature::State;

void Dumper<TransferConfiguration>::dump(std::string& out, const TransferConfiguration& configuration) {
  out += "TransferConfiguration(";
  dumpInto(out, configuration.transferPreset);
  out += ", destinations: [";
  bool first = true;
  for (const RootURL& url : configuration.destinationURLs()) {
    if (!std::exchange(first, false)) out += ", ";
    dumpInto(out, url.rawValue());
  }
  out += "])";
}

namespace {

using namespace std::chrono_literals;

// One write transaction of the settings database. A failure leaves the
// database as it was and is reported; the editor's state stays as it is.
template <class Body>
void settingsWrite(Body&& body, std::source_location location = std::source_location::current()) {
  try {
    dependency<DefaultDatabaseKey>().write([&](Connection& c) { body(c); });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue("SettingsFeature/TransferPresetFeature: " + describeError(std::current_exception()), location);
  }
}

// Sends `done` 100 ms after the last start under `id`; a newer start
// cancels the waiting one, which then sends nothing.
Effect<TransferPresetAction> debounceTransferPresetWrite(TransferPresetFeature::CancelID id,
                                                         TransferPresetAction done) {
  return Effect<TransferPresetAction>::run([done = std::move(done)](Send<TransferPresetAction> send) {
           dependency<ContinuousClockKey>()->sleep(100ms);
           send(done);
         })
      .cancellable(id, true);
}

// The name as typed, trimmed; a blank name writes nothing.
void writeName(const TransferPresetState& state) {
  const std::optional<TransferConfiguration> configuration = state.configuration.get();
  if (!configuration) return;
  const std::string name = trimmedWhitespace(state.name.get());
  if (name.empty()) return;
  settingsWrite([&](Connection& c) {
    c.execute(R"(UPDATE "transferPresets" SET "name" = ? WHERE "id" = ?)", name, configuration->id());
  });
}

// The whole form: template (as typed, also when empty), policies, then the
// destinations in the form's order.
void writeSettings(const TransferPresetState& state) {
  const std::optional<TransferConfiguration> configuration = state.configuration.get();
  if (!configuration || !state.settings) return;
  const TransferSettings settings = state.settings->settings();
  settingsWrite([&](Connection& c) {
    saveTransferPresetSettings(c, configuration->id(), settings.destinations, settings.templateValue,
                               settings.copiedFilePolicy, settings.existingFilePolicy);
  });
}

// Every value the fetch publishes, in order, until cancelled.
Effect<TransferPresetAction> observeConfiguration(const TransferPresetState& state) {
  return Effect<TransferPresetAction>::run([configuration = state.configuration](Send<TransferPresetAction> send) {
    auto values = configuration.changes();
    while (auto value = values.next()) {
      if (isCancelled()) return;
      send(TransferPresetFeature::configurationChanged{std::move(*value)});
    }
  });
}

}  // namespace

TransferPresetFeature::State::State(const TransferPreset& preset, bool isNew)
    : name(preset.name), configuration(std::nullopt), isNew(isNew) {
  // The first result is read here, on this thread; later ones follow.
  configuration.load(TransferConfigurationRequest(preset.id), dependency<DefaultDatabaseKey>());
  const std::optional<TransferConfiguration> current = configuration.get();
  // Without a configuration: no destinations and the default template and policies.
  settings = TransferSettingsFeature::State(current ? current->transferSettings() : TransferSettings{});
}

Effect<TransferPresetAction> TransferPresetFeature::reduceCore(TransferPresetState& state,
                                                               const TransferPresetAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<TransferPresetAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, configurationChanged>) {
          // A form being edited is never replaced: neither the echo of this
          // editor's writes nor a change stored elsewhere. Only a preset
          // that was gone makes it anew.
          if (!a.configuration)
            state.settings.reset();
          else if (!state.settings)
            state.settings.emplace(a.configuration->transferSettings());
        } else if constexpr (std::is_same_v<A, settings>) {
          // Whatever the form did, it is written again, unchanged values too.
          state.settingsWritePending = true;
          return debounceTransferPresetWrite(CancelID::settingsDebounce, updateSettingsRecord{});
        } else if constexpr (std::is_same_v<A, nameChanged>) {
          state.name.withLock([&](std::string& name) { name = a.text; });
        } else if constexpr (std::is_same_v<A, onAppear>) {
          state.hasAppeared = true;
        } else if constexpr (std::is_same_v<A, task>) {
          return observeConfiguration(state);
        } else if constexpr (std::is_same_v<A, updateRecord>) {
          state.nameWritePending = false;
          writeName(state);
        } else if constexpr (std::is_same_v<A, updateSettingsRecord>) {
          state.settingsWritePending = false;
          writeSettings(state);
        }
        return Effect<TransferPresetAction>::none();
      },
      static_cast<const TransferPresetAction::variant&>(action));
}

Effect<TransferPresetAction> TransferPresetFeature::nameDidChange(const std::string&, const std::string&,
                                                                  TransferPresetState& state) {
  state.nameWritePending = true;
  return debounceTransferPresetWrite(CancelID::nameDebounce, updateRecord{});
}

Effect<TransferPresetAction> TransferPresetFeature::reduce(TransferPresetState& state,
                                                           const TransferPresetAction& action) const {
  const std::string before = state.name.get();
  Effect<TransferPresetAction> effect = [&] {
    static const auto body =
        combine(bindingReducer<TransferPresetFeature>(&binding::action),
                reducer<TransferPresetFeature>(&reduceCore)
                    .ifLet(&TransferPresetState::settings, &settings::action, TransferSettingsFeature{}));
    return body.reduce(state, action);
  }();
  const std::string after = state.name.get();
  if (before == after || !onNameChange) return effect;
  return Effect<TransferPresetAction>::merge(std::move(effect), onNameChange(before, after, state));
}

void TransferPresetFeature::flushPendingWrites(TransferPresetState& state) {
  if (std::exchange(state.nameWritePending, false)) writeName(state);
  if (std::exchange(state.settingsWritePending, false)) writeSettings(state);
}

PELORA_ACTION_DEFINITION(TransferPresetFeature)
TransferPresetFeature::State::State(const State&) = default;
TransferPresetFeature::State::State(State&&) noexcept = default;
TransferPresetFeature::State& TransferPresetFeature::State::operator=(const State&) = default;
TransferPresetFeature::State& TransferPresetFeature::State::operator=(State&&) noexcept = default;
TransferPresetFeature::State::~State() = default;
PELORA_STATE_DEFINITION(TransferPresetFeature)

}  // namespace pelora
