#include "SettingsFeature/Transfer/TransferPresetFeature.h"

#include "Database/DefaultDatabase.h"

namespace pelora {

using F = TransferPresetFeature;
using Action = F::Action;
using State = F::State;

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

TransferPresetFeature::State::State(const TransferPreset& preset, bool isNew)
    : name(preset.name), configuration(std::nullopt), isNew(isNew) {
  // The first result is read here, on this thread; later ones follow.
  configuration.load(TransferConfigurationRequest(preset.id), dependency<DefaultDatabaseKey>());
  const std::optional<TransferConfiguration> current = configuration.get();
  // Without a configuration: no destinations and the default template and policies.
  settings = TransferSettingsFeature::State(current ? current->transferSettings() : TransferSettings{});
}

Effect<Action> TransferPresetFeature::reduceCore(State& state, const Action& action) {
  if (const auto* changed = std::get_if<nameChanged>(&action)) {
    state.name.withLock([&](std::string& name) { name = changed->text; });
  } else if (std::holds_alternative<onAppear>(action)) {
    state.hasAppeared = true;
  }
  return Effect<Action>::none();
}

Effect<Action> TransferPresetFeature::nameDidChange(const std::string&, const std::string&, State&) {
  return Effect<Action>::none();
}

Effect<Action> TransferPresetFeature::reduce(State& state, const Action& action) const {
  const std::string before = state.name.get();
  Effect<Action> effect = [&] {
    static const auto body = combine(
        bindingReducer<TransferPresetFeature>(&binding::action),
        reducer<TransferPresetFeature>(&reduceCore)
            .ifLet(&State::settings, &settings::action, TransferSettingsFeature{}));
    return body.reduce(state, action);
  }();
  const std::string after = state.name.get();
  if (before == after || !onNameChange) return effect;
  return Effect<Action>::merge(std::move(effect), onNameChange(before, after, state));
}

}  // namespace pelora
