/*
 * Chooses which editor a panel host holds, builds its state and forwards actions to its reducer.
 * The builders turn a layer's kind into one alternative of the state's variant, passing on the
 * layer's shared values and enabled context. Afterwards the reducer, the enabled check and the
 * equality work on whichever alternative is held.
 */
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelDetailFeature.h"

#include "EditorPanelsFeature/EditorPanelFeature/ToolControl.h"

namespace pelora {

Effect<EditorPanelDetailFeature::Action> EditorPanelDetailFeature::reduce(State& state, const Action& action) const {
  using D = EditorPanelDetailFeature;
  // Pairs each action case with its editor's reducer. No state field is named, because the state
  // is itself the variant of editors. A new editor needs a pair here as well as its alternatives
  // in State and Action.
  static const auto body = oneOf<D>(
      enumCase(&inputCIRAW::action, InputCIRAWEditorFeature{}), enumCase(&inputLibRAW::action, InputLibRAWEditorFeature{}),
      enumCase(&formation2499::action, Formation2499EditorFeature{}),
      enumCase(&formationLUT::action, FormationLUTEditorFeature{}), enumCase(&balance::action, BalanceEditorFeature{}),
      enumCase(&border::action, BorderEditorFeature{}), enumCase(&colorControls::action, ColorControlsEditorFeature{}),
      enumCase(&contrast::action, ContrastEditorFeature{}), enumCase(&diffusion::action, DiffusionEditorFeature{}),
      enumCase(&filmResponse::action, FilmResponseEditorFeature{}), enumCase(&grain::action, GrainEditorFeature{}),
      enumCase(&halation::action, HalationEditorFeature{}), enumCase(&sharpen::action, SharpenEditorFeature{}),
      enumCase(&vignette::action, VignetteEditorFeature{}),
      enumCase(&whiteBalance::action, WhiteBalanceEditorFeature{}));
  return body.reduce(state, action);
}

std::optional<EditorPanelDetailFeature::State> EditorPanelDetailFeature::input(
    const PipelineInputType& inputType, Shared<EditInputs> inputs,
    Shared<std::optional<LensCorrectionType>> lensCorrectionType, Shared<EditLensCorrections> lensCorrections,
    SharedReader<ImageRenderingMetadata> pipelineImageMetadata, std::optional<AvailableColorMatrices> availableMatrices,
    const EnabledContext& context) {
  // Empty means there is no RAW decoder to edit; the host's own builder passes that on, so no host
  // is made.
  const std::optional<OpenDomainInputType> decoder = inputType.asOpenDomain();
  if (!decoder) return std::nullopt;
  // Narrowed to the lens part here, since both editors take only that part of the metadata.
  SharedReader<std::optional<LensCorrectionsMetadata>> lensMetadata =
      pipelineImageMetadata.field(&ImageRenderingMetadata::lensCorrections);
  // There is no default label, so a compiler with switch warnings points out a new decoder without
  // an editor. The return after the switch covers a value outside the enumerators.
  switch (*decoder) {
    case OpenDomainInputType::usingCIRAW:
      return State(InputCIRAWEditorFeature::State(std::move(inputs), std::move(lensCorrectionType),
                                                  std::move(lensCorrections), std::move(lensMetadata), context));
    // Only this editor takes the available color matrices; the other case leaves them unused.
    case OpenDomainInputType::usingLibRAW:
      return State(InputLibRAWEditorFeature::State(std::move(inputs), std::move(availableMatrices),
                                                   std::move(lensCorrectionType), std::move(lensCorrections),
                                                   std::move(lensMetadata), context));
  }
  return std::nullopt;
}

std::optional<EditorPanelDetailFeature::State> EditorPanelDetailFeature::formation(
    const PipelineFormationType& formationType, Shared<EditFormations> formations, const EnabledContext& context) {
  // Same shape as input(): empty for a formation outside the open domain, otherwise one editor per
  // kind.
  const std::optional<OpenDomainFormationType> kind = formationType.asOpenDomain();
  if (!kind) return std::nullopt;
  switch (*kind) {
    case OpenDomainFormationType::using2499:
      return State(Formation2499EditorFeature::State(std::move(formations), context));
    case OpenDomainFormationType::usingLUT:
      return State(FormationLUTEditorFeature::State(std::move(formations), context));
  }
  return std::nullopt;
}

// There is a single balance editor and nothing to choose, so the result is not optional.
EditorPanelDetailFeature::State EditorPanelDetailFeature::balance(Shared<BalanceValues> balanceValues,
                                                                  SharedReader<BalanceContext> balanceContext,
                                                                  const EnabledContext& context) {
  return State(BalanceEditorFeature::State(std::move(balanceValues), std::move(balanceContext), context));
}

EditorPanelDetailFeature::State EditorPanelDetailFeature::node(const Shared<IntermediateNode>& node,
                                                               const EnabledContext& context) {
  // Only the type of the held tool matters here, so the visited value is left unnamed; the editor
  // works through the shared control instead. The explicit State return type gives every branch
  // the same result type, as std::visit requires.
  return std::visit(
      [&]<class T>(const T&) -> State {
        Shared<Control<T>> control = toolControl<T>(node);
        // The condition of the closing static_assert depends on T, so it fires only for a tool
        // type that no branch handles. Adding a tool to the node without an editor therefore stops
        // the build.
        if constexpr (std::is_same_v<T, Border>) return BorderEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, ColorControls>)
          return ColorControlsEditorFeature::State(HueVsStyle::hsl, std::move(control), context);
        else if constexpr (std::is_same_v<T, Contrast>) return ContrastEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, Diffusion>) return DiffusionEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, FilmResponse>)
          return FilmResponseEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, Grain>) return GrainEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, Halation>) return HalationEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, Sharpen>) return SharpenEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, Vignette>) return VignetteEditorFeature::State(std::move(control), context);
        else if constexpr (std::is_same_v<T, WhiteBalance>)
          return WhiteBalanceEditorFeature::State(std::move(control), context);
        else
          static_assert(sizeof(T) == 0, "every tool has an editor");
      },
      node.get().tool);
}

bool EditorPanelDetailFeature::isEnabled(const State& state) {
  // Compiles only while every editor's state has a context member, so a new editor must provide
  // one.
  return std::visit([](const auto& editor) { return editor.context.isEnabled(); }, state);
}

PELORA_ACTION_VALUE_DEFINITION(EditorPanelDetailFeature)

// The state's, as PELORA_ACTION_VALUE_DEFINITION defines an action's.
using DetailState = EditorPanelDetailFeature::State;
DetailState::State(const State&) = default;
// The move promises not to throw only if every editor's state moves without throwing. A
// std::vector that grows copies its elements instead of moving them when that promise is missing.
DetailState::State(State&&) noexcept(std::is_nothrow_move_constructible_v<variant>) = default;
DetailState& DetailState::operator=(const State&) = default;
DetailState& DetailState::operator=(State&&) noexcept(std::is_nothrow_move_assignable_v<variant>) = default;
DetailState::~State() = default;
bool DetailState::peloraEqual(const State& a, const State& b) {
  // Compares as the variant base: the held alternatives must match first, then their values. A
  // grain state and a halation state are unequal whatever they contain.
  return static_cast<const variant&>(a) == static_cast<const variant&>(b);
}

}  // namespace pelora
