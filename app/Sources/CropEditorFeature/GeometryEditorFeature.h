// The geometry editor of one photo, behind the photo editor's crop mode: it
// seeds one shared working copy from the photo's stored geometry, runs the
// four modes on it (crop, straighten, perspective guides, perspective
// sliders), keeps the crop preview supplied, follows the photo when its
// stored geometry changes elsewhere (an undo, a paste), and writes every
// finished change to the project database as one named undoable step.
// Changes made during a drag, a slider or a held control are written once it
// ends; named buttons are written at once.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "AuditionModel/Audition.h"
#include "Coding/Coding.h"
#include "Concurrency/LockIsolated.h"
#include "CropEditorFeature/GeometryEditorModel.h"
#include "CropEditorFeature/Modes/CropModeFeature.h"
#include "CropEditorFeature/Modes/PerspectiveModesFeature.h"
#include "CropEditorFeature/Modes/SlidersModeFeature.h"
#include "CropEditorFeature/Modes/StraightenModeFeature.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "InteractionTracking/InteractionTracker.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "SharedState/Shared.h"

namespace pelora {

class CropImageRenderer;

// The photo's native size after its own stored orientation: the current
// pipeline option's oriented native size; none without one.
std::optional<Size> originalOrientedNativeSize(const ResolvedPhoto& photo);

// The editor's preview renderer, compared by identity.
struct CropImageRendererReference {
  std::shared_ptr<CropImageRenderer> renderer;
  bool operator==(const CropImageRendererReference&) const = default;
};
template <>
struct Dumper<CropImageRendererReference> {
  static void dump(std::string& out, const CropImageRendererReference& reference);
};

struct GeometryEditorFeature {
  using ToolsMode = GeometryEditorToolsMode;

  struct State {
    CropModeFeature::State cropMode;
    StraightenModeFeature::State straightenMode;
    SlidersModeFeature::State slidersMode;
    PerspectiveModesFeature::State perspectiveMode;
    SharedReader<ResolvedPhoto> editableItem;
    Shared<GeometryEditorModel> model;
    CropImageRendererReference renderer;
    Shared<CropOverlayType> cropOverlayType;
    Shared<std::optional<Audition>> audition;
    Shared<ToolsMode> toolsMode;
    Shared<InteractionTracker> interactionTracker;
    // The geometry last written to the database or read from it.
    GeometryComponent lastCommittedGeometry;
    // A queued write that failed, told from the writer's thread: its
    // geometry and the one written before it, which is the last written
    // again (while `lastCommittedGeometry` is still the failed one).
    struct FailedCommit {
      GeometryComponent geometry;
      GeometryComponent previous;
      bool operator==(const FailedCommit&) const = default;
    };
    SharedSlot<FailedCommit> failedCommit;
    // `lastCommittedGeometry`, with a failed write's geometry put back.
    GeometryComponent lastWrittenGeometry() const;

    explicit State(SharedReader<ResolvedPhoto> editableItem);

    PELORA_STATE(State, cropMode, straightenMode, slidersMode, perspectiveMode, editableItem, model, renderer,
                  cropOverlayType, audition, toolsMode, interactionTracker, lastCommittedGeometry)

   private:
    State(SharedReader<ResolvedPhoto> editableItem, Shared<GeometryEditorModel> model);
  };

  struct autoCropChanged {
    bool isAutoCrop = true;
    PELORA_UNLABELLED_CASE(autoCropChanged, "autoCropChanged", isAutoCrop)
  };
  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct cropMode {
    CropModeFeature::Action action;
    PELORA_UNLABELLED_CASE(cropMode, "cropMode", action)
  };
  struct straightenMode {
    StraightenModeFeature::Action action;
    PELORA_UNLABELLED_CASE(straightenMode, "straightenMode", action)
  };
  struct slidersMode {
    SlidersModeFeature::Action action;
    PELORA_UNLABELLED_CASE(slidersMode, "slidersMode", action)
  };
  struct perspectiveMode {
    PerspectiveModesFeature::Action action;
    PELORA_UNLABELLED_CASE(perspectiveMode, "perspectiveMode", action)
  };
  struct editableItemChanged {
    ResolvedPhoto photo;
    PELORA_UNLABELLED_CASE(editableItemChanged, "editableItemChanged", photo)
  };
  struct isGlobalAuditionChanged {
    bool isAuditioning = false;
    PELORA_UNLABELLED_CASE(isGlobalAuditionChanged, "isGlobalAuditionChanged", isAuditioning)
  };
  // The crop rectangle changed on screen.
  struct effectiveCropChanged {
    EffectiveCrop crop;
    PELORA_UNLABELLED_CASE(effectiveCropChanged, "effectiveCropChanged", crop)
  };
  struct viewSizeChanged {
    double displayScale = 1;
    Size fitSize;
    Size availableSize;
    PELORA_CASE(viewSizeChanged, "viewSizeChanged", displayScale, fitSize, availableSize)
  };
  struct toolsModePickerButtonTapped {
    ToolsMode mode = ToolsMode::crop;
    PELORA_UNLABELLED_CASE(toolsModePickerButtonTapped, "toolsModePickerButtonTapped", mode)
  };
  struct commitIfNeeded {
    PELORA_EMPTY_CASE(commitIfNeeded, "commitIfNeeded")
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<autoCropChanged, binding, cropMode, straightenMode, slidersMode, perspectiveMode,
                               editableItemChanged, isGlobalAuditionChanged, effectiveCropChanged, viewSizeChanged,
                               toolsModePickerButtonTapped, commitIfNeeded, resetButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
