// The transfer window's content while one transfer is set up and run: the
// transfer form, and around it the choice of what receives the copies (a new
// project, a catalog project, or nothing). Start asks the application for
// the project first and starts the run only once it is ready, under the
// identifier the project request carried; when the run opens, the project is
// given the run's copy request. The last hand-off and preset are remembered.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "TransferFeature/TransferFeature.h"
#include "TransferWindowFeature/Handoff.h"

namespace pelora {

struct TransferToProjectFeature {
  // The alerts offer only their OK button.
  enum class AlertAction {};

  // How many of the most recently opened catalog projects are offered.
  static constexpr int recentProjectsLimit = 10;

  struct State {
    TransferFeature::State transfer;
    Handoff handoff;
    // The transfer a project was asked for; the run starts under it.
    std::optional<UUID> transferId;
    // From the project request until its answer.
    bool isPreparingProject = false;
    std::optional<ProjectDatabaseReference> projectReference;
    // The run under way with a hand-off.
    std::optional<ProjectTransferStart> runningTransfer;
    // The most recently opened catalog projects; empty until `task`.
    SharedFetch<std::vector<CatalogProject>> projects{std::vector<CatalogProject>{}};
    // This machine's transfer presets, by name.
    SharedFetch<std::vector<TransferConfiguration>> configurations{std::vector<TransferConfiguration>{}};
    Shared<std::optional<Handoff>> lastUsedTransferHandoff{std::optional<Handoff>()};
    Shared<std::optional<TransferPreset::ID>> lastUsedTransferPresetId{std::optional<TransferPreset::ID>()};
    // Why a start came to nothing.
    Presentation<AlertState<AlertAction>> alert;

    // Binds the remembered choices, fetches the presets, and gives the
    // form's preset picker those presets with `presetId` chosen.
    State(Handoff handoff, std::optional<TransferPreset::ID> presetId, TransferFeature::State transfer);

    // The form can start and no project is being prepared.
    bool canTransfer() const;
    // `projects` whose package can be reached, in their order.
    std::vector<CatalogProject> availableProjects() const;
    // The form's chosen preset.
    std::optional<TransferPreset::ID> selectedPresetId() const;

    PELORA_STATE(State, transfer, handoff, transferId, isPreparingProject, projectReference, runningTransfer, projects,
                 configurations, lastUsedTransferHandoff, lastUsedTransferPresetId, alert)
  };

  struct Delegate {
    struct didBeginTransfer {
      ProjectTransferStart start;
      bool operator==(const didBeginTransfer&) const = default;
    };
    struct didRequestProjectForHandoff {
      UUID transferId;
      TransferHandoff handoff;
      bool operator==(const didRequestProjectForHandoff&) const = default;
    };
    // The transfer ended without a delivered run.
    struct didCancelTransfer {
      std::optional<ProjectDatabaseReference> reference;
      bool operator==(const didCancelTransfer&) const = default;
    };
    struct didFinishTransfer {
      std::optional<ProjectDatabaseReference> reference;
      bool operator==(const didFinishTransfer&) const = default;
    };
    struct didFailToRecordTransfer {
      ProjectTransferStart start;
      std::string message;
      bool operator==(const didFailToRecordTransfer&) const = default;
    };
    struct didRequestEditPreset {
      std::optional<TransferPreset::ID> id;
      PELORA_UNLABELLED_CASE(didRequestEditPreset, "didRequestEditPreset", id)
    };
    struct didDeclineCancelTransfer {
      PELORA_EMPTY_CASE(didDeclineCancelTransfer, "didDeclineCancelTransfer")
    };
    struct didRequestNewPreset {
      PELORA_EMPTY_CASE(didRequestNewPreset, "didRequestNewPreset")
    };
    using Case = std::variant<didBeginTransfer, didRequestProjectForHandoff, didCancelTransfer, didFinishTransfer,
                              didFailToRecordTransfer, didRequestEditPreset, didDeclineCancelTransfer,
                              didRequestNewPreset>;
  };

  struct delegate {
    Delegate::Case message;
    bool operator==(const delegate&) const = default;
  };
  struct handoffChanged {
    Handoff handoff;
    PELORA_UNLABELLED_CASE(handoffChanged, "handoffChanged", handoff)
  };
  struct projectReadyForHandoff {
    UUID transferId;
    HandoffResult result;
    bool operator==(const projectReadyForHandoff&) const = default;
  };
  struct transfer {
    TransferFeature::Action action;
    bool operator==(const transfer&) const = default;
  };
  struct cancelRunningTransfer {
    PELORA_EMPTY_CASE(cancelRunningTransfer, "cancelRunningTransfer")
  };
  struct transferButtonTapped {
    PELORA_EMPTY_CASE(transferButtonTapped, "transferButtonTapped")
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  // The catalog's answer for a chosen project that was not among the loaded
  // ones: its package, none when the catalog has no such project, or the
  // error's text.
  struct projectLookedUp {
    UUID transferId;
    std::optional<URL> packageURL;
    std::string error;
    bool operator==(const projectLookedUp&) const = default;
  };
  struct alert {
    PresentationAction<AlertAction> action;
    bool operator==(const alert&) const = default;
  };
  struct Action : std::variant<delegate, handoffChanged, projectReadyForHandoff, transfer, cancelRunningTransfer,
                               transferButtonTapped, task, projectLookedUp, alert> {
    PELORA_ACTION(Action)
  };

  static constexpr const char* projectNotFoundTitle = "Project Not Found";
  static constexpr const char* projectNotFoundMessage =
      "The project chosen to receive the photos is no longer in the catalog. Choose another project or "
      "\u201cNothing \u2013 Transfer Only\u201d.";
  static constexpr const char* preparationFailedTitle = "Could Not Prepare the Project";
  static constexpr const char* notStartedTitle = "Transfer Not Started";
  static constexpr const char* sourceStillReadMessage =
      "The source was being read again when the project was ready. Press Start Transfer once its files are listed.";
  static constexpr const char* nothingToTransferMessage = "The source has no files left to transfer.";
  static constexpr const char* formChangedMessage =
      "The transfer’s settings changed while the project was prepared. Check them and press Start Transfer again.";

  // The form's reducer first, then:
  // - handoffChanged stores and remembers the choice;
  // - Start first has the form check the destinations' room again (nothing
  //   is made for a run that cannot start); once the form finds it, a start
  //   without a hand-off begins a plain run under a fresh identifier; one
  //   with a hand-off draws the identifier and asks for the project (a chosen
  //   project not loaded is first looked up in the catalog; one the catalog
  //   lacks shows "Project Not Found" and starts nothing);
  // - the answer for the pending identifier begins the run, or tells the
  //   parent the transfer is over when the form can no longer start and
  //   shows "Transfer Not Started" with the reason; a failure shows its text
  //   unless the user cancelled;
  // - the form's messages go up with the project reference; the preset
  //   picker's choice is remembered;
  // - task loads the recent catalog projects.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
