/*
 * Lists the export presets, opens one in an editor page, and creates and deletes them. A preset
 * whose record cannot be read whole still appears, marked unreadable, so it can be seen and
 * deleted but gets no editor. Actions pass from the pane through the page stack to the row and its
 * editor, and removal effects come back the other way, wrapped at each level. Deleting takes two
 * steps that share `pendingDeletionPreset`: asking fills it, and confirming or dismissing empties
 * it.
 */
#include "SettingsFeature/ExportPresetListFeature.h"

#include <source_location>
#include <tuple>

#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/ExportConfiguration.h"

namespace pelora {

namespace {

// A preset row as far as it reads: the whole record, else its id, name and
// folder registration alone.
ListedExportPreset listed(Connection& connection, const ExportPreset::ID& id, std::string name,
                          std::optional<PathRegistration::ID> registration) {
  // One damaged record must not cost the whole list, so a read failure falls through to the
  // partial record below, as does a row that is not found. A cancellation is passed on, because it
  // concerns the whole request and not this row.
  try {
    if (auto record = findByKey<ExportPreset>(connection, id)) return {std::move(*record), true};
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
  }
  // Fields other than these three keep their defaults and are not what the database holds. The
  // `false` tells callers so, and keeps an editor from being built on them.
  ExportPreset partial;
  partial.id = id;
  partial.name = std::move(name);
  partial.rootPathRegistrationId = registration;
  return {std::move(partial), false};
}

using Light = std::tuple<ExportPreset::ID, std::string, std::optional<PathRegistration::ID>>;

}  // namespace

// Works in two passes: a light query that asks only for id, name and folder registration, then a
// full read of each record once the row loop has ended. The light values are what `listed` falls
// back on. The order by name comes from the first query, and the second pass keeps it.
ListedExportPresetsRequest::Value ListedExportPresetsRequest::fetch(Connection& connection) const {
  std::vector<Light> rows;
  connection.forEachRow(
      R"(SELECT "id", "name", "rootPathRegistrationId" FROM "exportPresets" ORDER BY "name" ASC)",
      [&](RowReader& row) {
        rows.push_back(row.read<ExportPreset::ID, std::string, std::optional<PathRegistration::ID>>());
      });
  Value presets;
  presets.reserve(rows.size());
  for (auto& [id, name, registration] : rows) presets.push_back(listed(connection, id, std::move(name), registration));
  return presets;
}

// The single-row form of the list request, with the same fallback, so a preset opened by id is
// judged readable by the same rule. An unknown id gives nothing, while a damaged record gives a
// partial one.
std::optional<ListedExportPreset> fetchListedExportPreset(Connection& connection, const ExportPreset::ID& id) {
  std::vector<Light> rows;
  connection.forEachRow(
      R"(SELECT "id", "name", "rootPathRegistrationId" FROM "exportPresets" WHERE "id" = ?)",
      [&](RowReader& row) {
        rows.push_back(row.read<ExportPreset::ID, std::string, std::optional<PathRegistration::ID>>());
      },
      id);
  if (rows.empty()) return std::nullopt;
  auto& [rowId, name, registration] = rows.front();
  return listed(connection, rowId, std::move(name), registration);
}

// -- The page of one preset ---------------------------------------------------

ExportPresetRowFeature::State::State(ExportPreset preset, bool isNew, std::optional<UUID> uuid)
    : uuid(uuid ? *uuid : dependency<UUIDGenerator>()()), preset(std::move(preset)), isNew(isNew) {}

// A delegating constructor can have no other initialisers, so `isReadable` is set in the body.
ExportPresetRowFeature::State::State(const ListedExportPreset& listed, bool isNew, std::optional<UUID> uuid)
    : State(listed.preset, isNew, uuid) {
  isReadable = listed.isReadable;
}

Effect<ExportPresetRowFeature::Action> ExportPresetRowFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by every row, so the closure must hold no state of its own;
  // it works only on what it is passed.
  static const auto body = reducer<ExportPresetRowFeature>([](State& s, const Action& a) -> Effect<Action> {
                             // The editor is made once, on the first appearance,
                             // and only from a record that was read whole.
                             if (std::holds_alternative<onAppear>(a) && !s.settings && s.isReadable)
                               s.settings.emplace(s.preset, s.isNew);
                             return Effect<Action>::none();
                           }).ifLet(&State::settings, &settings::action, ExportPresetFeature{});
  return body.reduce(state, action);
}

// Passes on the editor's removal effect, which carries its waiting write, with the editor's
// actions wrapped as this row's. A page that never appeared, or whose record is unreadable, has no
// editor and so nothing to write.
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

// Without this step the stack's pages would offer no removal effect, and the row's would not be
// reached through the path.
Effect<ExportPresetListPath::Action> ExportPresetListPath::removalEffect(const State& state) const {
  return ExportPresetRowFeature{}.removalEffect(std::get<ExportPresetRowFeature::State>(state)).map(
      [](ExportPresetRowFeature::Action a) { return Action(preset{std::move(a)}); });
}

// -- The pane -----------------------------------------------------------------

using ExportPresetListAction = ExportPresetListFeature::Action;
using ExportPresetListState = ExportPresetListFeature::State;
using ExportPresetListPathAction = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;

namespace {

void reportExportPresetListFailure(std::exception_ptr error,
                                   std::source_location location = std::source_location::current()) {
  reportIssue("SettingsFeature/ExportPresetListFeature: " + describeError(error), location);
}

// The only page: the editor of `listed`.
void openEditor(ExportPresetListState& state, const ListedExportPreset& listed, bool isNew) {
  // Emptying the stack first keeps it at one page, even when another preset's editor is open.
  state.path.removeAll();
  state.path.append(ExportPresetListPath::State(ExportPresetRowFeature::State(listed, isNew)));
}

// The preset is stored before its page opens, so the editor has a row to write to from the start.
// On a failure or cancellation the function returns before `openEditor`, and the page already open
// stays.
void addExportPreset(ExportPresetListState& state) {
  std::optional<ExportPreset> created;
  try {
    created = dependency<DefaultDatabaseKey>().write(
        [](Connection& c) { return createExportPreset(c, "New Preset"); });
  } catch (const CancellationError&) {
    return;
  } catch (...) {
    reportExportPresetListFailure(std::current_exception());
    return;
  }
  // The first `true` marks the record as read whole, as it comes straight from its creation; the
  // second marks the preset as new.
  openEditor(state, ListedExportPreset{*created, true}, true);
}

void openStoredExportPreset(ExportPresetListState& state, const std::optional<ExportPreset::ID>& id) {
  // Done before the lookup, so a missing id, an unknown preset and a failed read all end at the
  // list with no page open.
  state.path.removeAll();
  if (!id) return;
  std::optional<ListedExportPreset> found;
  try {
    found = dependency<DefaultDatabaseKey>().read([&](Connection& c) { return fetchListedExportPreset(c, *id); });
  } catch (const CancellationError&) {
    return;
  } catch (...) {
    reportExportPresetListFailure(std::current_exception());
    return;
  }
  if (found) openEditor(state, *found, false);
}

void confirmExportPresetDeletion(ExportPresetListState& state) {
  if (!state.pendingDeletionPreset) return;
  // Takes the preset out of the state as it reads it, so a second confirmation finds nothing and
  // returns above.
  const ExportPreset preset = *std::exchange(state.pendingDeletionPreset, std::nullopt);
  // The preset's lowest page closes, with every page above it.
  for (const StackElementID& id : state.path.ids()) {
    const auto& row = std::get<ExportPresetRowFeature::State>(*state.path.find(id));
    if (row.preset.id == preset.id) {
      state.path.popFrom(id);
      // The loop has to stop here: the ids that follow belong to pages just removed, and `find`
      // has no page to give for them.
      break;
    }
  }
  // The page is closed by now. If the deletion fails, the issue is reported, the page stays closed
  // and the preset stays in the database.
  try {
    dependency<DefaultDatabaseKey>().write([&](Connection& c) { deleteExportPreset(c, preset); });
  } catch (const CancellationError&) {
  } catch (...) {
    reportExportPresetListFailure(std::current_exception());
  }
}

// Both fields are set together: the confirmation is what the user sees, and the pending preset is
// what a confirmation deletes.
void askToDeleteExportPreset(ExportPresetListState& state, const ExportPreset& preset) {
  state.pendingDeletionPreset = preset;
  state.deleteConfirmation = ExportPresetListFeature::deleteConfirmationFor(preset);
}

Effect<ExportPresetListAction> reduceExportPresetListCore(ExportPresetListState& state,
                                                          const ExportPresetListAction& action) {
  // A `return` inside the visitor ends only the visitor; the function still goes on to return no
  // effect.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ExportPresetListFeature::addPresetButtonTapped> ||
                      std::is_same_v<A, ExportPresetListFeature::newPresetDeepLinkRequested>) {
          addExportPreset(state);
        } else if constexpr (std::is_same_v<A, ExportPresetListFeature::editPresetDeepLinkRequested>) {
          openStoredExportPreset(state, a.id);
        } else if constexpr (std::is_same_v<A, ExportPresetListFeature::deletePresetButtonTapped>) {
          askToDeleteExportPreset(state, a.preset);
        } else if constexpr (std::is_same_v<A, ExportPresetListFeature::deleteConfirmation>) {
          // Anything other than a dismissal counts as the confirmation. A dismissal that follows a
          // confirmation changes nothing, since the pending preset has been taken already; one
          // that comes first leaves nothing to delete.
          if (a.action.isDismiss())
            state.pendingDeletionPreset.reset();
          else
            confirmExportPresetDeletion(state);
        } else if constexpr (std::is_same_v<A, ExportPresetListFeature::path>) {
          // A page's delete button: the confirmation for the preset as
          // stored now, so a renamed preset shows its new name.
          const auto* element = std::get_if<ExportPresetListPathAction::element>(&a.action.value);
          if (!element) return;
          const auto* row = std::get_if<ExportPresetListPath::preset>(&element->action.action);
          if (!row || !std::holds_alternative<ExportPresetRowFeature::deleteButtonTapped>(row->action)) return;
          // The page may have left the stack before its action arrives, in which case there is
          // nothing to ask about.
          const auto* page = state.path.find(element->action.id);
          if (!page) return;
          const auto& id = std::get<ExportPresetRowFeature::State>(*page).preset.id;
          // The page's own preset is the copy it was opened with, so only its id is used; the name
          // comes from the list. A preset no longer listed brings up no confirmation.
          const auto presets = state.presets.get();
          for (const ListedExportPreset& listed : presets)
            if (listed.preset.id == id) {
              askToDeleteExportPreset(state, listed.preset);
              return;
            }
        }
      },
      action);
  return Effect<ExportPresetListAction>::none();
}

}  // namespace

// The list is empty until the request delivers its first result.
ExportPresetListFeature::State::State()
    : presets(std::vector<ListedExportPreset>{}, ListedExportPresetsRequest{}, dependency<DefaultDatabaseKey>()) {}

// Only the remove button carries an action. The name is fixed when the dialog is made, so a later
// rename does not change an open one.
ExportPresetListFeature::DeleteConfirmation ExportPresetListFeature::deleteConfirmationFor(const ExportPreset& preset) {
  return DeleteConfirmation{
      .title = "Remove " + preset.name + "?",
      .message = "This action cannot be undone.",
      .buttons = {ButtonState<DeleteConfirmationAction>{.label = "Remove",
                                                        .role = ButtonRole::destructive,
                                                        .action = DeleteConfirmationAction::confirmDeleteButtonTapped},
                  ButtonState<DeleteConfirmationAction>{.label = "Cancel", .role = ButtonRole::cancel}}};
}

Effect<ExportPresetListAction> ExportPresetListFeature::reduce(ExportPresetListState& state,
                                                               const ExportPresetListAction& action) const {
  // Joins the pane's own logic with that of the pages and the dialog. It is built once, which
  // works because the parts keep their data in the state passed to `reduce`.
  static const auto body = forEachStackElement(reducer<ExportPresetListFeature>(&reduceExportPresetListCore),
                                               &ExportPresetListState::path, &path::action, ExportPresetListPath{})
                               .ifLet(&ExportPresetListState::deleteConfirmation, &deleteConfirmation::action);
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ExportPresetRowFeature)
ExportPresetRowFeature::State::State(const State&) = default;
// These members are defaulted outside the class, so other sources call this one definition and
// need not generate code for the editor's state themselves.
ExportPresetRowFeature::State::State(State&&) noexcept = default;
ExportPresetRowFeature::State& ExportPresetRowFeature::State::operator=(const State&) = default;
ExportPresetRowFeature::State& ExportPresetRowFeature::State::operator=(State&&) noexcept = default;
ExportPresetRowFeature::State::~State() = default;
PELORA_STATE_DEFINITION(ExportPresetRowFeature)
PELORA_ACTION_DEFINITION(ExportPresetListPath)
PELORA_ACTION_DEFINITION(ExportPresetListFeature)
ExportPresetListFeature::State::State(const State&) = default;
// `noexcept` is a promise: if a member's move did throw, the program would end.
ExportPresetListFeature::State::State(State&&) noexcept = default;
ExportPresetListFeature::State& ExportPresetListFeature::State::operator=(const State&) = default;
ExportPresetListFeature::State& ExportPresetListFeature::State::operator=(State&&) noexcept = default;
ExportPresetListFeature::State::~State() = default;
PELORA_STATE_DEFINITION(ExportPresetListFeature)

}  // namespace pelora
