#include "SettingsFeature/TransferPresetListFeature.h"

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

TransferPresetRowFeature::State::State(TransferPreset preset, std::optional<UUID> uuid, bool isNew)
    : uuid(uuid ? *uuid : dependency<UUIDGenerator>()()), preset(std::move(preset)), isNew(isNew) {}

Effect<TransferPresetRowFeature::Action> TransferPresetRowFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

Effect<TransferPresetListPath::Action> TransferPresetListPath::reduce(State& state, const Action& action) const {
  static const auto body = oneOf<TransferPresetListPath>(enumCase(&preset::action, TransferPresetRowFeature{}));
  return body.reduce(state, action);
}

Effect<TransferPresetListFeature::Action> TransferPresetListFeature::reduce(State& state,
                                                                           const Action& action) const {
  static const auto body = forEachStackElement(
      reducer<TransferPresetListFeature>([](State& s, const Action& a) -> Effect<Action> {
        // A deep link closes every open page; opening the named preset's
        // page and creating new presets belong to the pane's list.
        if (std::holds_alternative<editPresetDeepLinkRequested>(a)) s.path.removeAll();
        return Effect<Action>::none();
      }),
      &State::path, &path::action, TransferPresetListPath{});
  return body.reduce(state, action);
}

}  // namespace pelora
