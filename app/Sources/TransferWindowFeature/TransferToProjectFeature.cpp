/*
 * Runs the form of a transfer together with the project that is to receive its copies. A press on
 * Start asks the form to check the room; its `didFindRoom` leads either straight to
 * `beginTransfer` or first to a project, requested through the delegate and answered with
 * `projectReadyForHandoff`. `transferId` ties these steps together: it is set when a project is
 * sought, compared with each answer, and becomes the identifier of the run. Once the form reports
 * that copying has begun, `runningTransfer` holds the request and the project until the run
 * finishes or is cancelled.
 */
#include "TransferWindowFeature/TransferToProjectFeature.h"

#include <exception>
#include <string>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {


// The message travels as an ordinary action, so the enclosing feature can pick it up; this
// feature's own reducer has no branch for it.
Effect<TransferToProjectFeature::Action> tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::Case message) { return Effect<TransferToProjectFeature::Action>::send(TransferToProjectFeature::delegate{std::move(message)}); }
// Wrapping the action in `transfer` routes it through the form's scoped reducer. The form's state
// is therefore not changed by the call itself, only when the action is reduced.
Effect<TransferToProjectFeature::Action> toForm(TransferFeature::Action action) { return Effect<TransferToProjectFeature::Action>::send(TransferToProjectFeature::transfer{std::move(action)}); }

// Until start-up installs them (and in previews), the catalog and the
// settings are databases without tables, where there is simply nothing.
bool hasTable(Connection& connection, std::string_view table) {
  // The name is bound as a parameter and only tables count, not views. The count is 0 or 1 for a
  // given name.
  return connection
             .fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                                     std::string(table))
             .value_or(0) > 0;
}

// Availability is not part of the query, so unavailable projects take up places within the limit.
// `availableProjects()` drops them later: if two of the fetched rows are unavailable, the menu
// offers two fewer, with no older ones moving up.
std::vector<CatalogProject> recentProjects(Connection& connection) {
  if (!hasTable(connection, CatalogProject::tableName)) return {};
  // Projects never opened sort last: SQLite orders NULL below every date.
  return Select<CatalogProject>::all()
      .orderBy("\"lastOpenedAt\" DESC")
      .limit(TransferToProjectFeature::recentProjectsLimit)
      .fetchAll(connection);
}

// `State` passes this as the fetch of `configurations`. Without the table check the request would
// run against a missing table and fail instead of giving an empty list.
std::vector<TransferConfiguration> configurationsOf(Connection& connection, const TransferConfigurations& request) {
  if (!hasTable(connection, TransferPreset::tableName)) return {};
  return request.fetch(connection);
}

// The single OK button carries no action.
AlertState<TransferToProjectFeature::AlertAction> alertOf(std::string title, std::string message) {
  return {std::move(title), std::move(message), {ButtonState<TransferToProjectFeature::AlertAction>{"OK", ButtonRole::none, std::nullopt}}};
}

// Forgets the run and hands out the project it was copying into. The reference must be read before
// `runningTransfer` is reset. It comes back empty when no project run had begun, as with a
// transfer only, and the delegate messages built from it then name no project.
void endTransfer(TransferToProjectFeature::State& state, std::optional<ProjectDatabaseReference>* reference) {
  *reference = state.runningTransfer ? std::optional(state.runningTransfer->reference) : std::nullopt;
  state.runningTransfer.reset();
  state.transferId.reset();
  state.projectReference.reset();
}

std::optional<std::string> transferTags(const TransferToProjectFeature::State& state) { return state.transfer.context.context().tags; }

// The project of the run that opened with `survey`, when it has one.
std::optional<ProjectTransferStart> startOf(const TransferToProjectFeature::State& state, const SourceSurvey& survey) {
  // All three are needed to describe the run. A transfer only sets neither identifier nor
  // reference, so it ends here and no start into a project is announced.
  if (!state.transferId || !state.projectReference || state.transfer.settings.destinations.empty())
    return std::nullopt;
  // Only raw files and images are counted: 3 raw files, 2 images and 1 file of another kind give
  // 5, although 6 files are included.
  std::int64_t pictures = 0;
  for (const auto& file : survey.included) {
    const FileKind kind = file.kind();
    if (kind == FileKind::raw || kind == FileKind::image) ++pictures;
  }
  // With several destinations the project is told of the first one only, so their order in the
  // settings matters here.
  TransferCopyRequest request{*state.transferId, state.transfer.settings.destinations.front(), transferTags(state),
                              pictures};
  return ProjectTransferStart{std::move(request), *state.projectReference};
}

// Why a form that could start when Start was pressed no longer can.
std::string notStartedReason(const TransferFeature::State& form) {
  // The order of these tests decides which reason is shown. A survey that exists but is no longer
  // current comes first, because the later test for an empty survey can only speak of a current
  // one. Of several problems only the first is named, and the general message is left for when
  // none of the tests applies.
  if (form.survey && !form.currentSurvey()) return TransferToProjectFeature::sourceStillReadMessage;
  if (const auto problems = form.problems(); !problems.empty()) return problems.front().text();
  if (form.currentSurvey() && form.currentSurvey()->included.empty()) return TransferToProjectFeature::nothingToTransferMessage;
  return TransferToProjectFeature::formChangedMessage;
}

// Asks for the project of `handoff` under a fresh identifier.
Effect<TransferToProjectFeature::Action> requestProject(TransferToProjectFeature::State& state, TransferHandoff handoff) {
  // A new identifier for each request makes answers to an earlier one recognisable: `projectReady`
  // ignores those whose identifier differs from the one stored here.
  const UUID id = dependency<UUIDGenerator>()();
  state.transferId = id;
  // Holds `canTransfer()` false until the answer arrives, which disables the button and stops a
  // second project from being requested meanwhile.
  state.isPreparingProject = true;
  return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didRequestProjectForHandoff{id, std::move(handoff)});
}

// The destinations have room: the run starts, after its project when there
// is to be one.
Effect<TransferToProjectFeature::Action> startWithHandoff(TransferToProjectFeature::State& state) {
  // The room check answers through a later action, so the form may have changed since the press,
  // or a project may already be in preparation. In both cases nothing is started.
  if (!state.canTransfer()) return {};
  return std::visit(
      [&](const auto& choice) -> Effect<TransferToProjectFeature::Action> {
        using C = std::decay_t<decltype(choice)>;
        if constexpr (std::is_same_v<C, Handoff::transferOnly>) {
          // No project is involved, so `transferId` stays unset and the run gets an identifier of
          // its own.
          return toForm(TransferFeature::beginTransfer{TransferRunID{dependency<UUIDGenerator>()()}});
        } else if constexpr (std::is_same_v<C, Handoff::newProject>) {
          std::optional<std::string> name;
          // The tags become the proposed name only if the template uses them; otherwise the name
          // stays absent and the request carries no proposal.
          if (state.transfer.templateValue().usesTags()) name = transferTags(state);
          return requestProject(state, {TransferHandoff::importIntoNewProject{std::move(name)}});
        } else {
          // Searches the fetched rows without regard to `isAvailable`. None means that the project
          // is not among them, not that it does not exist.
          const auto loaded = state.projects.read([&](const std::vector<CatalogProject>& rows) -> std::optional<URL> {
            for (const auto& row : rows)
              if (row.id == choice.id) return row.currentPackageUrl.url();
            return std::nullopt;
          });
          if (loaded) return requestProject(state, {TransferHandoff::importIntoExistingProject{*loaded}});
          // Not among the recent ones: the photographer still asked for
          // that project, so the catalog is asked before anything starts.
          const UUID id = dependency<UUIDGenerator>()();
          // Set before the effect runs, so that its answer finds a matching identifier and the
          // button is already disabled during the lookup.
          state.transferId = id;
          state.isPreparingProject = true;
          // The effect runs after this call, so it captures the two identifiers by value and does
          // not touch `state`. Its result returns as `projectLookedUp`.
          return Effect<TransferToProjectFeature::Action>::run([id, project = choice.id](Send<TransferToProjectFeature::Action> send) {
            TransferToProjectFeature::projectLookedUp answer{id, std::nullopt, {}};
            try {
              auto row = dependency<CatalogDatabaseKey>().read([&](Connection& connection) {
                return Select<CatalogProject>::all().where("\"id\" = ?", project).fetchOne(connection);
              });
              // A project that is not in the catalog leaves both the URL and the error empty.
              // `projectLookedUp` relies on this to tell "not found" from a failed read.
              if (row) answer.packageURL = row->currentPackageUrl.url();
            } catch (const CancellationError&) {
              // Passed on so that a cancelled lookup is not turned into an error text and shown as
              // a failure.
              throw;
            } catch (...) {
              answer.error = describeError(std::current_exception());
            }
            send(std::move(answer));
          });
        }
      },
      state.handoff.value);
}

Effect<TransferToProjectFeature::Action> projectLookedUp(TransferToProjectFeature::State& state, const TransferToProjectFeature::projectLookedUp& answer) {
  // An answer whose identifier is no longer the current one must change nothing: it could
  // otherwise end the preparation of a newer request.
  if (!state.transferId || *state.transferId != answer.transferId) return {};
  // The preparation goes on under the same identifier. `transferId` and `isPreparingProject` stay
  // as they are, because the answer from the enclosing feature is still to come and `projectReady`
  // compares it with that identifier.
  if (answer.packageURL)
    return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didRequestProjectForHandoff{
        answer.transferId, {TransferHandoff::importIntoExistingProject{*answer.packageURL}}});
  // No project will follow, so the form is released for another press and the identifier is
  // dropped.
  state.isPreparingProject = false;
  state.transferId.reset();
  if (!answer.error.empty()) {
    // Only a failed read is reported as an issue. A project missing from the catalog gets an alert
    // alone.
    reportIssue("Looking up the project of a transfer failed: " + answer.error);
    state.alert = alertOf(TransferToProjectFeature::preparationFailedTitle, answer.error);
  } else {
    state.alert = alertOf(TransferToProjectFeature::projectNotFoundTitle, TransferToProjectFeature::projectNotFoundMessage);
  }
  return {};
}

Effect<TransferToProjectFeature::Action> projectReady(TransferToProjectFeature::State& state, const TransferToProjectFeature::projectReadyForHandoff& answer) {
  // Compared before anything is changed, so a late answer neither ends a newer preparation nor
  // starts a run.
  if (!state.transferId || *state.transferId != answer.transferId) return {};
  state.isPreparingProject = false;
  if (!answer.result.reference) {
    // With the identifier gone, a second answer to the same request is ignored.
    state.transferId.reset();
    // The application has reported the error; the photographer is told
    // why nothing starts, unless they cancelled the naming themselves.
    if (!answer.result.isUserCancel) state.alert = alertOf(TransferToProjectFeature::preparationFailedTitle, answer.result.errorDescription);
    return {};
  }
  // `isPreparingProject` has just been cleared, so this asks the same as `canTransfer()` would.
  if (state.transfer.canStartTransfer()) {
    // The reference has to be in the state before the form begins: `startOf` reads it when
    // `didBeginTransfer` comes back and describes no project run without it. `transferId` is kept
    // for the same reason and also names the run, so project and form know it under one
    // identifier.
    state.projectReference = *answer.result.reference;
    return toForm(TransferFeature::beginTransfer{TransferRunID{answer.transferId}});
  }
  // The form changed while the project was made (the card read again, a
  // destination gone): the project is handed back, and the photographer is
  // told why the press started nothing.
  state.runningTransfer.reset();
  // Cleared so that no later run can be matched with the project being handed back.
  state.transferId.reset();
  state.projectReference.reset();
  state.alert = alertOf(TransferToProjectFeature::notStartedTitle, notStartedReason(state.transfer));
  return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didCancelTransfer{*answer.result.reference});
}

// Translates what the form reports into this feature's own messages, adding the project the form
// knows nothing about. `didFindRoom` is the exception: it continues the start here and is not
// passed on as such.
Effect<TransferToProjectFeature::Action> formSaid(TransferToProjectFeature::State& state, const TransferFeature::Delegate::Case& message) {
  using D = TransferFeature::Delegate;
  return std::visit(
      [&](const auto& m) -> Effect<TransferToProjectFeature::Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didBeginTransfer>) {
          auto start = startOf(state, m.survey);
          if (!start) return {};
          // Copied into the state first, because the next line moves `start` into the message.
          state.runningTransfer = *start;
          return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didBeginTransfer{std::move(*start)});
        } else if constexpr (std::is_same_v<M, D::didFinishTransfer>) {
          std::optional<ProjectDatabaseReference> reference;
          endTransfer(state, &reference);
          return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didFinishTransfer{std::move(reference)});
        } else if constexpr (std::is_same_v<M, D::didFailToRecord>) {
          // Passed on only for a run into a project, since the message must carry that run's
          // start. For a transfer only the failure goes no further than the form.
          if (!state.runningTransfer) return {};
          return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didFailToRecordTransfer{*state.runningTransfer, m.failure.message});
        } else if constexpr (std::is_same_v<M, D::didRequestEditPreset>) {
          std::optional<TransferPreset::ID> id;
          // The form holds a plain identifier; it is given the preset's type here. None stays
          // none.
          if (m.id) id = TransferPreset::ID(*m.id);
          return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didRequestEditPreset{id});
        } else if constexpr (std::is_same_v<M, D::didCancelTransfer>) {
          std::optional<ProjectDatabaseReference> reference;
          // Ends the run in the same way as a finished one; only the message differs, so the
          // receiver can treat the project accordingly.
          endTransfer(state, &reference);
          return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didCancelTransfer{std::move(reference)});
        } else if constexpr (std::is_same_v<M, D::didDeclineCancelTransfer>) {
          return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didDeclineCancelTransfer{});
        } else if constexpr (std::is_same_v<M, D::didRequestNewPreset>) {
          return tellTransferToProjectDelegate(TransferToProjectFeature::Delegate::didRequestNewPreset{});
        } else if constexpr (std::is_same_v<M, D::didFindRoom>) {
          return startWithHandoff(state);
        } else {
          return {};  // a completed survey concerns only the form
        }
      },
      message);
}

// Sees the form's actions too, wrapped in `transfer`, but reacts to just two kinds: a new preset
// selection, which is remembered, and the form's delegate messages.
Effect<TransferToProjectFeature::Action> reduceTransferToProjectOwn(TransferToProjectFeature::State& state, const TransferToProjectFeature::Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<TransferToProjectFeature::Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, TransferToProjectFeature::handoffChanged>) {
          state.handoff = a.handoff;
          // Remembered at the moment of choosing, whether or not a transfer follows.
          state.lastUsedTransferHandoff.withLock([&](std::optional<Handoff>& value) { value = a.handoff; });
        } else if constexpr (std::is_same_v<A, TransferToProjectFeature::transferButtonTapped>) {
          // The room is checked before a project is made for the copies: a
          // project made for a run that cannot start would stay empty.
          if (state.canTransfer()) return toForm(TransferFeature::checkRoom{});
        } else if constexpr (std::is_same_v<A, TransferToProjectFeature::projectReadyForHandoff>) {
          return projectReady(state, a);
        } else if constexpr (std::is_same_v<A, TransferToProjectFeature::projectLookedUp>) {
          return projectLookedUp(state, a);
        } else if constexpr (std::is_same_v<A, TransferToProjectFeature::cancelRunningTransfer>) {
          return toForm(TransferFeature::cancelRunningTransfer{});
        } else if constexpr (std::is_same_v<A, TransferToProjectFeature::task>) {
          // Captures `projects` alone, since `state` is a reference that must not be used once
          // this call has returned. `load` fills it from the catalog.
          return Effect<TransferToProjectFeature::Action>::run([projects = state.projects](Send<TransferToProjectFeature::Action>) {
            projects.load([](Connection& connection) { return recentProjects(connection); },
                          dependency<CatalogDatabaseKey>());
          });
        } else if constexpr (std::is_same_v<A, TransferToProjectFeature::transfer>) {
          if (const auto* picker = std::get_if<TransferFeature::settingsPicker>(&a.action)) {
            if (std::holds_alternative<SettingsPickerFeature::selectionChanged>(picker->action)) {
              // The preset is taken from the form's state, not from the action, so the form's
              // reducer must have applied the selection by now. Clearing the selection stores
              // none.
              const auto chosen = state.selectedPresetId();
              state.lastUsedTransferPresetId.withLock(
                  [&](std::optional<TransferPreset::ID>& value) { value = chosen; });
            }
          } else if (const auto* d = std::get_if<TransferFeature::delegate>(&a.action)) {
            return formSaid(state, d->message);
          }
        }
        // Also reached by actions without a branch, such as `delegate` and `alert`, and by a press
        // on Start while `canTransfer()` is false.
        return {};
      },
      static_cast<const TransferToProjectFeature::Action::variant&>(action));
}

}  // namespace

TransferToProjectFeature::State::State(Handoff handoff, std::optional<TransferPreset::ID> presetId,
                                       TransferFeature::State transfer)
    : transfer(std::move(transfer)),
      handoff(std::move(handoff)),
      configurations(std::vector<TransferConfiguration>{},
                     [request = TransferConfigurations()](Connection& connection) {
                       // The request is captured in the closure, so each fetch uses the same one.
                       return configurationsOf(connection, request);
                     },
                     dependency<SettingsDatabaseKey>()),
      lastUsedTransferHandoff(pelora::lastUsedTransferHandoff()),
      lastUsedTransferPresetId(pelora::lastUsedTransferPresetId()) {
  // The options are mapped from the reader of `configurations`, so the picker works from the
  // fetched presets and needs no list of its own. Each option pairs the raw identifier with the
  // name and the settings ready to apply.
  auto options = configurations.reader().map([](const std::vector<TransferConfiguration>& all) {
    std::vector<SettingsOption> out;
    out.reserve(all.size());
    for (const auto& configuration : all)
      out.push_back({configuration.id().rawValue, configuration.transferPreset.name, configuration.transferSettings()});
    return out;
  });
  std::optional<UUID> selection;
  if (presetId) selection = presetId->rawValue;
  // `this->` is required: the parameter `transfer` hides the member and has already been moved
  // from. Whatever picker state the passed form held is replaced here.
  this->transfer.settingsPicker = SettingsPickerFeature::State(std::move(options), selection);
}

bool TransferToProjectFeature::State::canTransfer() const { return transfer.canStartTransfer() && !isPreparingProject; }

// Filters for the menu at each call. The title still searches the unfiltered rows, so both lists
// must be kept apart.
std::vector<CatalogProject> TransferToProjectFeature::State::availableProjects() const {
  return projects.read([](const std::vector<CatalogProject>& rows) {
    std::vector<CatalogProject> out;
    for (const auto& row : rows)
      if (row.isAvailable) out.push_back(row);
    return out;
  });
}

// Turns the picker's raw identifier into a preset's; the constructor does the reverse with
// `presetId`.
std::optional<TransferPreset::ID> TransferToProjectFeature::State::selectedPresetId() const {
  if (!transfer.settingsPicker.selection) return std::nullopt;
  return TransferPreset::ID(*transfer.settingsPicker.selection);
}

Effect<TransferToProjectFeature::Action> TransferToProjectFeature::reduce(State& state, const TransferToProjectFeature::Action& action) const {
  // Built once, on the first call, and shared by all instances, so it must hold no state of a
  // particular transfer. The form's reducer is listed ahead of this feature's own, which reads the
  // form's state, for instance through `selectedPresetId()`; keep that order.
  static const auto body = combine(scope<TransferToProjectFeature>(&State::transfer, &transfer::action, TransferFeature{}),
                                   reducer<TransferToProjectFeature>(&reduceTransferToProjectOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(TransferToProjectFeature)
PELORA_STATE_DEFINITION(TransferToProjectFeature)

}  // namespace pelora
