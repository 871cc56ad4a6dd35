// One transfer form: the photographer chooses a preset, a source, the tags
// and the step that follows the copy, sees what the survey of the source
// found and what keeps the transfer from starting, and starts and watches
// the copy. The form keeps the settings of the chosen preset, resolves the
// volumes of their destinations, decides when a transfer may start, makes
// the runner that performs it, and tells its embedder every milestone.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "TransferFeature/TransferDumping.h"
#include "FeatureStore/Presentation.h"
#include "SharedState/Shared.h"
#include "TransferCore/DestinationVolumes.h"
#include "TransferCore/FileKind.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferRunID.h"
#include "TransferFeature/DestinationPickerFeature.h"
#include "TransferFeature/SettingsPickerFeature.h"
#include "TransferFeature/SourcePickerFeature.h"
#include "TransferFeature/SurveyFeature.h"
#include "TransferFeature/TransferContextFeature.h"
#include "TransferFeature/TransferProblem.h"
#include "TransferFeature/TransferRunnerFeature.h"
#include "TransferModel/TransferSettings.h"

namespace pelora {

struct TransferFeature {
  enum class CancelID { volumes, roomCheck };
  // What follows a check of the destinations' room that finds it: the form's
  // own start, or word to the embedder, which prepares more before it starts.
  enum class RoomCheck { begin, report };

  // What the volume resolution answered: the volumes, or the error's text.
  struct VolumesResult {
    std::optional<DestinationVolumes> volumes;
    std::string error;
    static VolumesResult success(DestinationVolumes volumes) { return {std::move(volumes), {}}; }
    static VolumesResult failure(std::string error) { return {std::nullopt, std::move(error)}; }
    bool operator==(const VolumesResult&) const = default;
  };

  struct State {
    TransferContextFeature::State context;
    // Mirrors the destinations of the chosen preset.
    DestinationPickerFeature::State destinationPicker;
    SourcePickerFeature::State sourcePicker;
    SettingsPickerFeature::State settingsPicker;
    // The survey of the chosen source; none while no source is chosen.
    Presentation<SurveyFeature::State> survey;
    // The transfer in progress.
    Presentation<TransferRunnerFeature::State> runner;
    // Set by the state's maker, never changed by the form.
    FileKindFilter fileKinds;
    // The settings in force; the defaults until the preset picker reports.
    TransferSettings settings;
    // The volumes of the destinations of `settings`: none until a
    // resolution succeeds, and again after one fails.
    std::optional<DestinationVolumes> destinationVolumes;
    // Why the last resolution failed; none after a success.
    std::optional<std::string> destinationVolumesError;
    // New files only: handed by reference to every survey; not remembered.
    Shared<bool> isIncremental{true};
    // While the destinations' room is checked for a start.
    std::optional<RoomCheck> roomCheck;

    State(FileKindFilter fileKinds, SharedReader<std::vector<SettingsOption>> options,
          std::optional<UUID> selection = std::nullopt,
          std::optional<TransferRunnerFeature::State> runner = std::nullopt);
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // The presented survey's current result (narrowed to the picked files),
    // by reference: the views read it after every action of a run, and a
    // card's survey is large.
    const std::optional<SourceSurvey>& currentSurvey() const;
    bool hasSurvey() const { return currentSurvey().has_value(); }
    bool isTransferring() const { return runner.has_value(); }
    const TransferPathTemplate& templateValue() const { return settings.templateValue; }
    // The volumes' problems for the current survey's included bytes (0
    // without a survey, counted once per change of the survey); none while
    // the volumes are unknown.
    std::vector<VolumeProblem> volumeProblems() const;
    // The path template's problems for the context's tags.
    std::vector<TransferTemplateProblem> templateProblems() const;
    // The unreachable destinations first, then the volume problems, then
    // the template problems.
    std::vector<TransferProblem> problems() const;
    // Destinations listed, their volumes known, and no problem.
    bool destinationsReady() const;
    // A current survey with an included file, destinations ready, no
    // transfer running and no start being checked.
    bool canStartTransfer() const;

    PELORA_STATE(State, context, destinationPicker, sourcePicker, settingsPicker, survey, runner, fileKinds, settings,
                 destinationVolumes, destinationVolumesError, isIncremental, roomCheck)
  };

  struct Delegate {
    struct didCompleteSurvey {
      SourceSurvey survey;
      PELORA_UNLABELLED_CASE(didCompleteSurvey, "didCompleteSurvey", survey)
    };
    struct didBeginTransfer {
      TransferOpened opening;
      SourceSurvey survey;
      PELORA_CASE(didBeginTransfer, "didBeginTransfer", opening, survey)
    };
    // The run was delivered. The runner is gone, unless some file needs
    // attention: then it stays, finished, until it is dismissed.
    struct didFinishTransfer {
      TransferDelivery delivery;
      PELORA_UNLABELLED_CASE(didFinishTransfer, "didFinishTransfer", delivery)
    };
    struct didFailToRecord {
      TransferRecordingFailure failure;
      PELORA_UNLABELLED_CASE(didFailToRecord, "didFailToRecord", failure)
    };
    struct didRequestEditPreset {
      std::optional<UUID> id;
      PELORA_UNLABELLED_CASE(didRequestEditPreset, "didRequestEditPreset", id)
    };
    // The run was cancelled, or ended without finishing; the runner is gone.
    struct didCancelTransfer {
      PELORA_EMPTY_CASE(didCancelTransfer, "didCancelTransfer")
    };
    struct didDeclineCancelTransfer {
      PELORA_EMPTY_CASE(didDeclineCancelTransfer, "didDeclineCancelTransfer")
    };
    struct didRequestNewPreset {
      PELORA_EMPTY_CASE(didRequestNewPreset, "didRequestNewPreset")
    };
    // The check asked for by `checkRoom` found the destinations ready, with
    // room for the survey as it is now: the embedder may go on to start.
    struct didFindRoom {
      PELORA_EMPTY_CASE(didFindRoom, "didFindRoom")
    };
    using Case = std::variant<didCompleteSurvey, didBeginTransfer, didFinishTransfer, didFailToRecord, didRequestEditPreset,
                 didCancelTransfer, didDeclineCancelTransfer, didRequestNewPreset, didFindRoom>;
  };

  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct context {
    TransferContextFeature::Action action;
    PELORA_CASE(context, "context", action)
  };
  struct runner {
    PresentationAction<TransferRunnerFeature::Action> action;
    PELORA_CASE(runner, "runner", action)
  };
  struct destinationPicker {
    DestinationPickerFeature::Action action;
    PELORA_CASE(destinationPicker, "destinationPicker", action)
  };
  struct sourcePicker {
    SourcePickerFeature::Action action;
    PELORA_CASE(sourcePicker, "sourcePicker", action)
  };
  struct settingsPicker {
    SettingsPickerFeature::Action action;
    PELORA_CASE(settingsPicker, "settingsPicker", action)
  };
  struct survey {
    PresentationAction<SurveyFeature::Action> action;
    PELORA_CASE(survey, "survey", action)
  };
  struct beginTransfer {
    TransferRunID runID;
    PELORA_UNLABELLED_CASE(beginTransfer, "beginTransfer", runID)
  };
  struct destinationVolumesResolved {
    VolumesResult result;
    PELORA_UNLABELLED_CASE(destinationVolumesResolved, "destinationVolumesResolved", result)
  };
  struct updateSettings {
    TransferSettings settings;
    PELORA_UNLABELLED_CASE(updateSettings, "updateSettings", settings)
  };
  struct startTransferButtonTapped {
    PELORA_EMPTY_CASE(startTransferButtonTapped, "startTransferButtonTapped")
  };
  // From an embedder about to prepare a transfer: checks the room now.
  struct checkRoom {
    PELORA_EMPTY_CASE(checkRoom, "checkRoom")
  };
  // The volumes as a start's check found them.
  struct roomChecked {
    VolumesResult result;
    PELORA_UNLABELLED_CASE(roomChecked, "roomChecked", result)
  };
  struct cancelRunningTransfer {
    PELORA_EMPTY_CASE(cancelRunningTransfer, "cancelRunningTransfer")
  };
  struct Action
      : std::variant<delegate, context, runner, destinationPicker, sourcePicker, settingsPicker, survey, beginTransfer,
                     destinationVolumesResolved, updateSettings, startTransferButtonTapped, checkRoom, roomChecked,
                     cancelRunningTransfer> {
    PELORA_ACTION(Action)
  };

  // - a new source presents a new survey of it (the same source keeps the
  //   survey; none removes it);
  // - a preset choice fills the destinations and the settings; new
  //   destinations resolve their volumes again and reach the survey;
  // - a completed survey resolves the volumes again and is passed on;
  // - a failed resolution forgets the volumes and keeps the error's text;
  // - Start, when the transfer may start, first resolves the volumes again
  //   (the room of a destination may have gone since they were last
  //   resolved, and nothing may be made for a transfer that cannot run):
  //   with room still there it draws a run identifier (`checkRoom`, from an
  //   embedder, tells it `didFindRoom` instead); without, the problem shows
  //   and nothing starts; other destinations chosen during the check end
  //   it, starting nothing; beginTransfer remembers the tags and presents
  //   the runner;
  // - the runner's messages are passed on; it is removed when it delivers
  //   every file copied or skipped, when it is cancelled or dismissed (a
  //   run delivered with files failed, incomplete or copied under a new
  //   name stays until dismissed; one that ended cancelled or with its
  //   source removed also tells the embedder the transfer was cancelled).
  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(TransferFeature::CancelID, {volumes, "volumes"}, {roomCheck, "roomCheck"})
PELORA_ENUM_TEXTS(TransferFeature::RoomCheck, {begin, "begin"}, {report, "report"})

}  // namespace pelora
