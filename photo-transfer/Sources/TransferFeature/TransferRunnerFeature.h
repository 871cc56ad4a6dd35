// One copy run of the transfer form: made when a transfer begins, for a run
// identifier, the settings, the context and the survey to copy. It starts
// the copy once, folds the run's events into a log of finished files,
// running tallies, the file being copied and a final summary, asks before a
// running transfer is cancelled, and once the run is delivered reveals or
// opens the copies. It tells the form when the run opened, failed to
// record, was delivered, was cancelled or is to be closed.
//
// The copy lives as long as the runner is presented: its view sends `task`
// each time it shows, but only the first starts a copy, and hiding the view
// cancels nothing. Removing the runner (Done, a confirmed cancel, the
// window closing) cancels the copy with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/IdentifiedArray.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "TransferFeature/CopyProblemTexts.h"
#include "TransferFeature/TransferDumping.h"
#include "TransferCore/FileDelivery.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferOpened.h"
#include "TransferCore/TransferRunID.h"
#include "TransferCore/TransferSummary.h"
#include "TransferModel/TransferRequests.h"
#include "TransferModel/TransferSettings.h"
#include "URL/URL.h"

namespace pelora {

struct TransferRunnerFeature {
  enum class CancelID { transfer };
  // The one button of the cancel alert that carries an action.
  enum class CancelConfirmation { confirmCancelButtonTapped };
  using CancelAlert = AlertState<CancelConfirmation>;

  // One finished file of the log, under its delivery's identity.
  struct Entry {
    FileDelivery::ID id;
    FileDelivery delivery;
    bool operator==(const Entry&) const = default;
  };

  struct State {
    // The cancel confirmation while it is shown.
    Presentation<CancelAlert> cancelConfirmation;
    // Every finished file of the run, in the order they finished (the one
    // finished last, last: a run adds at the end, which costs the same
    // however many came before); a file finished again replaces its entry
    // where it stands.
    IdentifiedArray<Entry> entries;
    // Present once the run has been delivered.
    std::optional<TransferSummary> summary;
    std::optional<TransferOpened> opening;
    // Bytes read from the source since the run began, over all its files.
    std::int64_t bytesRead = 0;
    // The file being copied; kept after it finishes until the next one.
    std::optional<SourceFile> current;
    // The tallies of the files finished so far; its status stays `completed`.
    TransferSummary totals{0, 0, 0, 0, TransferRunStatus::completed};
    // Ledger writes that failed, in the order reported.
    std::vector<TransferRecordingFailure> recordingFailures;
    // Whether this run's copy has been started: a run copies once, however
    // often its view comes on screen.
    bool copyStarted = false;
    // Why the run ended without its delivery (the copy could not start or
    // broke off): shown in place of the counts, never silence.
    std::optional<std::string> failure;
    // Given when the run begins; never changed.
    TransferRunID runID;
    TransferSettings settings;
    TransferContext context;
    SourceSurvey survey;
    // The survey's included bytes, counted once: the header reads the
    // progress after every event of the run.
    std::int64_t includedByteCount = 0;

    State(TransferRunID runID, TransferSettings settings, TransferContext context, SourceSurvey survey);
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // From 0 to 1: the bytes read of the included bytes once any byte was
    // read and there are included bytes; else the finished files of the
    // included files (0 without included files). Capped at 1; below 0 or
    // not a number gives 0.
    double progress() const;
    // The identity of the entry added last, when the run ended because its
    // source was removed; none otherwise.
    std::optional<FileDelivery::ID> removedSourceID() const;
    // Whether the run is under way (no summary yet).
    bool isRunning() const { return !summary.has_value(); }
    // What the finished run did not copy as asked, and why; nothing while
    // it is under way.
    RunProblems problems() const;

    PELORA_STATE(State, cancelConfirmation, entries, summary, opening, bytesRead, current, totals, recordingFailures,
                 copyStarted, failure, runID, settings, context, survey)
  };

  struct Delegate {
    // The run opened its destinations for this survey.
    struct didOpen {
      TransferOpened opening;
      SourceSurvey survey;
      PELORA_CASE(didOpen, "didOpen", opening, survey)
    };
    // The run was delivered with status `running` or `completed`.
    struct didDeliver {
      TransferDelivery delivery;
      PELORA_UNLABELLED_CASE(didDeliver, "didDeliver", delivery)
    };
    // A ledger write failed; the run goes on.
    struct didFailToRecord {
      TransferRecordingFailure failure;
      PELORA_UNLABELLED_CASE(didFailToRecord, "didFailToRecord", failure)
    };
    // The user confirmed the cancellation; the copy is cancelled.
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    // The user closed the confirmation without cancelling.
    struct didDeclineCancel {
      PELORA_EMPTY_CASE(didDeclineCancel, "didDeclineCancel")
    };
    // Done was pressed on a finished run.
    struct didDismiss {
      PELORA_EMPTY_CASE(didDismiss, "didDismiss")
    };
    using Case = std::variant<didOpen, didDeliver, didFailToRecord, didCancel, didDeclineCancel, didDismiss>;
  };

  struct cancelConfirmation {
    PresentationAction<CancelConfirmation> action;
    PELORA_UNLABELLED_CASE(cancelConfirmation, "cancelConfirmation", action)
  };
  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  // One event of the copy's stream.
  struct event {
    TransferEvent value;
    PELORA_UNLABELLED_CASE(event, "event", value)
  };
  // The log's Show in File Manager, with the URL of a delivered copy.
  // The copy ended without a delivery, for the reason given.
  struct failed {
    std::string message;
    PELORA_UNLABELLED_CASE(failed, "failed", message)
  };
  struct revealInFileManagerButtonTapped {
    URL url;
    PELORA_UNLABELLED_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", url)
  };
  // The header's Cancel, or the form asked to cancel: asks to confirm.
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  // The header's Done: closes a finished run.
  struct doneButtonTapped {
    PELORA_EMPTY_CASE(doneButtonTapped, "doneButtonTapped")
  };
  // The runner view came on screen: starts the copy, once per run.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<cancelConfirmation, delegate, event, failed, revealInFileManagerButtonTapped,
                               cancelButtonTapped, doneButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  // The alert `cancelButtonTapped` shows while the run is under way.
  static CancelAlert cancelAlert();

  Effect<Action> reduce(State& state, const Action& action) const;
};

template <>
struct Dumper<TransferRunnerFeature::Entry> {
  static void dump(std::string& out, const TransferRunnerFeature::Entry& entry);
};

PELORA_ENUM_TEXTS(TransferRunnerFeature::CancelID, {transfer, "transfer"})
PELORA_ENUM_TEXTS(TransferRunnerFeature::CancelConfirmation, {confirmCancelButtonTapped, "confirmCancelButtonTapped"})

}  // namespace pelora
