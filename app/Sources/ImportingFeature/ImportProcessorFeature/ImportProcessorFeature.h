// The import processor of a project window: follows the project's import
// engine while the window's content is on screen, moves the window to the
// first photos of an import it started, shows a toast when a batch ends,
// applies the watched-folder arrival rules, keeps the running batches with
// their item counts for the toolbar's progress, and stops a batch after a
// confirmation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "EditingComponents/EditingScope.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "ImportClient/ImportClient.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "RootedPaths/RootedPaths.h"
#include "SharedFetch/SharedFetch.h"
#include "ToastClient/ToastEvent.h"

namespace pelora {

class Connection;

// One row of the expression "unfinishedImportItems": a running batch that
// still has unfinished items, and the lowest id among them.
struct UnfinishedImportItem {
  static constexpr std::string_view tableName = "unfinishedImportItems";
  std::int64_t importBatchId = 0;
  std::optional<std::int64_t> earliestId;
  bool operator==(const UnfinishedImportItem&) const = default;

  // The common table expression over the running batches of `projectId`
  // (the text of a WITH clause's element; `?1` takes the project id).
  static std::string_view commonTableExpression();
  // The expression's rows for one project, by batch id.
  static std::vector<UnfinishedImportItem> fetchAll(Connection& connection, std::int64_t projectId);
};

// The watched-arrival rules of one folder, as a dependency so that tests
// can watch the calls; the live value applies `WatchedArrival`.
struct WatchedArrivalRules {
  std::function<void(Connection&, const std::vector<std::int64_t>& imageIds, const RootURL& folder,
                     const std::optional<EditingScopes>& pasteScope, bool advance)>
      apply;

  static constexpr std::string_view dependencyName = "watchedArrivalRules";
  static WatchedArrivalRules liveValue();
  static WatchedArrivalRules testValue() { return liveValue(); }
};

struct ImportProcessorFeature {
  // One running import batch of the project and its item counts.
  struct Row {
    std::int64_t id = 0;
    ImportRequest request;
    ImportBatchStatus status = ImportBatchStatus::notStarted;
    std::int64_t importItemsCount = 0;
    std::int64_t finishedImportItemsCount = 0;  // processed or processingFailed
    // From the batch's earliest unfinished item on (0 without one).
    std::int64_t arrivingItemsCount = 0;
    std::int64_t finishedArrivingItemsCount = 0;
    // The batch's error: why it waits, for a batch the engine put back to
    // waiting after the system refused what adding it needed.
    std::optional<std::string> statusError;

    // What the batch is expected to reach: a watched folder its arriving
    // items; a transfer copy still being added, or a transfer watch still
    // open, at least the files it announced; any other batch its items.
    std::int64_t totalItemsCount() const;
    // The same, and, while the batch (not a watched folder's) is waiting or
    // being added, at least the `foundFiles` its scan has found so far:
    // its items are written only as their metadata is read.
    std::int64_t totalItemsCount(std::int64_t foundFiles) const;
    // The arriving items finished for a watched folder, else all finished.
    std::int64_t finishedItemsCount() const;
    // Why a waiting batch waits (see `ImportEvent::Refused`); none for a
    // batch that is being added, or waits only for its turn.
    std::optional<std::string> waitingReason() const;

    PELORA_RECORD(Row, id, request, status, importItemsCount, finishedImportItemsCount, arrivingItemsCount,
                  finishedArrivingItemsCount, statusError)
  };

  // The running batches (waiting, importing, processing) of `projectId`,
  // newest first, counted in one statement. A row that does not decode
  // fails the fetch.
  struct RowsQuery {
    using Value = std::vector<Row>;
    std::int64_t projectId = 0;
    std::vector<Row> fetch(Connection& connection) const;
    bool operator==(const RowsQuery&) const = default;
  };

  enum class AlertAction { cancelConfirmationButtonTapped };
  PELORA_ENUM_TEXTS(AlertAction, {cancelConfirmationButtonTapped, "cancelConfirmationButtonTapped"})

  struct State {
    Presentation<AlertState<AlertAction>> alert;
    std::optional<std::int64_t> cancellingBatchId;
    std::set<std::int64_t> inFlightImportBatchIds;
    std::int64_t projectId = 0;
    // Empty and without a request until `task` loads it.
    SharedFetch<std::vector<Row>> rows{std::vector<Row>()};
    // By batch id: the files new to the project that a batch being added
    // has found so far, as the engine last told; gone when its adding ends.
    std::map<std::int64_t, std::int64_t> foundFiles;
    // By batch id: why a batch the engine told `refused` waits, until it is
    // told the batch goes on or its adding ends. The rows say it too, where
    // the database could store it; a full disk may not let it.
    std::map<std::int64_t, std::string> waitingReasons;
    // By batch id: the reason last shown in a toast, so that a batch refused
    // again and again for one reason shows one toast; gone when its adding
    // ends.
    std::map<std::int64_t, std::string> toastedReasons;

    // Why the batch of `row` waits: its row's reason, else the one told.
    std::optional<std::string> waitingReason(const Row& row) const;

    State() = default;
    explicit State(std::int64_t projectId) : projectId(projectId) {}
    PELORA_STATE(State, alert, cancellingBatchId, inFlightImportBatchIds, projectId, rows, foundFiles, waitingReasons,
                 toastedReasons)
  };

  struct Delegate {
    struct didBeginImporting {
      SidebarItemID sidebarItemId;
      std::optional<std::int64_t> projectItemId;
      PELORA_CASE(didBeginImporting, "didBeginImporting", sidebarItemId, projectItemId)
    };
    std::variant<didBeginImporting> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct cancelButtonTapped {
    std::int64_t importId = 0;
    PELORA_UNLABELLED_CASE(cancelButtonTapped, "cancelButtonTapped", importId)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct importEvent {
    ImportEvent event;
    bool operator==(const importEvent&) const = default;
  };
  // The photographer asked to try a batch that waits after a refusal again.
  struct retryButtonTapped {
    std::int64_t importId = 0;
    PELORA_UNLABELLED_CASE(retryButtonTapped, "retryButtonTapped", importId)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<alert, cancelButtonTapped, delegate, importEvent, retryButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  static constexpr const char* stopAlertTitle = "Stop adding images?";
  static constexpr const char* stopAlertMessage =
      "Pelora may take some time to process all images. Stopping keeps the images already added.";

  // The toast of a batch that ended; none for a cancelled batch and for a
  // quiet one whose folders were all read.
  static std::optional<ToastEvent::ImportOutcome> toastOutcome(const ImportBatchOutcome& outcome);

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
