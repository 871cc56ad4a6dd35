// The "Lens Corrections" group of the RAW input editors. It holds one child
// per correction source (DNG opcodes, maker-embedded data, Lensfun) for the
// life of the editor and shows the one the photo's applied type names. The
// source is decided elsewhere: the tool only reads the type and the
// container's switch, and every write comes from a child's switches.
#pragma once

#include <optional>
#include <variant>

#include "EditorPanelsFeature/DNGCorrectionsToolFeature.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolFeature.h"
#include "EditorPanelsFeature/LensfunCorrectionsToolFeature.h"
#include "EditsModel/EditLensCorrections.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct LensCorrectionsToolFeature {
  struct State {
    Shared<EditLensCorrections> control;
    Shared<std::optional<LensCorrectionType>> lensCorrectionType;
    // The parent's chain followed by the container's switch.
    EnabledContext context;
    DNGCorrectionsToolFeature::State dng;
    EmbeddedCorrectionsToolFeature::State embedded;
    LensfunCorrectionsToolFeature::State lensfun;

    State(Shared<EditLensCorrections> control, Shared<std::optional<LensCorrectionType>> lensCorrectionType,
          SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata, const EnabledContext& parent);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, lensCorrectionType, context, dng, embedded, lensfun)
  };

  struct dng {
    DNGCorrectionsToolFeature::Action action;
    PELORA_CASE(dng, "dng", action)
  };
  struct embedded {
    EmbeddedCorrectionsToolFeature::Action action;
    PELORA_CASE(embedded, "embedded", action)
  };
  struct lensfun {
    LensfunCorrectionsToolFeature::Action action;
    PELORA_CASE(lensfun, "lensfun", action)
  };
  struct Action : std::variant<dng, embedded, lensfun> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
