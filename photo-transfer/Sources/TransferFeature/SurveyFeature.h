// The survey of one transfer source against the earlier deliveries of the
// ledger, with the photographer's choice of kinds (RAW files, camera-rendered
// files), new files only, and the files picked in its grid. The form creates
// a new one for every source it is given; a survey runs when the view asks,
// when a switch is toggled and when the destinations change, and each new
// one cancels the one still running.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "TransferFeature/TransferDumping.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SharedState/Shared.h"
#include "TransferCamera/CameraFiles.h"
#include "TransferCore/FileKind.h"
#include "TransferCore/PriorDeliveries.h"
#include "TransferCore/SourceRoot.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferFeature/SurveySelection.h"
#include "TransferModel/TransferRequests.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

struct SurveyFeature {
  enum class CancelID { cameraListingProgress, survey };

  // A survey's answer: the survey, or the error's description.
  struct SurveyResult {
    std::optional<SourceSurvey> survey;
    std::string error;
    static SurveyResult success(SourceSurvey survey) { return {std::move(survey), {}}; }
    static SurveyResult failure(std::string error) { return {std::nullopt, std::move(error)}; }
    bool operator==(const SurveyResult&) const = default;
  };

  struct State {
    SourceRoot source;
    // As the form hands them in, before the RAW and camera-rendered choices.
    FileKindFilter kinds;
    std::vector<RootURL> destinations;
    // New files only: the form's own shared flag, not a copy.
    Shared<bool> isIncremental;
    // The "transferIncludesRAW" and "transferIncludesSOOC" preferences.
    Shared<bool> includesRAW;
    Shared<bool> includesSOOC;
    // The description of the last survey's error; none while one runs.
    std::optional<std::string> failure;
    // A camera's own listing progress while it is surveyed.
    std::optional<CameraListingProgress> cameraListingProgress;
    SurveySelection selection;

    State(SourceRoot source, FileKindFilter kinds, std::vector<RootURL> destinations, Shared<bool> isIncremental);
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // The survey a transfer takes; none while there is no result.
    const std::optional<SourceSurvey>& current() const { return selection.current; }
    const std::optional<SourceSurvey>& survey() const { return selection.survey; }

    // The source, the kinds with RAW and camera-rendered files set as the
    // two preferences say (where the kinds offer them), the destinations
    // and the incremental flag as they are now.
    SurveyRequest surveyRequest() const;
    bool isRAWIncluded() const;
    bool isImageIncluded() const;
    // No result and no failure yet.
    bool isSurveying() const { return !selection.survey && !failure; }
    // Included, excluded and previously transferred files of the result.
    std::int64_t totalFileCount() const;
    // The earlier deliveries of the picked files, of every file while none
    // is picked.
    std::vector<PriorDelivery> selectedPriorDeliveries() const;
    std::int64_t partialCoverageCount() const;
    // How many of the selected deliveries have this coverage (for a partial
    // coverage, the missing roots count).
    std::int64_t coverageCount(const PriorDeliveryCoverage& coverage) const;

    PELORA_STATE(State, source, kinds, destinations, isIncremental, includesRAW, includesSOOC, failure,
                 cameraListingProgress, selection)
  };

  struct Delegate {
    // Every successful survey, whole (not narrowed to the picked files).
    struct didCompleteSurvey {
      SourceSurvey survey;
      PELORA_UNLABELLED_CASE(didCompleteSurvey, "didCompleteSurvey", survey)
    };
    using Case = std::variant<didCompleteSurvey>;
  };

  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  // The form's destinations changed (also to an equal list: it re-surveys).
  struct destinationsChanged {
    std::vector<RootURL> destinations;
    PELORA_UNLABELLED_CASE(destinationsChanged, "destinationsChanged", destinations)
  };
  // A grid click without modifiers.
  struct fileClicked {
    URL url;
    PELORA_UNLABELLED_CASE(fileClicked, "fileClicked", url)
  };
  struct fileCommandClicked {
    URL url;
    PELORA_UNLABELLED_CASE(fileCommandClicked, "fileCommandClicked", url)
  };
  struct fileShiftClicked {
    URL url;
    PELORA_UNLABELLED_CASE(fileShiftClicked, "fileShiftClicked", url)
  };
  struct surveyResponse {
    SurveyResult result;
    PELORA_UNLABELLED_CASE(surveyResponse, "surveyResponse", result)
  };
  // "New Files Only".
  struct isIncrementalToggled {
    bool value = false;
    PELORA_UNLABELLED_CASE(isIncrementalToggled, "isIncrementalToggled", value)
  };
  struct isRAWToggled {
    bool value = false;
    PELORA_UNLABELLED_CASE(isRAWToggled, "isRAWToggled", value)
  };
  // Camera-rendered files.
  struct isImageToggled {
    bool value = false;
    PELORA_UNLABELLED_CASE(isImageToggled, "isImageToggled", value)
  };
  struct cameraListingProgressChanged {
    CameraListingProgress progress;
    PELORA_UNLABELLED_CASE(cameraListingProgressChanged, "cameraListingProgressChanged", progress)
  };
  struct revealInFileManagerButtonTapped {
    URL url;
    PELORA_UNLABELLED_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", url)
  };
  struct gridBackgroundClicked {
    PELORA_EMPTY_CASE(gridBackgroundClicked, "gridBackgroundClicked")
  };
  struct clearSelectionButtonTapped {
    PELORA_EMPTY_CASE(clearSelectionButtonTapped, "clearSelectionButtonTapped")
  };
  // The view came on screen (or its source changed): surveys.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action
      : std::variant<delegate, destinationsChanged, fileClicked, fileCommandClicked, fileShiftClicked, surveyResponse,
                     isIncrementalToggled, isRAWToggled, isImageToggled, cameraListingProgressChanged,
                     revealInFileManagerButtonTapped, gridBackgroundClicked, clearSelectionButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  // - task, destinationsChanged and the three switches (after storing
  //   their value) start a survey: no result, no failure, no progress; the
  //   request is taken now; a camera's listing progress is followed while
  //   it runs.
  // - a result lands in the selection (keeping the picks still included)
  //   and is told to the form whole; an error is kept as `failure`.
  // - clicks pick files; a background click or "Clear Selection" unpicks.
  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(SurveyFeature::CancelID, {cameraListingProgress, "cameraListingProgress"}, {survey, "survey"})

}  // namespace pelora
