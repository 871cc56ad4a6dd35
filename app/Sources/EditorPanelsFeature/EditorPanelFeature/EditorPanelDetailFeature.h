// The fifteen editors a panel host can hold, as one enum feature: the state
// holds one editor's state, an action of another editor's case is ignored
// and reported. The builders choose the editor from the kind of layer and
// build its state from the layer's shared values, rooting its chain of
// enabled flags in the layer's context. Included by the host only.
#pragma once

#include <optional>
#include <variant>

#include "BalanceModel/BalanceContext.h"
#include "BalanceModel/BalanceValues.h"
#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"
#include "EditorPanelsFeature/Editors/BorderEditorFeature.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorFeature.h"
#include "EditorPanelsFeature/Editors/ContrastEditorFeature.h"
#include "EditorPanelsFeature/Editors/DiffusionEditorFeature.h"
#include "EditorPanelsFeature/Editors/FilmResponseEditorFeature.h"
#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"
#include "EditorPanelsFeature/Editors/FormationLUTEditorFeature.h"
#include "EditorPanelsFeature/Editors/GrainEditorFeature.h"
#include "EditorPanelsFeature/Editors/HalationEditorFeature.h"
#include "EditorPanelsFeature/Editors/InputCIRAWEditorFeature.h"
#include "EditorPanelsFeature/Editors/InputLibRAWEditorFeature.h"
#include "EditorPanelsFeature/Editors/SharpenEditorFeature.h"
#include "EditorPanelsFeature/Editors/VignetteEditorFeature.h"
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorFeature.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "FeatureStore/Action.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct EditorPanelDetailFeature {
  // A class derived from the variant of the editors' states, like an
  // action (FeatureStore/Action.h): its copy, move, destruction, equality,
  // dump and diff are compiled once, in this feature's units, instead of in
  // every unit that copies or compares a host.
  struct State : std::variant<InputCIRAWEditorFeature::State, InputLibRAWEditorFeature::State,
                              Formation2499EditorFeature::State, FormationLUTEditorFeature::State,
                              BalanceEditorFeature::State, BorderEditorFeature::State,
                              ColorControlsEditorFeature::State, ContrastEditorFeature::State,
                              DiffusionEditorFeature::State, FilmResponseEditorFeature::State,
                              GrainEditorFeature::State, HalationEditorFeature::State, SharpenEditorFeature::State,
                              VignetteEditorFeature::State, WhiteBalanceEditorFeature::State> {
    PELORA_ACTION(State)
  };

#define PELORA_EDITOR_PANEL_CASE(name, Feature) \
  struct name {                                 \
    Feature::Action action;                     \
    PELORA_CASE(name, #name, action)            \
  };
  PELORA_EDITOR_PANEL_CASE(inputCIRAW, InputCIRAWEditorFeature)
  PELORA_EDITOR_PANEL_CASE(inputLibRAW, InputLibRAWEditorFeature)
  PELORA_EDITOR_PANEL_CASE(formation2499, Formation2499EditorFeature)
  PELORA_EDITOR_PANEL_CASE(formationLUT, FormationLUTEditorFeature)
  PELORA_EDITOR_PANEL_CASE(balance, BalanceEditorFeature)
  PELORA_EDITOR_PANEL_CASE(border, BorderEditorFeature)
  PELORA_EDITOR_PANEL_CASE(colorControls, ColorControlsEditorFeature)
  PELORA_EDITOR_PANEL_CASE(contrast, ContrastEditorFeature)
  PELORA_EDITOR_PANEL_CASE(diffusion, DiffusionEditorFeature)
  PELORA_EDITOR_PANEL_CASE(filmResponse, FilmResponseEditorFeature)
  PELORA_EDITOR_PANEL_CASE(grain, GrainEditorFeature)
  PELORA_EDITOR_PANEL_CASE(halation, HalationEditorFeature)
  PELORA_EDITOR_PANEL_CASE(sharpen, SharpenEditorFeature)
  PELORA_EDITOR_PANEL_CASE(vignette, VignetteEditorFeature)
  PELORA_EDITOR_PANEL_CASE(whiteBalance, WhiteBalanceEditorFeature)
#undef PELORA_EDITOR_PANEL_CASE

  struct Action : std::variant<inputCIRAW, inputLibRAW, formation2499, formationLUT, balance, border, colorControls,
                              contrast, diffusion, filmResponse, grain, halation, sharpen, vignette, whiteBalance> {
    PELORA_ACTION(Action)
  };

  // A store of the hosted editor, of the case the state holds
  // (EditorPanelCaseScope.h, for the views).
  struct CaseScope;

  Effect<Action> reduce(State& state, const Action& action) const;

  // The RAW input's editor by its decoder; none for a display-domain photo.
  // A system RAW photo whose metadata lacks its system RAW part still gets
  // its editor: the editor reads nothing of that part.
  static std::optional<State> input(const PipelineInputType& inputType, Shared<EditInputs> inputs,
                                    Shared<std::optional<LensCorrectionType>> lensCorrectionType,
                                    Shared<EditLensCorrections> lensCorrections,
                                    SharedReader<ImageRenderingMetadata> pipelineImageMetadata,
                                    std::optional<AvailableColorMatrices> availableMatrices,
                                    const EnabledContext& context);
  // The formation's editor by its kind; none for the display domain.
  static std::optional<State> formation(const PipelineFormationType& formationType, Shared<EditFormations> formations,
                                        const EnabledContext& context);
  static State balance(Shared<BalanceValues> balanceValues, SharedReader<BalanceContext> balanceContext,
                       const EnabledContext& context);
  // The editor of the tool the node holds now; a node whose tool later
  // changes needs a new host.
  static State node(const Shared<IntermediateNode>& node, const EnabledContext& context);

  // The hosted editor's whole chain.
  static bool isEnabled(const State& state);
};

}  // namespace pelora
