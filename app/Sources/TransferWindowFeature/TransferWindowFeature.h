// The transfer window's root, held by the application for the whole run: the
// transfer it shows (made afresh from the remembered choices when the window
// opens, dropped when it closes), the closing of the window during a run
// (which waits for the run's cancellation to be confirmed), the watch of
// memory cards and cameras (which asks for the window when one arrives), and
// the requests it passes up to the application: a project to receive a run,
// the start, end or failed recording of a run, and the preset editors.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>

#include "CatalogDatabase/Schema.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "SharedState/Shared.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/SourceVolumeClient.h"
#include "TransferWindowFeature/Handoff.h"
#include "TransferWindowFeature/TransferToProjectFeature.h"
#include "TransferWindowFeature/TransferWindowFeatureFwd.h"

namespace pelora {

// Closing the window during a run.
enum class TransferWindowFeature::WindowRequest {
  // The run has been asked to cancel and asks for confirmation.
  awaitingCloseConfirmation,
  // The run was cancelled: the window closes now.
  closeConfirmed,
};

struct TransferWindowFeature::State {
  Presentation<TransferToProjectFeature::State> transfer;
  std::optional<WindowRequest> windowRequest;
  Shared<std::optional<Handoff>> lastUsedTransferHandoff{std::optional<Handoff>()};
  Shared<std::optional<TransferPreset::ID>> lastUsedTransferPresetId{std::optional<TransferPreset::ID>()};
  Shared<bool> openTransferWhenCameraCardDetected{true};
  Shared<bool> isCameraCardMounted{false};
  Shared<bool> isCameraConnected{false};

  // Nothing shown; the shared values bound to their keys.
  State();
  explicit State(std::optional<TransferToProjectFeature::State> transfer);

  // A run is under way in the shown transfer: presented and not yet
  // finished (a run that has its summary only waits for Done).
  bool isTransferRunning() const;
  // The identifier of the shown transfer's project request, if any.
  std::set<UUID> activeTransferIds() const;

  PELORA_STATE(State, transfer, windowRequest, lastUsedTransferHandoff, lastUsedTransferPresetId,
               openTransferWhenCameraCardDetected, isCameraCardMounted, isCameraConnected)
};

struct TransferWindowFeature::Delegate {
  struct didBeginTransfer {
    ProjectTransferStart start;
    bool operator==(const didBeginTransfer&) const = default;
  };
  struct didRequestProjectForHandoff {
    UUID transferId;
    TransferHandoff handoff;
    bool operator==(const didRequestProjectForHandoff&) const = default;
  };
  struct didEndTransfer {
    ProjectDatabaseReference reference;
    bool operator==(const didEndTransfer&) const = default;
  };
  struct didFailToRecordTransfer {
    ProjectTransferStart start;
    std::string message;
    bool operator==(const didFailToRecordTransfer&) const = default;
  };
  struct didRequestEditPreset {
    std::optional<TransferPreset::ID> id;
    PELORA_CASE(didRequestEditPreset, "didRequestEditPreset", id)
  };
  struct didRequestNewPreset {
    PELORA_EMPTY_CASE(didRequestNewPreset, "didRequestNewPreset")
  };
  struct didRequestOpenForCameraCard {
    PELORA_EMPTY_CASE(didRequestOpenForCameraCard, "didRequestOpenForCameraCard")
  };
  using Case = std::variant<didBeginTransfer, didRequestProjectForHandoff, didEndTransfer, didFailToRecordTransfer,
                            didRequestEditPreset, didRequestNewPreset, didRequestOpenForCameraCard>;
};

struct TransferWindowFeature::delegate {
  Delegate::Case message;
  bool operator==(const delegate&) const = default;
};
struct TransferWindowFeature::cameraCardDetected {
  SourceVolume volume;
  bool operator==(const cameraCardDetected&) const = default;
};
struct TransferWindowFeature::cameraCardMountedChanged {
  bool isMounted = false;
  PELORA_UNLABELLED_CASE(cameraCardMountedChanged, "cameraCardMountedChanged", isMounted)
};
struct TransferWindowFeature::cameraConnectedChanged {
  bool isConnected = false;
  PELORA_UNLABELLED_CASE(cameraConnectedChanged, "cameraConnectedChanged", isConnected)
};
struct TransferWindowFeature::cameraDetected {
  ConnectedCamera camera;
  bool operator==(const cameraDetected&) const = default;
};
struct TransferWindowFeature::openRequestedByUser {
  std::optional<CatalogProject::ID> projectId;
  PELORA_CASE(openRequestedByUser, "openRequestedByUser", projectId)
};
struct TransferWindowFeature::openRequestedByCameraCard {
  std::optional<CatalogProject::ID> projectId;
  PELORA_CASE(openRequestedByCameraCard, "openRequestedByCameraCard", projectId)
};
struct TransferWindowFeature::transfer {
  PresentationAction<TransferToProjectFeature::Action> action;
  bool operator==(const transfer&) const = default;
};
struct TransferWindowFeature::projectReadyForHandoff {
  UUID transferId;
  HandoffResult result;
  bool operator==(const projectReadyForHandoff&) const = default;
};
struct TransferWindowFeature::windowVisibilityChanged {
  bool isVisible = false;
  PELORA_CASE(windowVisibilityChanged, "windowVisibilityChanged", isVisible)
};
struct TransferWindowFeature::closeWindowButtonTapped {
  PELORA_EMPTY_CASE(closeWindowButtonTapped, "closeWindowButtonTapped")
};
struct TransferWindowFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};
struct TransferWindowFeature::Action
    : std::variant<delegate, cameraCardDetected, cameraCardMountedChanged, cameraConnectedChanged, cameraDetected,
                   openRequestedByUser, openRequestedByCameraCard, transfer, projectReadyForHandoff,
                   windowVisibilityChanged, closeWindowButtonTapped, task> {
  PELORA_ACTION(Action)
};

PELORA_ENUM_TEXTS(TransferWindowFeature::WindowRequest, {awaitingCloseConfirmation, "awaitingCloseConfirmation"},
                  {closeConfirmed, "closeConfirmed"})

}  // namespace pelora
