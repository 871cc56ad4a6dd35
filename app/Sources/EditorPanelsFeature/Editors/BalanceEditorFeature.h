// The balance editor: the photo's seven balance values (exposure, white
// balance, contrast and tone) with their switch, edited against the
// balance context of the photo (its decoder and as-shot white balance).
// Its default is the context's default balance as the context reads when
// asked: the layer editors keep this editor across a change of photo or of
// decoder, and a default fixed when it was built would reset to the
// previous photo's as-shot white balance.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "BalanceModel/BalanceConfigs.h"
#include "BalanceModel/BalanceContext.h"
#include "BalanceModel/BalanceValues.h"
#include "EditorPanelsFeature/Editors/EditorHeaderActionCases.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditsModel/Tools/WhiteBalancePresets.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

struct BalanceEditorFeature {
  using Value = BalanceValues;

  struct State {
    SharedReader<BalanceContext> balanceContext;
    Shared<BalanceValues> balanceValues;
    // The step configurations of the application (`balance.json`).
    SharedReader<BalanceConfigs> balanceConfigs;
    // The incoming chain followed by the values' switch.
    EnabledContext context;
    // Every preset, in the order the editor offers them.
    std::vector<WhiteBalancePreset> whiteBalancePresets;

    State(Shared<BalanceValues> balanceValues, SharedReader<BalanceContext> balanceContext,
          const EnabledContext& context);

    // The default balance of the context as it reads now, enabled.
    BalanceValues defaultValue() const;
    BalanceValues value() const;
    bool isEnabled() const { return context.isEnabled(); }
    // Writes the values' own switch only.
    void setEnabled(bool isEnabled) const;
    bool isModified() const;

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, balanceContext, balanceValues, balanceConfigs, context, whiteBalancePresets)
  };

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  // One step of an adjustment by its configured size (the `normal` step)
  // in the context as it reads now, clamped to the adjustment's range.
  struct stepButtonTapped {
    BalanceID id = BalanceID::exposure;
    BalanceDirection direction = BalanceDirection::up;
    PELORA_CASE(stepButtonTapped, "stepButtonTapped", id, direction)
  };
  // Temperature and tint from the preset `id` names, as they stand; without
  // one, or for a preset that lacks either number ("As Shot"), the
  // context's as-shot values as it reads now.
  struct whiteBalanceButtonTapped {
    std::optional<WhiteBalancePreset::ID> id;
    PELORA_CASE(whiteBalanceButtonTapped, "whiteBalanceButtonTapped", id)
  };
  using isEnabled = EditorHeaderActionCases<BalanceValues>::isEnabled;
  using setValue = EditorHeaderActionCases<BalanceValues>::setValue;
  using resetButtonTapped = EditorHeaderActionCases<BalanceValues>::resetButtonTapped;
  struct Action : std::variant<binding, stepButtonTapped, whiteBalanceButtonTapped, isEnabled, resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
