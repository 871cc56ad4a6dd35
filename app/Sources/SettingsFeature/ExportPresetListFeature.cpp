#include "SettingsFeature/ExportPresetListFeature.h"

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

ExportPresetRowFeature::State::State(ExportPreset preset, bool isNew, std::optional<UUID> uuid)
    : uuid(uuid ? *uuid : dependency<UUIDGenerator>()()), preset(std::move(preset)), isNew(isNew) {}

Effect<ExportPresetRowFeature::Action> ExportPresetRowFeature::reduce(State& state, const Action& action) const {
  static const auto body = reducer<ExportPresetRowFeature>([](State& s, const Action& a) -> Effect<Action> {
                             // The editor is made once, on the first appearance.
                             if (std::holds_alternative<onAppear>(a) && !s.settings)
                               s.settings.emplace(s.preset, s.isNew);
                             return Effect<Action>::none();
                           }).ifLet(&State::settings, &settings::action, ExportPresetFeature{});
  return body.reduce(state, action);
}

Effect<ExportPresetRowFeature::Action> ExportPresetRowFeature::removalEffect(const State& state) const {
  if (!state.settings) return Effect<Action>::none();
  return ExportPresetFeature{}.removalEffect(*state.settings).map([](ExportPresetFeature::Action a) {
    return Action(settings{std::move(a)});
  });
}

Effect<ExportPresetListPath::Action> ExportPresetListPath::reduce(State& state, const Action& action) const {
  static const auto body = oneOf<ExportPresetListPath>(enumCase(&preset::action, ExportPresetRowFeature{}));
  return body.reduce(state, action);
}

Effect<ExportPresetListPath::Action> ExportPresetListPath::removalEffect(const State& state) const {
  return ExportPresetRowFeature{}.removalEffect(std::get<ExportPresetRowFeature::State>(state)).map(
      [](ExportPresetRowFeature::Action a) { return Action(preset{std::move(a)}); });
}

Effect<ExportPresetListFeature::Action> ExportPresetListFeature::reduce(State& state, const Action& action) const {
  static const auto body = forEachStackElement(
      reducer<ExportPresetListFeature>([](State& s, const Action& a) -> Effect<Action> {
        // A deep link closes every open page; opening the named preset's
        // page and creating new presets belong to the pane's list.
        if (std::holds_alternative<editPresetDeepLinkRequested>(a)) s.path.removeAll();
        return Effect<Action>::none();
      }),
      &State::path, &path::action, ExportPresetListPath{});
  return body.reduce(state, action);
}

}  // namespace pelora
