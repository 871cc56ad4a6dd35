// The Lensfun source of the lens corrections group: names the matched lens
// (the record the applied type points at, looked up in the photo's
// lens-correction data on every read) and offers distortion and vignette
// switches over the shared Lensfun control. It never writes the type and
// only reads the control's own switch.
#pragma once

#include <optional>
#include <variant>

#include "EditorPanelsFeature/Controls/ToggleControlFeature.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditsModel/Control.h"
#include "EditsModel/Tools/LensCorrections.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "SharedState/Shared.h"

namespace pelora {

struct LensfunCorrectionsToolFeature {
  using DistortionToggle = ToggleControlFeature<Control<LensfunCorrections::Distortion>>;
  using VignetteToggle = ToggleControlFeature<Control<LensfunCorrections::Vignette>>;

  struct State {
    Shared<Control<LensfunCorrections>> control;
    Shared<std::optional<LensCorrectionType>> lensCorrectionType;
    SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata;
    // The parent's chain followed by the Lensfun control's switch.
    EnabledContext context;
    DistortionToggle::State distortion;
    VignetteToggle::State vignette;

    State(Shared<Control<LensfunCorrections>> control, Shared<std::optional<LensCorrectionType>> lensCorrectionType,
          SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata, const EnabledContext& parent);

    // The first record whose id is the applied Lensfun profile; none while
    // the type is not Lensfun, the data is absent or no record matches.
    std::optional<LensfunRecord> lensfunRecord() const;

    PELORA_RECORD(State, control, lensCorrectionType, lensCorrectionsMetadata, context, distortion, vignette)
  };

  struct distortion {
    DistortionToggle::Action action;
    PELORA_CASE(distortion, "distortion", action)
  };
  struct vignette {
    VignetteToggle::Action action;
    PELORA_CASE(vignette, "vignette", action)
  };
  using Action = std::variant<distortion, vignette>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
