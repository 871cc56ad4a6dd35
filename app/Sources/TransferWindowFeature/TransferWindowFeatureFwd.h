// The transfer window root's name and its nested types, declared only:
// enough for the application's root to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the transfer form behind
// them. TransferWindowFeature.h defines them.
#pragma once

#include "FeatureStore/Effect.h"

namespace pelora {

struct HandoffResult;

struct TransferWindowFeature {
  using HandoffResult = pelora::HandoffResult;

  // How long after the watch starts a camera is taken as already there: the
  // camera browser lists the cameras connected at launch only gradually.
  static constexpr double cameraGraceSeconds = 5;

  // Closing the window during a run.
  enum class WindowRequest;

  struct State;
  struct Delegate;
  struct delegate;
  struct cameraCardDetected;
  struct cameraCardMountedChanged;
  struct cameraConnectedChanged;
  struct cameraDetected;
  struct openRequestedByUser;
  struct openRequestedByCameraCard;
  struct transfer;
  struct projectReadyForHandoff;
  struct windowVisibilityChanged;
  struct closeWindowButtonTapped;
  struct task;
  struct Action;

  // The shown transfer's reducer first, then:
  // - a window shown, or an open request while no run is under way, shows a
  //   fresh transfer when none is shown (the remembered hand-off, else a new
  //   project, and the remembered preset); a user's request for a project
  //   makes it the shown transfer's hand-off (nothing is remembered); a
  //   camera card's request sets it only on a transfer it made;
  // - the window closing drops the shown transfer and its work;
  // - closing during a run asks the run to cancel; its cancellation lets
  //   the window close, the user's refusal keeps it;
  // - the transfer's messages go up, a run's end with its project;
  // - task watches cards and cameras: whether any is there, and a request
  //   to open the window for each new one (cameras only after the grace
  //   period), unless the preference is off or a run is under way.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
