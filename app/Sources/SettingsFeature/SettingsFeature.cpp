#include "SettingsFeature/SettingsFeature.h"

namespace pelora {

using Action = SettingsFeature::Action;
using State = SettingsFeature::State;
using Section = SettingsFeature::Section;

SettingsFeature::State::State() = default;
SettingsFeature::State::State(const State&) = default;
SettingsFeature::State::State(State&&) noexcept = default;
SettingsFeature::State& SettingsFeature::State::operator=(const State&) = default;
SettingsFeature::State& SettingsFeature::State::operator=(State&&) noexcept = default;
SettingsFeature::State::~State() = default;

Section SettingsFeature::DeepLink::targetSection() const {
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

namespace {

// The root's own step, after the binding and the seven panes.
Effect<Action> reduceRoot(State& state, const Action& action) {
  if (const auto* visibility = std::get_if<SettingsFeature::windowVisibilityChanged>(&action)) {
    // Whichever pane is shown: the performance pane samples only while the
    // window is visible.
    return Effect<Action>::send(SettingsFeature::performance{
        PerformanceSettingsFeature::windowVisibilityChanged{visibility->isVisible}});
  }
  const auto* request = std::get_if<SettingsFeature::requestDeepLink>(&action);
  if (!request) return Effect<Action>::none();
  using Link = SettingsFeature::DeepLink;
  state.selection = request->link.targetSection();
  return std::visit(
      [&](const auto& link) -> Effect<Action> {
        using L = std::decay_t<decltype(link)>;
        if constexpr (std::is_same_v<L, Link::section>) {
          // A section opens at its top level: the list panes show their lists.
          if (link.value == Section::exports) state.exports.path.removeAll();
          if (link.value == Section::transfer) state.transfer.path.removeAll();
          if (link.value == Section::imports) state.imports.path.removeAll();
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<L, Link::editExportPreset>) {
          return Effect<Action>::send(
              SettingsFeature::exports{ExportPresetListFeature::editPresetDeepLinkRequested{link.id}});
        } else if constexpr (std::is_same_v<L, Link::newExportPreset>) {
          return Effect<Action>::send(SettingsFeature::exports{ExportPresetListFeature::newPresetDeepLinkRequested{}});
        } else if constexpr (std::is_same_v<L, Link::editTransferPreset>) {
          return Effect<Action>::send(
              SettingsFeature::transfer{TransferPresetListFeature::editPresetDeepLinkRequested{link.id}});
        } else if constexpr (std::is_same_v<L, Link::newTransferPreset>) {
          return Effect<Action>::send(
              SettingsFeature::transfer{TransferPresetListFeature::newPresetDeepLinkRequested{}});
        } else {
          return Effect<Action>::send(
              SettingsFeature::imports{ImportSourceListFeature::editSourceDeepLinkRequested{link.id}});
        }
      },
      request->link.value);
}

}  // namespace

Effect<Action> SettingsFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(
      bindingReducer<SettingsFeature>(&binding::action),
      scope<SettingsFeature>(&State::projects, &projects::action, ProjectTemplatesFeature{}),
      scope<SettingsFeature>(&State::exports, &exports::action, ExportPresetListFeature{}),
      scope<SettingsFeature>(&State::lensCorrections, &lensCorrections::action, LensCorrectionsFeature{}),
      scope<SettingsFeature>(&State::keyboard, &keyboard::action, KeyboardSettingsFeature{}),
      scope<SettingsFeature>(&State::performance, &performance::action, PerformanceSettingsFeature{}),
      scope<SettingsFeature>(&State::transfer, &transfer::action, TransferPresetListFeature{}),
      scope<SettingsFeature>(&State::imports, &imports::action, ImportSourceListFeature{}),
      reducer<SettingsFeature>(&reduceRoot));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(SettingsFeature)
PELORA_STATE_DEFINITION(SettingsFeature)

}  // namespace pelora
