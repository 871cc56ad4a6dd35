// The survey of one transfer source against the earlier deliveries of the
// ledger, with the photographer's choice of kinds (RAW files, camera-rendered
// files), new files only, and the files picked in its grid. The form creates
// a new one for every source it is given.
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
#include "TransferCore/SourceRoot.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferFeature/SurveySelection.h"
#include "TransferModel/TransferRequests.h"

namespace pelora {

struct SurveyFeature {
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
    // The description of the last survey's error.
    std::optional<std::string> failure;
    std::optional<CameraListingProgress> cameraListingProgress;
    SurveySelection selection;

    State(SourceRoot source, FileKindFilter kinds, std::vector<RootURL> destinations, Shared<bool> isIncremental);

    // The survey a transfer takes; none while there is no result.
    const std::optional<SourceSurvey>& current() const { return selection.current; }
    const std::optional<SourceSurvey>& survey() const { return selection.survey; }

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
  // The form's destinations changed.
  struct destinationsChanged {
    std::vector<RootURL> destinations;
    PELORA_UNLABELLED_CASE(destinationsChanged, "destinationsChanged", destinations)
  };
  struct isRAWToggled {
    bool value = false;
    PELORA_UNLABELLED_CASE(isRAWToggled, "isRAWToggled", value)
  };
  struct isImageToggled {
    bool value = false;
    PELORA_UNLABELLED_CASE(isImageToggled, "isImageToggled", value)
  };
  struct Action : std::variant<delegate, destinationsChanged, isRAWToggled, isImageToggled> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
