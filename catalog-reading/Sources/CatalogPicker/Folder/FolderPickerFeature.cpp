/*
 * Runs the folder picker: it reads a root's indexed contents, synchronises the index with the disk
 * and refreshes the sidebar while that goes on. The task action starts synchronise, which sends
 * contentsLoaded, then syncProgressed for each report, then synced. Progress triggers throttled
 * rereads, and a successful synced ends those and starts one last read. Effects work on a captured
 * client and root and reach the state only through the actions they send. Cases not handled here
 * go to the reducer shared by the picker sources.
 */
#include "CatalogPicker/Folder/FolderPickerFeature.h"

#include <chrono>
#include <exception>
#include <utility>

#include "CatalogPicker/Shared/PickerSourceFeatureDefinitions.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using FolderPickerAction = FolderPickerFeature::Action;
using FolderPickerDelegate = FolderPickerFeature::Delegate;

std::string describeFolderPickerError(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// Turns a thrown error into the text alternative of `result`, so success and failure both reach
// the reducer as one contentsLoaded action.
FolderPickerFeature::contentsLoaded readContents(const FolderCatalogClient& client, const RootURL& root) {
  FolderPickerFeature::contentsLoaded loaded;
  try {
    loaded.result = client.contents(root);
  } catch (...) {
    loaded.result = describeFolderPickerError(std::current_exception());
  }
  return loaded;
}

// The first read of the contents, then the synchronisation with its
// progress. A second run replaces the first, so one root is never
// synchronised twice at once by the same picker.
Effect<FolderPickerAction> synchronise(const FolderPickerFeature::State& state) {
  return Effect<FolderPickerAction>::run([client = dependency<FolderCatalogClient>(), root = state.root](Send<FolderPickerAction> send,
                                                                                          std::stop_token token) {
           FolderPickerFeature::contentsLoaded loaded = readContents(client, root);
           // Taken before the send, because `loaded` is moved from on the next line.
           const bool failed = loaded.error() != nullptr;
           send(std::move(loaded));
           // After a failed first read no sync is started, so the user gets one alert and not two.
           if (failed || token.stop_requested()) return;
           FolderPickerFeature::synced result;
           try {
             client.sync(root, [send](const FolderCatalogReader::SyncProgress& progress) {
               send(FolderPickerFeature::syncProgressed{progress});
             });
           } catch (...) {
             result.error = describeFolderPickerError(std::current_exception());
           }
           // A cancelled run stays silent; otherwise its synced would clear the status of the run
           // that replaced it.
           if (token.stop_requested()) return;
           send(std::move(result));
         })
      .cancellable(FolderPickerFeature::CancelID::sync, true);
}

// A contents read, then a second on the clock before the throttle lifts.
Effect<FolderPickerAction> throttledReload(const FolderPickerFeature::State& state) {
  return Effect<FolderPickerAction>::run([client = dependency<FolderCatalogClient>(), clock = dependency<ContinuousClockKey>(),
                              root = state.root](Send<FolderPickerAction> send, std::stop_token token) {
           FolderPickerFeature::contentsLoaded loaded = readContents(client, root);
           // The read may have outlasted a cancellation, and its result would then be older than
           // what the final reload brings.
           if (token.stop_requested()) return;
           send(std::move(loaded));
           clock->sleep(std::chrono::seconds(1));  // a cancelled sleep ends the effect here
           send(FolderPickerFeature::reloadThrottleEnded{});
         })
      .cancellable(FolderPickerFeature::CancelID::reload, true);
}

// Carries no CancelID, so the cancellation of `reload` merged beside it in the synced case cannot
// end it.
Effect<FolderPickerAction> finalReload(const FolderPickerFeature::State& state) {
  return Effect<FolderPickerAction>::run(
      [client = dependency<FolderCatalogClient>(), root = state.root](Send<FolderPickerAction> send, std::stop_token token) {
        FolderPickerFeature::contentsLoaded loaded = readContents(client, root);
        if (token.stop_requested()) return;
        send(std::move(loaded));
      });
}

Effect<FolderPickerAction> reduceFolderPickerOwn(FolderPickerFeature::State& state, const FolderPickerAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<FolderPickerAction> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, FolderPickerFeature::task>) {
          state.syncStatus = FolderPickerFeature::SyncStatus::scanning();
          return synchronise(state);
        } else if constexpr (std::is_same_v<T, FolderPickerFeature::contentsLoaded>) {
          if (const std::string* error = a.error()) {
            // Clears the scanning status set by `task`; no synced follows a failed first read to
            // do it.
            state.syncStatus.reset();
            state.alert = closingPickerAlert(FolderPickerFeature::folderAlertTitle, *error);
            return {};
          }
          // The first, throttled and final reads all arrive here, so each one rebuilds the sidebar
          // from the new contents and sends the scope again.
          pickerSource::replaceSidebar(state, FolderSidebarFeature::State(state.name, std::get<FolderCatalog::Contents>(a.result)));
          return pickerSource::sendScope<FolderPickerFeature>(state);
        } else if constexpr (std::is_same_v<T, FolderPickerFeature::syncProgressed>) {
          state.syncStatus = FolderPickerFeature::SyncStatus::reading(a.progress);
          // While a reload is pending, reports change only the status. With reports at 0, 0.3 and
          // 0.6 seconds, the first starts a reload and the other two just move the progress; the
          // throttle lasts for the read plus one second.
          if (state.isReloadThrottled) return {};
          state.isReloadThrottled = true;
          return throttledReload(state);
        } else if constexpr (std::is_same_v<T, FolderPickerFeature::reloadThrottleEnded>) {
          state.isReloadThrottled = false;
          return {};
        } else if constexpr (std::is_same_v<T, FolderPickerFeature::synced>) {
          state.syncStatus.reset();
          // The reload cancelled below may never send reloadThrottleEnded. Without this reset the
          // flag could stay set and the next sync would show no contents until its end.
          state.isReloadThrottled = false;
          if (a.error) {
            // The sidebar and grid are left as they are, so contents already read stay in the
            // state behind the alert.
            state.alert = AlertState<PickerAlertAction>{FolderPickerFeature::folderAlertTitle, *a.error, {}};
            return {};
          }
          // The last batches may have been stored during the throttle, so one more read picks them
          // up.
          return Effect<FolderPickerAction>::merge(Effect<FolderPickerAction>::cancel(FolderPickerFeature::CancelID::reload), finalReload(state));
        } else if constexpr (std::is_same_v<T, FolderPickerFeature::addButtonTapped>) {
          return pickerSource::sendDelegate<FolderPickerFeature>({FolderPickerDelegate::didAdd{state.grid.selectedImageURLs()}});
        } else {
          // Reached by every action type without a branch above, so a new action must be handled
          // here or be accepted by reduceSharedCase.
          return pickerSource::reduceSharedCase<FolderPickerFeature>(state, a);
        }
      },
      static_cast<const FolderPickerAction::variant&>(action));
}

}  // namespace

FolderPickerFeature::State::State(const State&) = default;
FolderPickerFeature::State::State(State&&) noexcept = default;
FolderPickerFeature::State& FolderPickerFeature::State::operator=(const State&) = default;
FolderPickerFeature::State& FolderPickerFeature::State::operator=(State&&) noexcept = default;
FolderPickerFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(FolderPickerFeature)
PELORA_STATE_DEFINITION(FolderPickerFeature)

std::string FolderPickerFeature::positionKey(const RootURL& root) { return pickerPositionKey("CatalogPickerFolder:", root.url()); }

FolderPickerPosition FolderPickerFeature::defaultPosition() {
  return {FolderSidebarItem::all(), FolderCatalog::Filter{}, PhotoSort{PhotoSort::Field::captureTime, false}};
}

Shared<FolderPickerPosition> FolderPickerFeature::position(const RootURL& root) {
  return Shared<FolderPickerPosition>(SharedKey::preference(positionKey(root)), defaultPosition());
}

std::string FolderPickerFeature::defaultName(const RootURL& root) {
  const std::string path = root.path();
  // "/photos/2024" gives "2024"; a path without a slash is used whole.
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The parameter `root` is moved from at once, so grid and position read the member through
// this->root. That relies on the member `root` being declared ahead of both.
FolderPickerFeature::State::State(RootURL root, std::optional<std::string> name)
    : root(std::move(root)), grid(this->root), position(FolderPickerFeature::position(this->root)) {
  this->name = name ? std::move(*name) : defaultName(this->root);
  // Comes last, when root, grid, position and name are all set.
  pickerSource::restorePosition(*this);
}

std::optional<HeaderProgress> FolderPickerFeature::State::headerProgress() const {
  if (!syncStatus) return std::nullopt;
  const auto* reading = std::get_if<SyncStatus::Reading>(&syncStatus->value);
  // A status other than Reading, such as scanning, has no count yet.
  if (!reading) return HeaderProgress::indeterminate();
  // Nothing to read means no bar, and avoids dividing zero by zero.
  if (reading->progress.total == 0) return std::nullopt;
  // 25 files read of 100 give 0.25; the casts keep integer division from making that 0.
  return HeaderProgress::done(double(reading->progress.read) / double(reading->progress.total));
}

Effect<FolderPickerAction> FolderPickerFeature::reduce(State& state, const FolderPickerAction& action) const {
  // Built on the first call and reused for every picker, so it must hold nothing that belongs to
  // one of them; that all lives in `state`.
  static const auto body = combine(scope<FolderPickerFeature>(&State::sidebar, &sidebar::action, FolderSidebarFeature{}),
                                   scope<FolderPickerFeature>(&State::grid, &grid::action, FolderGridFeature{}),
                                   reducer<FolderPickerFeature>(&reduceFolderPickerOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

}  // namespace pelora
