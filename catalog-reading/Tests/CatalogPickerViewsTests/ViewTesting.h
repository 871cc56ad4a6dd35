// Helpers of the picker views' tests: the application, grabbing, and a host
// feature that presents a picker the way the import dialog and the empty
// state do.
#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "CatalogPicker/CatalogPickerFeature.h"
#include "FeatureStore/Reducer.h"

namespace pelora::testing {

QApplication& application();

// Renders `widget` as it would be on screen.
QImage grab(QWidget& widget);
// Saves a grab under the test output folder ($TEST_UNDECLARED_OUTPUTS_DIR,
// else the system's temporary folder) and answers its path.
std::string saveGrab(QWidget& widget, const std::string& name);

// Processes posted events (queued calls, timers due now, deferred deletes).
void settle();

// Holds a picker in a presentation; takes it away on its delegate messages,
// noting every action it saw.
struct PickerHost {
  struct State {
    Presentation<CatalogPickerFeature::State> picker;
    PELORA_RECORD(State, picker)
  };
  struct picker {
    PresentationAction<CatalogPickerFeature::Action> action;
    PELORA_UNLABELLED_CASE(picker, "picker", action)
  };
  using Action = std::variant<picker>;

  std::shared_ptr<std::vector<CatalogPickerFeature::Action>> seen =
      std::make_shared<std::vector<CatalogPickerFeature::Action>>();

  Effect<Action> reduce(State& state, const Action& action) const;
  // How many of the seen actions are of case `Case`.
  template <class Case>
  int count() const {
    int n = 0;
    for (const auto& action : *seen) n += std::holds_alternative<Case>(action) ? 1 : 0;
    return n;
  }
  std::vector<CatalogPickerFeature::Delegate> delegates() const;
};

// Holds the state of a sidebar feature `F` the way its picker does: new
// contents replace the state whole (`replaced`), its own actions run its
// reducer (their effects are dropped).
template <class F>
struct SidebarHost {
  struct State {
    typename F::State sidebar;
    bool operator==(const State&) const = default;
  };
  struct replaced {
    typename F::State state;
  };
  struct sidebar {
    typename F::Action action;
  };
  using Action = std::variant<replaced, sidebar>;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* replacement = std::get_if<replaced>(&action))
      state.sidebar = replacement->state;
    else
      (void)F{}.reduce(state.sidebar, std::get<sidebar>(action).action);
    return Effect<Action>::none();
  }
};

}  // namespace pelora::testing
