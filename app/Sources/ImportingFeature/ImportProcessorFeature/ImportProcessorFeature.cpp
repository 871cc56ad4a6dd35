/*
 * Turns the import engine's events and the user's taps into state changes and effects for one
 * project. `task` starts two long-lived streams side by side: the rows that follow the database,
 * and the engine's events, which come back as `importEvent` actions. The reducer keeps what it is
 * told by batch id until the batch's `Finished` event and answers with toasts, arrival rules or a
 * delegate message. Stopping a batch takes two actions: the tap stores the batch id and raises the
 * alert, and the confirmation takes the id out and cancels. Engine calls and database writes run
 * in effects, never in the reducer itself.
 */
#include "ImportingFeature/ImportProcessorFeature/ImportProcessorFeature.h"

#include <algorithm>
#include <exception>
#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/EachValue.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "PasteConfigFeature/PasteConfig.h"
#include "ProjectModel/WatchedArrival.h"
#include "SettingsModel/PreferenceKeys.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

WatchedArrivalRules WatchedArrivalRules::liveValue() {
  return {.apply = [](Connection& connection, const std::vector<std::int64_t>& imageIds, const RootURL& folder,
                      const std::optional<EditingScopes>& pasteScope, bool advance) {
    WatchedArrival::handleArrivals(connection, imageIds, folder, pasteScope, advance);
  }};
}

namespace {

using F = ImportProcessorFeature;
using Action = F::Action;
using Outcome = ToastEvent::ImportOutcome;

// Which follower of a project's rows loaded last. A view shown again starts a
// new follower while the one of its last showing may still be ending: the
// ending one must not replace the new follower's request with its own.
struct RowFollowers {
  // Guards `latest`, and is also held while the rows are loaded, so that comparing the number and
  // replacing the request are one step.
  std::mutex mutex;
  // By project id, the number given to the newest follower. Entries are not removed: a count that
  // began again at 1 could match a follower that is still ending.
  std::map<std::int64_t, std::uint64_t> latest;
};
RowFollowers& rowFollowers() {
  static RowFollowers* followers = new RowFollowers;  // outlives every task
  return *followers;
}

// Loads the rows and keeps them following the database until the view's
// task ends; then they keep their last value and follow nothing.
Effect<Action> followRows(const F::State& state) {
  return eachValueEffect<Action>(
      [rows = state.rows, projectId = state.projectId, query = F::RowsQuery{state.projectId}] {
        RowFollowers& followers = rowFollowers();
        std::uint64_t mine;
        {
          // Were the load outside the lock, an ending follower could find its number still the
          // latest and then load over the new request. As it is, follower 1 ends after follower 2
          // has begun, finds 2 instead of 1 and leaves the rows alone.
          std::lock_guard lock(followers.mutex);
          mine = ++followers.latest[projectId];
          rows.load(query);
        }
        // Nothing is ever yielded: the stream ends when the effect is
        // cancelled, which holds no thread meanwhile, and the rows then stop
        // following.
        auto [until, keepOpen] = AsyncStream<int>::makeStream();
        // The handler captures `keepOpen` itself, so the sending end lives on after this function
        // has returned.
        keepOpen.onTermination([keepOpen, rows, projectId, mine](AsyncStreamTermination) {
          try {
            RowFollowers& followers = rowFollowers();
            std::lock_guard lock(followers.mutex);
            // A request that reads no table: the observation never fetches again.
            if (followers.latest[projectId] == mine) rows.load([last = rows.get()](Connection&) { return last; });
          } catch (...) {
          }
        });
        return std::move(until);
      },
      [](int, const Send<Action>&) {});
}

// The client is looked up while the reducer runs; its event stream is opened only when the effect
// starts.
Effect<Action> followEvents() {
  return eachValueEffect<Action>([client = dependency<ImportClient>()] { return client.run(); },
                                 [](ImportEvent event, const Send<Action>& send) {
                                   send(F::importEvent{std::move(event)});
                                 });
}

// Only a batch in the in-flight set moves the window, and the import dialog's delegate puts ids
// there; other batches are ignored. Without a group the target is the last import. With one it is
// the group, and the photo is named only if the group had photos before. The id stays in the set
// until `Finished`.
Effect<Action> beginImporting(const F::State& state, const ImportEvent::FirstPhoto& first) {
  if (!state.inFlightImportBatchIds.contains(first.importBatchId)) return {};
  F::Delegate::didBeginImporting message{SidebarItemID::lastImport(), std::nullopt};
  if (first.groupId) {
    message.sidebarItemId = SidebarItemID::group(*first.groupId);
    if (first.groupHadPhotos) message.projectItemId = first.projectItemId;
  }
  return Effect<Action>::send(F::delegate{F::Delegate{message}});
}

// Takes an optional so that the result of `toastOutcome` can be passed straight on; an empty one
// gives no effect.
Effect<Action> showToast(std::optional<Outcome> toast) {
  if (!toast) return {};
  return Effect<Action>::run([toasts = dependency<ToastClient>(), toast = std::move(*toast)](Send<Action>) {
    toasts.send(ToastEvent::importing(toast));
  });
}

// The arrival rules of each folder of the event, in one write; the first
// failure rolls the whole write back.
Effect<Action> applyArrivalRules(const ImportEvent::WatchedArrivals& arrivals) {
  return Effect<Action>::run([images = arrivals.images, database = dependency<DefaultDatabaseKey>(),
                              rules = dependency<WatchedArrivalRules>()](Send<Action>) {
    // The settings are read once, when the effect runs and before the write, so all folders of one
    // event are treated alike.
    const bool advance = SharedReaderKey::watchedArrivalAutoAdvance().get();
    // Stays empty unless the preference for applying adjustments is on.
    std::optional<EditingScopes> pasteScope;
    if (SharedReaderKey::watchedArrivalApplyAdjustments().get()) pasteScope = sharedPasteConfig().get().scope;
    std::vector<std::pair<RootURL, std::vector<std::int64_t>>> folders;
    for (const auto& image : images) {
      // A linear search needs only equality of folders and keeps the order of the event: photos 1
      // in A, 2 in B and 3 in A become A with 1 and 3, then B with 2.
      auto folder = std::find_if(folders.begin(), folders.end(),
                                 [&](const auto& entry) { return entry.first == image.folder; });
      if (folder == folders.end()) folder = folders.insert(folders.end(), {image.folder, {}});
      folder->second.push_back(image.projectImageId);
    }
    try {
      database.write([&](Connection& connection) {
        for (const auto& [folder, ids] : folders) rules.apply(connection, ids, folder, pasteScope, advance);
      });
    } catch (const CancellationError&) {
    } catch (...) {
      reportIssue("The watched arrivals could not be applied: " + describeError(std::current_exception()));
    }
  });
}

// Changes no state: what is kept for the batch goes when its `Finished` event comes.
Effect<Action> cancelBatch(std::int64_t batchId) {
  return Effect<Action>::run([client = dependency<ImportClient>(), batchId](Send<Action>) {
    try {
      client.cancel(batchId);
    } catch (const CancellationError&) {
    } catch (...) {
      reportIssue("The import could not be stopped: " + describeError(std::current_exception()));
    }
  });
}

// Only "Stop Adding" carries an action, so the other button cannot lead to `cancelBatch`.
AlertState<F::AlertAction> stopAlert() {
  return {F::stopAlertTitle,
          F::stopAlertMessage,
          {ButtonState<F::AlertAction>{"Continue Adding", ButtonRole::none, std::nullopt},
           ButtonState<F::AlertAction>{"Stop Adding", ButtonRole::cancel, F::AlertAction::cancelConfirmationButtonTapped}}};
}

// An action without a branch, such as `delegate`, which is meant for the parent, changes nothing
// and has no effect.
Effect<Action> reduceOwn(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::task>) {
          return Effect<Action>::merge(followRows(state), followEvents());
        } else if constexpr (std::is_same_v<A, F::importEvent>) {
          if (const auto* first = std::get_if<ImportEvent::FirstPhoto>(&a.event.value))
            return beginImporting(state, *first);
          if (const auto* finished = std::get_if<ImportEvent::Finished>(&a.event.value)) {
            // All that is kept by this batch id is dropped together, so no reason or count
            // outlives the batch. The toast does not depend on the in-flight set: a batch this
            // window did not start shows one too.
            if (state.inFlightImportBatchIds.contains(finished->importBatchId))
              state.inFlightImportBatchIds.erase(finished->importBatchId);
            state.foundFiles.erase(finished->importBatchId);
            state.waitingReasons.erase(finished->importBatchId);
            state.toastedReasons.erase(finished->importBatchId);
            return showToast(F::toastOutcome(finished->outcome));
          }
          // The batch stays in flight: once the system allows, its adding
          // goes on and its first photo still moves the window.
          if (const auto* refused = std::get_if<ImportEvent::Refused>(&a.event.value)) {
            // Stored on every refusal, whether or not a toast follows, so that the view shows the
            // newest reason.
            state.waitingReasons[refused->importBatchId] = refused->reason;
            // Inserts only if the batch has no entry yet. Refusals for A, A, B and A again show
            // toasts for the first, third and fourth: only the last reason shown is compared.
            auto [toasted, isNew] = state.toastedReasons.try_emplace(refused->importBatchId, refused->reason);
            if (!isNew && toasted->second == refused->reason) return {};
            toasted->second = refused->reason;
            return showToast(Outcome::refused(refused->reason));
          }
          // Only the waiting reason goes; the toasted one stays, so a batch that resumes and is
          // refused again for the same reason shows no second toast.
          if (const auto* resumed = std::get_if<ImportEvent::Resumed>(&a.event.value))
            state.waitingReasons.erase(resumed->importBatchId);
          if (const auto* found = std::get_if<ImportEvent::FoundFiles>(&a.event.value)) {
            // A new entry starts at 0, and the larger number is kept: 80 followed by 60 stays 80,
            // so the total does not shrink.
            auto& files = state.foundFiles[found->importBatchId];
            files = std::max(files, found->files);
          }
          if (const auto* arrivals = std::get_if<ImportEvent::WatchedArrivals>(&a.event.value))
            return applyArrivalRules(*arrivals);
        } else if constexpr (std::is_same_v<A, F::retryButtonTapped>) {
          return Effect<Action>::run([client = dependency<ImportClient>(), batchId = a.importId](Send<Action>) {
            client.retry(batchId);
          });
        } else if constexpr (std::is_same_v<A, F::cancelButtonTapped>) {
          // The alert's action names no batch, so the id has to wait here until the alert is
          // answered.
          state.cancellingBatchId = a.importId;
          state.alert = stopAlert();
        } else if constexpr (std::is_same_v<A, F::alert>) {
          // Dismissing forgets the batch, so that a later confirmation cannot stop one the user
          // chose to keep.
          if (a.action.isDismiss()) {
            state.cancellingBatchId.reset();
          } else if (state.cancellingBatchId) {
            // Taken out and cleared in one step: a second confirmation finds no id and cancels
            // nothing.
            const std::int64_t batchId = *std::exchange(state.cancellingBatchId, std::nullopt);
            return cancelBatch(batchId);
          }
        }
        return {};
      },
      action);
}

}  // namespace

std::optional<std::string> F::State::waitingReason(const Row& row) const {
  // The row's reason comes first. The told one is not checked against the row's status; it stands
  // until `Resumed` or `Finished` removes it.
  if (auto reason = row.waitingReason()) return reason;
  const auto told = waitingReasons.find(row.id);
  if (told == waitingReasons.end()) return std::nullopt;
  return told->second;
}

std::optional<Outcome> F::toastOutcome(const ImportBatchOutcome& outcome) {
  return std::visit(
      [](const auto& o) -> std::optional<Outcome> {
        using O = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<O, ImportBatchOutcome::Cancelled>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<O, ImportBatchOutcome::NothingReadable>) {
          return Outcome::nothingReadable();
        } else if constexpr (std::is_same_v<O, ImportBatchOutcome::Failed>) {
          return o.diskFull ? Outcome::diskFull() : Outcome::failed();
        } else {
          // Takes every remaining kind of outcome, so a new kind without `finish`,
          // `foldersNotRead` and `filed` does not compile until it gets its own branch.
          const RunOutcome& run = o.finish.outcome;
          // Must come before the test for a quiet finish: a quiet batch that imported 12 photos
          // but could not read 2 folders still has to say so.
          if (o.foldersNotRead > 0) return Outcome::importedPartly(run.imported, o.foldersNotRead);
          if (o.finish.kind == ImportBatchFinish::Kind::quiet) return std::nullopt;
          // Nothing was filed into a group, so the toast gets 0 filed photos and no group name.
          if (!o.filed) return Outcome::make(run.imported, run.alreadyImported, 0, std::nullopt);
          return Outcome::make(run.imported, run.alreadyImported, o.filed->photos, o.filed->groupName);
        }
      },
      outcome.value);
}

Effect<Action> F::reduce(State& state, const Action& action) const {
  // Built once and shared by all calls, so whatever must last belongs in `State`. `reduceOwn` only
  // raises the alert; clearing it is left to `ifLet`.
  static const auto body = reducer<F>(&reduceOwn).ifLet(&State::alert, &alert::action);
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ImportProcessorFeature)
PELORA_STATE_DEFINITION(ImportProcessorFeature)

}  // namespace pelora
