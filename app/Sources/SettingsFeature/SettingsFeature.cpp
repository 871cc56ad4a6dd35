#include "SettingsFeature/SettingsFeature.h"

namespace pelora {

SettingsFeature::Section SettingsFeature::DeepLink::targetSection() const {
  return std::visit(
      [](const auto& link) {
        using L = std::decay_t<decltype(link)>;
        if constexpr (std::is_same_v<L, section>) return link.value;
        if constexpr (std::is_same_v<L, editExportPreset> || std::is_same_v<L, newExportPreset>) {
          return Section::exports;
        }
        if constexpr (std::is_same_v<L, editTransferPreset> || std::is_same_v<L, newTransferPreset>) {
          return Section::transfer;
        }
        if constexpr (std::is_same_v<L, editImportSource>) return Section::imports;
      },
      value);
}

Effect<SettingsFeature::Action> SettingsFeature::reduce(State& state, const Action& action) const {
  if (const auto* link = std::get_if<requestDeepLink>(&action)) {
    state.selectedSection = link->link.targetSection();
    state.deepLink = link->link;
  } else if (const auto* selected = std::get_if<sectionSelected>(&action)) {
    state.selectedSection = selected->section;
  } else if (const auto* visibility = std::get_if<windowVisibilityChanged>(&action)) {
    state.isWindowVisible = visibility->isVisible;
  }
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(SettingsFeature)
PELORA_STATE_DEFINITION(SettingsFeature)

}  // namespace pelora
