/*
 * Reduces the settings window's actions over one state that holds all seven panes. Each action
 * goes through the binding step, then the pane scopes, then the root's own step, which acts on
 * only two cases: a change of window visibility and a deep link. The root reaches into the panes'
 * state directly to flush editors and to empty navigation paths. Anything else it wants of a pane
 * it sends as that pane's action, which comes back through the same chain as a new action.
 */
#include "SettingsFeature/SettingsFeature.h"

namespace pelora {

using SettingsAction = SettingsFeature::Action;
using SettingsState = SettingsFeature::State;
using Section = SettingsFeature::Section;

// Declared in the header and defaulted here, so the code that builds, copies and destroys the
// seven pane states is generated in this one source file.
SettingsFeature::State::State() = default;
SettingsFeature::State::State(const State&) = default;
SettingsFeature::State::State(State&&) noexcept = default;
SettingsFeature::State& SettingsFeature::State::operator=(const State&) = default;
SettingsFeature::State& SettingsFeature::State::operator=(State&&) noexcept = default;
SettingsFeature::State::~State() = default;

// The visitor is instantiated once for each kind of link and keeps just the branch that matches,
// so a new link type needs a branch here, or its instantiation returns nothing and the visit does
// not compile. A newTransferPreset link, for example, gives Section::transfer.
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

// Every preset editor on the panes' stacks, shown or not, writes what waits.
void flushPendingWrites(SettingsState& state) {
  // A row on the path without settings has no open form and is passed over. The reference matters:
  // the flush must change the state in the path, not a copy of it.
  for (std::size_t i = 0; i < state.exports.path.size(); ++i)
    if (auto& row = std::get<ExportPresetRowFeature::State>(state.exports.path[i]); row.settings)
      ExportPresetFeature::flushPendingWrite(*row.settings);
  // The transfer editor clears its pending flags as it flushes, so hiding the window twice without
  // an edit in between writes once.
  for (std::size_t i = 0; i < state.transfer.path.size(); ++i)
    if (auto& row = std::get<TransferPresetRowFeature::State>(state.transfer.path[i]); row.settings)
      TransferPresetFeature::flushPendingWrites(*row.settings);
}

// The root's own step, after the binding and the seven panes.
Effect<SettingsAction> reduceRoot(SettingsState& state, const SettingsAction& action) {
  // The flush runs inside this step, before any effect starts, so the writes have been attempted
  // by the time reduce returns.
  if (const auto* visibility = std::get_if<SettingsFeature::windowVisibilityChanged>(&action)) {
    // The window closes, also as the application quits (before the
    // databases close): a preset editor's write still waiting on its
    // debounce is carried out now rather than lost.
    if (!visibility->isVisible) flushPendingWrites(state);
    // Whichever pane is shown: the performance pane samples only while the
    // window is visible.
    return Effect<SettingsAction>::send(
        SettingsFeature::performance{PerformanceSettingsFeature::windowVisibilityChanged{visibility->isVisible}});
  }
  // Every other action, including the panes' own, ends here without effect, since the scopes
  // before this step have already handled it.
  const auto* request = std::get_if<SettingsFeature::requestDeepLink>(&action);
  if (!request) return Effect<SettingsAction>::none();
  using Link = SettingsFeature::DeepLink;
  // Selected for every kind of link and before the follow-up action is sent, so the pane is
  // already the chosen one when it receives the request.
  state.selection = request->link.targetSection();
  return std::visit(
      [&](const auto& link) -> Effect<SettingsAction> {
        using L = std::decay_t<decltype(link)>;
        // Only the named section's path is emptied; the other panes stay where they were. The four
        // sections without a path just become selected.
        if constexpr (std::is_same_v<L, Link::section>) {
          // A section opens at its top level: the list panes show their lists.
          if (link.value == Section::exports) state.exports.path.removeAll();
          if (link.value == Section::transfer) state.transfer.path.removeAll();
          if (link.value == Section::imports) state.imports.path.removeAll();
          return Effect<SettingsAction>::none();
        } else if constexpr (std::is_same_v<L, Link::editExportPreset>) {
          // The id is handed on as it came, also when it is empty; the list pane decides what to
          // do with it.
          return Effect<SettingsAction>::send(
              SettingsFeature::exports{ExportPresetListFeature::editPresetDeepLinkRequested{link.id}});
        } else if constexpr (std::is_same_v<L, Link::newExportPreset>) {
          return Effect<SettingsAction>::send(
              SettingsFeature::exports{ExportPresetListFeature::newPresetDeepLinkRequested{}});
        } else if constexpr (std::is_same_v<L, Link::editTransferPreset>) {
          return Effect<SettingsAction>::send(
              SettingsFeature::transfer{TransferPresetListFeature::editPresetDeepLinkRequested{link.id}});
        } else if constexpr (std::is_same_v<L, Link::newTransferPreset>) {
          return Effect<SettingsAction>::send(
              SettingsFeature::transfer{TransferPresetListFeature::newPresetDeepLinkRequested{}});
        } else {
          // What remains is editImportSource. A new link type without its own branch above would
          // land here and would compile if it had a fitting id.
          return Effect<SettingsAction>::send(
              SettingsFeature::imports{ImportSourceListFeature::editSourceDeepLinkRequested{link.id}});
        }
      },
      request->link.value);
}

}  // namespace

Effect<SettingsAction> SettingsFeature::reduce(SettingsState& state, const SettingsAction& action) const {
  // Built on the first call and shared by every later one, so the reducers in it must keep no
  // state of their own. The root comes last so that it sees the state as the binding and the panes
  // left it.
  static const auto body = combine(
      bindingReducer<SettingsFeature>(&binding::action),
      scope<SettingsFeature>(&SettingsState::projects, &projects::action, ProjectTemplatesFeature{}),
      scope<SettingsFeature>(&SettingsState::exports, &exports::action, ExportPresetListFeature{}),
      scope<SettingsFeature>(&SettingsState::lensCorrections, &lensCorrections::action, LensCorrectionsFeature{}),
      scope<SettingsFeature>(&SettingsState::keyboard, &keyboard::action, KeyboardSettingsFeature{}),
      scope<SettingsFeature>(&SettingsState::performance, &performance::action, PerformanceSettingsFeature{}),
      scope<SettingsFeature>(&SettingsState::transfer, &transfer::action, TransferPresetListFeature{}),
      scope<SettingsFeature>(&SettingsState::imports, &imports::action, ImportSourceListFeature{}),
      reducer<SettingsFeature>(&reduceRoot));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(SettingsFeature)
PELORA_STATE_DEFINITION(SettingsFeature)

}  // namespace pelora
