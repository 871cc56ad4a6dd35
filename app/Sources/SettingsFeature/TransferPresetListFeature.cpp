/*
 * Runs the transfer presets pane as reducers: the pane's core step, the stack of pages above it,
 * and the single page that builds its editor when first shown. An action goes through the composed
 * body of the pane's reducer, where the core step carries out the pane's own work and the stack
 * hands page actions to the page with the matching id. Database reads and writes happen inside the
 * core step, which returns no effects. Deletion takes two actions: the first stores the preset
 * together with its confirmation, and the second uses that stored preset. The core step also looks
 * into page actions, because a page's remove button is answered by the pane and not by the page.
 */
#include "SettingsFeature/TransferPresetListFeature.h"

#include <exception>
#include <source_location>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SettingsModel/TransferConfiguration.h"

namespace pelora {

// -- The page of one preset ---------------------------------------------------

TransferPresetRowFeature::State::State(TransferPreset preset, std::optional<UUID> uuid, bool isNew)
    : uuid(uuid ? *uuid : dependency<UUIDGenerator>()()), preset(std::move(preset)), isNew(isNew) {}

Effect<TransferPresetRowFeature::Action> TransferPresetRowFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by every later one, for all pages, so the closure must not
  // capture anything belonging to one page.
  static const auto body = reducer<TransferPresetRowFeature>([](State& s, const Action& a) -> Effect<Action> {
                             // The editor is made on the first appearance only,
                             // so a page shown again keeps what it holds.
                             if (std::holds_alternative<onAppear>(a) && !s.settings) s.settings.emplace(s.preset, s.isNew);
                             // A tap on the remove button changes nothing at this level; the pane
                             // picks it out of the path action in askToDeletePage.
                             return Effect<Action>::none();
                           }).ifLet(&State::settings, &settings::action, TransferPresetFeature{});
  return body.reduce(state, action);
}

Effect<TransferPresetListPath::Action> TransferPresetListPath::reduce(State& state, const Action& action) const {
  // A second kind of page would need its own alternative in the path's State and Action, and its
  // own case here.
  static const auto body = oneOf<TransferPresetListPath>(enumCase(&preset::action, TransferPresetRowFeature{}));
  return body.reduce(state, action);
}

// -- The pane -----------------------------------------------------------------

using TransferPresetListAction = TransferPresetListFeature::Action;
using TransferPresetListState = TransferPresetListFeature::State;
using Row = TransferPresetRowFeature;
using TransferPresetListPathAction = StackAction<TransferPresetListPath::State, TransferPresetListPath::Action>;

namespace {

// The default argument is evaluated at the call, so the reported location is the catch block that
// failed and not this function.
void reportTransferPresetListFailure(std::exception_ptr error,
                                     std::source_location location = std::source_location::current()) {
  reportIssue("SettingsFeature/TransferPresetListFeature: " + describeError(error), location);
}

// The only page: the editor of `preset`.
void showPreset(TransferPresetListState& state, const TransferPreset& preset, bool isNew) {
  // Emptying the stack first keeps it at one page at most. Passing no uuid gives the new page a
  // fresh identity, even when the same preset is opened twice in a row.
  state.path.removeAll();
  state.path.append(TransferPresetListPath::State(Row::State(preset, std::nullopt, isNew)));
}

// The stack is touched only after the write has succeeded, so a failed or cancelled creation
// leaves the page that was open in place.
void addTransferPreset(TransferPresetListState& state) {
  std::optional<TransferPreset> created;
  try {
    created = dependency<DefaultDatabaseKey>().write([](Connection& c) {
      return createTransferPreset(c, "My Transfer", TransferPathTemplate{"{exif:year}/{exif:date} {tags}/{original}"},
                                  CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize);
    });
  } catch (const CancellationError&) {
    // Cancellation is not a failure and goes unreported, here and in the other database calls
    // below.
    return;
  } catch (...) {
    reportTransferPresetListFailure(std::current_exception());
    return;
  }
  // Both catch blocks return, so `created` holds a value here.
  showPreset(state, *created, true);
}

// Unlike creation, this closes the open page before anything else. A missing id, an id with no row
// and a failed read therefore all end at the plain list.
void openStoredTransferPreset(TransferPresetListState& state, const std::optional<TransferPreset::ID>& id) {
  state.path.removeAll();
  if (!id) return;
  std::optional<TransferPreset> found;
  try {
    found = dependency<DefaultDatabaseKey>().read([&](Connection& c) {
      return Select<TransferPreset>::all().where("\"id\" IN (?)", *id).limit(1).fetchOne(c);
    });
  } catch (const CancellationError&) {
    return;
  } catch (...) {
    reportTransferPresetListFailure(std::current_exception());
    return;
  }
  if (found) showPreset(state, *found, false);
}

// The two fields are set together because the confirmation's action carries no preset;
// `pendingDeletionPreset` is what tells the confirm step which row to delete.
void askToDeleteTransferPreset(TransferPresetListState& state, const TransferPreset& preset) {
  state.pendingDeletionPreset = preset;
  state.deleteConfirmation = TransferPresetListFeature::deleteConfirmationFor(preset);
}

void confirmTransferPresetDeletion(TransferPresetListState& state) {
  if (!state.pendingDeletionPreset) return;
  // Taking the value out clears it in the same step, so a second confirm finds nothing and
  // returns. The local copy also stays valid while pages are being removed below.
  const TransferPreset preset = *std::exchange(state.pendingDeletionPreset, std::nullopt);
  // The preset's lowest page closes, with every page above it, before the
  // row goes: its editor's waiting writes end with it.
  for (const StackElementID& id : state.path.ids()) {
    // The ids come from this same stack, so `find` is dereferenced unchecked. That holds only
    // because the loop breaks right after the pop: later ids would belong to pages already gone.
    if (std::get<Row::State>(*state.path.find(id)).preset.id == preset.id) {
      state.path.popFrom(id);
      break;
    }
  }
  try {
    dependency<DefaultDatabaseKey>().write([&](Connection& c) { deleteTransferPreset(c, preset.id); });
  } catch (const CancellationError&) {
  } catch (...) {
    // By now the page is closed and the pending preset cleared, so another try after a failure has
    // to start with a new confirmation.
    reportTransferPresetListFailure(std::current_exception());
  }
}

// A page's remove button: the confirmation for the preset as listed now,
// so a renamed preset shows its new name; nothing for a page or a preset
// that is gone.
void askToDeletePage(TransferPresetListState& state, const TransferPresetListPathAction& action) {
  const auto* element = std::get_if<TransferPresetListPathAction::element>(&action.value);
  if (!element) return;
  const auto* row = std::get_if<TransferPresetListPath::preset>(&element->action.action);
  if (!row || !std::holds_alternative<Row::deleteButtonTapped>(row->action)) return;
  // The page may have left the stack before its action arrives.
  const auto* page = state.path.find(element->action.id);
  if (!page) return;
  // Only the id is taken from the page, since its record keeps the old name: a preset opened as
  // "My Transfer" and renamed "Trips" is asked about as "Remove Trips?".
  const TransferPreset::ID id = std::get<Row::State>(*page).preset.id;
  const std::optional<TransferPreset> listed =
      state.presets.read([&](const std::vector<TransferPreset>& presets) -> std::optional<TransferPreset> {
        for (const TransferPreset& preset : presets)
          if (preset.id == id) return preset;
        return std::nullopt;
      });
  if (listed) askToDeleteTransferPreset(state, *listed);
}

Effect<TransferPresetListAction> reduceTransferPresetListCore(TransferPresetListState& state,
                                                              const TransferPresetListAction& action) {
  // A new action without a branch here would still compile and do nothing, as the chain has no
  // final else.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, TransferPresetListFeature::addPresetButtonTapped> ||
                      std::is_same_v<A, TransferPresetListFeature::newPresetDeepLinkRequested>) {
          addTransferPreset(state);
        } else if constexpr (std::is_same_v<A, TransferPresetListFeature::editPresetDeepLinkRequested>) {
          openStoredTransferPreset(state, a.id);
        } else if constexpr (std::is_same_v<A, TransferPresetListFeature::deletePresetButtonTapped>) {
          askToDeleteTransferPreset(state, a.preset);
        } else if constexpr (std::is_same_v<A, TransferPresetListFeature::deleteConfirmation>) {
          // The confirmation has a single action of its own, so whatever is not a dismissal is the
          // confirm.
          if (a.action.isDismiss())
            state.pendingDeletionPreset.reset();
          else
            confirmTransferPresetDeletion(state);
        } else if constexpr (std::is_same_v<A, TransferPresetListFeature::openTransferWhenCameraCardDetectedChanged>) {
          state.openTransferWhenCameraCardDetected.withLock([&](bool& value) { value = a.value; });
        } else if constexpr (std::is_same_v<A, TransferPresetListFeature::path>) {
          // Every page action passes through here, typing in the editor included; askToDeletePage
          // drops all but the remove button.
          askToDeletePage(state, a.action);
        }
      },
      static_cast<const TransferPresetListAction::variant&>(action));
  return Effect<TransferPresetListAction>::none();
}

}  // namespace

// The list starts empty and is filled by the query. The default database is looked up at
// construction, so it must be in place before the state is made. Sorting is by name alone, which
// leaves the order of equal names open.
TransferPresetListFeature::State::State()
    : presets(std::vector<TransferPreset>{},
              [](Connection& c) { return Select<TransferPreset>::all().orderBy("\"name\"").fetchAll(c); },
              dependency<DefaultDatabaseKey>()),
      openTransferWhenCameraCardDetected(SharedReaderKey::openTransferWhenCameraCardDetected()) {}

// The title is fixed when the confirmation is built; a later rename does not change one already
// shown.
TransferPresetListFeature::DeleteConfirmation TransferPresetListFeature::deleteConfirmationFor(
    const TransferPreset& preset) {
  return DeleteConfirmation{
      .title = "Remove " + preset.name + "?",
      .message = "This action cannot be undone.",
      .buttons = {ButtonState<DeleteConfirmationAction>{.label = "Remove",
                                                        .role = ButtonRole::destructive,
                                                        .action = DeleteConfirmationAction::confirmDeleteButtonTapped},
                  ButtonState<DeleteConfirmationAction>{.label = "Cancel", .role = ButtonRole::cancel}}};
}

Effect<TransferPresetListAction> TransferPresetListFeature::reduce(TransferPresetListState& state,
                                                                   const TransferPresetListAction& action) const {
  static const auto body = forEachStackElement(reducer<TransferPresetListFeature>(&reduceTransferPresetListCore),
                                               &TransferPresetListState::path, &path::action, TransferPresetListPath{})
                               .ifLet(&TransferPresetListState::deleteConfirmation, &deleteConfirmation::action);
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(TransferPresetRowFeature)
TransferPresetRowFeature::State::State(const State&) = default;
// Being noexcept lets a std::vector move such states instead of copying them when it grows.
TransferPresetRowFeature::State::State(State&&) noexcept = default;
TransferPresetRowFeature::State& TransferPresetRowFeature::State::operator=(const State&) = default;
TransferPresetRowFeature::State& TransferPresetRowFeature::State::operator=(State&&) noexcept = default;
TransferPresetRowFeature::State::~State() = default;
PELORA_STATE_DEFINITION(TransferPresetRowFeature)
PELORA_ACTION_DEFINITION(TransferPresetListPath)
PELORA_ACTION_DEFINITION(TransferPresetListFeature)
TransferPresetListFeature::State::State(const State&) = default;
TransferPresetListFeature::State::State(State&&) noexcept = default;
TransferPresetListFeature::State& TransferPresetListFeature::State::operator=(const State&) = default;
TransferPresetListFeature::State& TransferPresetListFeature::State::operator=(State&&) noexcept = default;
TransferPresetListFeature::State::~State() = default;
PELORA_STATE_DEFINITION(TransferPresetListFeature)

}  // namespace pelora
