#include "SettingsFeature/ExportPresetListFeature.h"

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

ExportPresetRowFeature::State::State(ExportPreset preset, bool isNew, std::optional<UUID> uuid)
    : uuid(uuid ? *uuid : dependency<UUIDGenerator>()()), preset(std::move(preset)), isNew(isNew) {}

Effect<ExportPresetRowFeature::Action> ExportPresetRowFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

Effect<ExportPresetListPath::Action> ExportPresetListPath::reduce(State& state, const Action& action) const {
  static const auto body = oneOf<ExportPresetListPath>(enumCase(&preset::action, ExportPresetRowFeature{}));
  return body.reduce(state, action);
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
