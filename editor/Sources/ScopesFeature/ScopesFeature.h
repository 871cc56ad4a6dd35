// The feature through which an editor shows the scopes of the photo being
// edited: which scope is selected (a shared value the editors bind to the
// "scopeSelection" preference, so every scopes view shows the same kind and
// the choice survives a restart) and the model that computes them (owned by
// the project window).
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ScopesFeature/ScopesModel.h"
#include "SharedState/Shared.h"

namespace pelora {

// Stored by its raw text.
enum class ScopeKind { histogram, waveform, colorWaveform };
PELORA_ENUM_TEXTS(ScopeKind, {histogram, "histogram"}, {waveform, "waveform"}, {colorWaveform, "colorWaveform"})

// The order in which the choices are offered.
inline constexpr std::array<ScopeKind, 3> allScopeKinds{ScopeKind::histogram, ScopeKind::waveform,
                                                        ScopeKind::colorWaveform};
// "Histogram", "Waveform", "Color": shown as they are, never translated.
std::string_view label(ScopeKind kind);

// The selected kind under the user preference "scopeSelection" in the
// current reference cache; histogram when it is missing or unreadable.
Shared<ScopeKind> scopeSelection();
// Whether the editors show the selected scope below its title, under the
// user preference "scopeIsExpanded"; true when it is missing.
Shared<bool> scopeIsExpanded();

struct ScopesFeature {
  struct State {
    Shared<ScopeKind> selectedScope;
    // Compared by identity; absent shows no result.
    std::shared_ptr<ScopesModel> model;
    PELORA_STATE(State, selectedScope, model)
  };

  struct selectedScopeChanged {
    ScopeKind kind = ScopeKind::histogram;
    PELORA_CASE(selectedScopeChanged, "selectedScopeChanged", kind)
  };
  struct Action : std::variant<selectedScopeChanged> {
    PELORA_ACTION(Action)
  };

  // Writes the picked kind into the shared selection; no effect.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
