/*
 * Turns the picker's actions into a new selection and messages for its parent. The effect of
 * `task` only announces that the list changed; the reducer then reads the list itself and is the
 * one place that writes the state. The chosen option is looked up by id for each report, so an
 * edited preset is reported with its present contents.
 */
#include "TransferFeature/SettingsPickerFeature.h"

namespace pelora {

namespace {


Effect<SettingsPickerFeature::Action> report(SettingsPickerFeature::Delegate message) { return Effect<SettingsPickerFeature::Action>::send(SettingsPickerFeature::delegate{std::move(message)}); }

Effect<SettingsPickerFeature::Action> reportSelection(const SettingsPickerFeature::State& state) {
  return report({SettingsPickerFeature::Delegate::didChangeSelectedOption{state.selectedOption()}});
}

}  // namespace

std::optional<SettingsOption> SettingsPickerFeature::State::selectedOption() const {
  if (!selection) return std::nullopt;
  for (const auto& option : options.get())
    if (option.id == *selection) return option;
  return std::nullopt;
}

Effect<SettingsPickerFeature::Action> SettingsPickerFeature::reduce(State& state, const Action& action) const {
  if (const auto* changed = std::get_if<selectionChanged>(&action)) {
    state.selection = changed->id;
    return reportSelection(state);
  }
  if (std::holds_alternative<optionsChanged>(action)) {
    // An edited preset stays chosen; a missing one gives way to the first.
    if (!state.selectedOption()) {
      // With presets A and B and a selection of C, the selection becomes A. With no presets C
      // stays, and is found again should it come back.
      const auto list = state.options.get();
      if (!list.empty()) state.selection = list.front().id;
    }
    return reportSelection(state);
  }
  if (std::holds_alternative<editPresetsButtonTapped>(action)) {
    if (state.options.get().empty()) return report({Delegate::didRequestNewPreset{}});
    // The id goes out as stored, without a check that the list still holds it.
    return report({Delegate::didRequestEditPreset{state.selection}});
  }
  if (std::holds_alternative<newPresetButtonTapped>(action)) return report({Delegate::didRequestNewPreset{}});
  if (std::holds_alternative<task>(action)) {
    return Effect<Action>::run([options = state.options](Send<Action> send, std::stop_token stop) {
      for (const auto& list : options.changes()) {
        (void)list;
        if (stop.stop_requested()) return;
        send(optionsChanged{});
      }
    });
  }
  return Effect<Action>::none();
}

}  // namespace pelora
