// One copy run of the transfer form: made when a transfer begins, for a run
// identifier, the settings, the context and the survey to copy. It tells
// the form when the run opened, failed to record, ended, was cancelled or
// is to be closed.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "TransferFeature/TransferDumping.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferOpened.h"
#include "TransferCore/TransferRunID.h"
#include "TransferCore/TransferSummary.h"
#include "TransferModel/TransferRequests.h"
#include "TransferModel/TransferSettings.h"

namespace pelora {

struct TransferRunnerFeature {
  struct State {
    // Present once the run has been delivered.
    std::optional<TransferSummary> summary;
    std::optional<TransferOpened> opening;
    std::int64_t bytesRead = 0;
    TransferRunID runID;
    TransferSettings settings;
    TransferContext context;
    SourceSurvey survey;

    State(TransferRunID runID, TransferSettings settings, TransferContext context, SourceSurvey survey);

    PELORA_STATE(State, summary, opening, bytesRead, runID, settings, context, survey)
  };

  struct Delegate {
    // The run opened its destinations for this survey.
    struct didOpen {
      TransferOpened opening;
      SourceSurvey survey;
      PELORA_CASE(didOpen, "didOpen", opening, survey)
    };
    // The run ended with this outcome.
    struct didDeliver {
      TransferDelivery delivery;
      PELORA_UNLABELLED_CASE(didDeliver, "didDeliver", delivery)
    };
    // A ledger write failed; the run goes on.
    struct didFailToRecord {
      TransferRecordingFailure failure;
      PELORA_UNLABELLED_CASE(didFailToRecord, "didFailToRecord", failure)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    struct didDeclineCancel {
      PELORA_EMPTY_CASE(didDeclineCancel, "didDeclineCancel")
    };
    // Done was pressed on a finished run.
    struct didDismiss {
      PELORA_EMPTY_CASE(didDismiss, "didDismiss")
    };
    using Case = std::variant<didOpen, didDeliver, didFailToRecord, didCancel, didDeclineCancel, didDismiss>;
  };

  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  // The header's Cancel, or the form asked to cancel: asks to confirm.
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  // The header's Done: closes a finished run.
  struct doneButtonTapped {
    PELORA_EMPTY_CASE(doneButtonTapped, "doneButtonTapped")
  };
  struct Action : std::variant<delegate, cancelButtonTapped, doneButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
