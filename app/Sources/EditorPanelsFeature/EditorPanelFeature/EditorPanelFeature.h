// The panel host of one edit layer: holds exactly one of the fifteen
// editors, chosen by the kind of layer when it is built, and passes every
// action on to it. The host owns no setting: its editor reads and writes
// the layer's shared values, and its chain of enabled flags is rooted in
// the layer's context. The layer editors keep one host per layer, keyed by
// the layer's id, and build it with one of the four builders:
//
//   auto host = EditorPanelFeature<EditLayer::ID>::State::node(layerID, node, EnabledContext(true));
//   ... forEach(&State::editors, &editors::action, EditorPanelFeature<EditLayer::ID>{})
//
// A layer whose kind of editor changes (another decoder, formation or tool)
// gets a new host; the host itself never changes its case.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelDetailFeature.h"

namespace pelora {

template <class ID>
struct EditorPanelFeature {
  using Detail = EditorPanelDetailFeature;

  struct State {
    using Feature = EditorPanelFeature;

    // The layer's; set once.
    ID id;
    Detail::State detail;

    State(ID id, Detail::State detail) : id(std::move(id)), detail(std::move(detail)) {}

    static std::optional<State> input(ID id, const PipelineInputType& inputType, Shared<EditInputs> inputs,
                                      Shared<std::optional<LensCorrectionType>> lensCorrectionType,
                                      Shared<EditLensCorrections> lensCorrections,
                                      SharedReader<ImageRenderingMetadata> pipelineImageMetadata,
                                      std::optional<AvailableColorMatrices> availableMatrices,
                                      const EnabledContext& context) {
      return wrap(std::move(id), Detail::input(inputType, std::move(inputs), std::move(lensCorrectionType),
                                               std::move(lensCorrections), std::move(pipelineImageMetadata),
                                               std::move(availableMatrices), context));
    }
    static std::optional<State> formation(ID id, const PipelineFormationType& formationType,
                                          Shared<EditFormations> formations, const EnabledContext& context) {
      return wrap(std::move(id), Detail::formation(formationType, std::move(formations), context));
    }
    static State balance(ID id, Shared<BalanceValues> balanceValues, SharedReader<BalanceContext> balanceContext,
                         const EnabledContext& context) {
      return State(std::move(id), Detail::balance(std::move(balanceValues), std::move(balanceContext), context));
    }
    static State node(ID id, const Shared<IntermediateNode>& node, const EnabledContext& context) {
      return State(std::move(id), Detail::node(node, context));
    }

    // Whether every flag of the layer's context and the editor's own are on.
    bool isEnabled() const { return Detail::isEnabled(detail); }

    // The ids first: hosts of different layers differ whatever they hold.
    friend bool operator==(const State& a, const State& b) { return a.id == b.id && a.detail == b.detail; }
    PELORA_FIELDS(State, id, detail)

   private:
    static std::optional<State> wrap(ID id, std::optional<Detail::State> detail) {
      if (!detail) return std::nullopt;
      return State(std::move(id), std::move(*detail));
    }
  };

  struct detail {
    Detail::Action action;
    PELORA_CASE(detail, "detail", action)
  };
  using Action = std::variant<detail>;

  Effect<Action> reduce(State& state, const Action& action) const {
    static const auto body = scope<EditorPanelFeature>(&State::detail, &detail::action, Detail{});
    return body.reduce(state, action);
  }
};

}  // namespace pelora
