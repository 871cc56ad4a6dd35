// The editor of a folder import source, a page of the import sources pane.
// Its fields and actions beyond the edited source complete it with the pane.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/ImportSource.h"

namespace pelora {

struct FolderSourceFeature {
  struct State {
    // The edited row of `importSources`.
    ImportSource::ID id;
    PELORA_RECORD(State, id)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  using Action = std::variant<task>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
