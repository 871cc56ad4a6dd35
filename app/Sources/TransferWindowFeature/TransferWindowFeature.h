// The transfer window's root: what it was asked to open with, the run it
// presents, and the requests it makes of the application (a project to
// receive a run, the start, end or failure of a run's recording, settings).
// The transfer form and run come later; the window for now says what it was
// opened for.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>

#include <QWidget>

#include "CatalogDatabase/Schema.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/Store.h"
#include "ProjectModel/Tables/ImportRequestPayloads.h"
#include "ProjectStorageClient/Client.h"
#include "SettingsModel/TransferPreset.h"
#include "URL/URL.h"

class QLabel;

namespace pelora {

// Where the files of a run go: a new project (optionally named) or the
// project at a URL.
struct TransferHandoff {
  struct importIntoNewProject {
    std::optional<std::string> name;
    PELORA_CASE(importIntoNewProject, "importIntoNewProject", name)
  };
  struct importIntoExistingProject {
    URL url;
    PELORA_CASE(importIntoExistingProject, "importIntoExistingProject", url)
  };
  std::variant<importIntoNewProject, importIntoExistingProject> value;
  PELORA_SINGLE_VALUE(TransferHandoff, value)
};

// A run that has begun copying into a project.
struct ProjectTransferStart {
  TransferCopyRequest request;
  ProjectDatabaseReference reference;
  friend bool operator==(const ProjectTransferStart&, const ProjectTransferStart&) = default;
};

struct TransferWindowFeature {
  // What the window shows; `activeTransferIds` reads it.
  struct PresentedTransfer {
    std::optional<UUID> transferId;
    PELORA_RECORD(PresentedTransfer, transferId)
  };

  // A project made ready for a hand-off, or why it could not be.
  struct HandoffResult {
    std::optional<ProjectDatabaseReference> reference;
    std::string errorDescription;
    static HandoffResult success(ProjectDatabaseReference r) { return {std::move(r), {}}; }
    static HandoffResult failure(std::string description) { return {std::nullopt, std::move(description)}; }
    friend bool operator==(const HandoffResult&, const HandoffResult&) = default;
  };

  struct State {
    std::optional<PresentedTransfer> transfer;
    std::optional<int> transferredCount;
    // The project the form starts with, as last asked for.
    std::optional<CatalogProject::ID> preselectedProject;
    bool openedForCameraCard = false;
    bool isWindowVisible = false;
    // The hand-off results received, newest last, until the form takes them.
    std::vector<std::pair<UUID, HandoffResult>> handoffResults;

    // The run presented in the window, when it has an identifier.
    std::set<UUID> activeTransferIds() const;

    friend bool operator==(const State&, const State&) = default;
  };

  struct Delegate {
    struct didBeginTransfer {
      ProjectTransferStart start;
      friend bool operator==(const didBeginTransfer&, const didBeginTransfer&) = default;
    };
    struct didRequestProjectForHandoff {
      UUID transferId;
      TransferHandoff handoff;
      friend bool operator==(const didRequestProjectForHandoff&, const didRequestProjectForHandoff&) = default;
    };
    struct didEndTransfer {
      ProjectDatabaseReference reference;
      friend bool operator==(const didEndTransfer&, const didEndTransfer&) = default;
    };
    struct didFailToRecordTransfer {
      ProjectTransferStart start;
      std::string message;
      friend bool operator==(const didFailToRecordTransfer&, const didFailToRecordTransfer&) = default;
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

  struct openRequestedByUser {
    std::optional<CatalogProject::ID> projectId;
    PELORA_CASE(openRequestedByUser, "openRequestedByUser", projectId)
  };
  struct openRequestedByCameraCard {
    std::optional<CatalogProject::ID> projectId;
    PELORA_CASE(openRequestedByCameraCard, "openRequestedByCameraCard", projectId)
  };
  struct projectReadyForHandoff {
    UUID transferId;
    HandoffResult result;
    friend bool operator==(const projectReadyForHandoff&, const projectReadyForHandoff&) = default;
  };
  struct windowVisibilityChanged {
    bool isVisible = false;
    PELORA_CASE(windowVisibilityChanged, "windowVisibilityChanged", isVisible)
  };
  struct delegate {
    Delegate::Case message;
    friend bool operator==(const delegate&, const delegate&) = default;
  };
  struct Action : std::variant<openRequestedByUser, openRequestedByCameraCard, projectReadyForHandoff, windowVisibilityChanged, delegate> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

class TransferWindowController : public QWidget {
 public:
  using View = StoreView<TransferWindowFeature::State, TransferWindowFeature::Action>;
  explicit TransferWindowController(View store, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  View store_;
  QLabel* label_;
  ObservationToken observation_;
};

}  // namespace pelora
