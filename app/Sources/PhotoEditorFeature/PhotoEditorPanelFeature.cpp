#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"

#include "Database/DefaultDatabase.h"

namespace pelora {

PhotoEditorPanelFeature::State::State(std::int64_t projectId, Shared<NavSession> navSession,
                                      SharedReader<WorkingSet::Value> workingSet,
                                      SharedReader<WorkingSetScope> workingSetScope)
    : projectId(projectId),
      looks(LooksList::Value::empty, FetchRequest<LooksList::Value>(LooksList{projectId}),
            dependency<DefaultDatabaseKey>()),
      workingSet(std::move(workingSet)),
      workingSetScope(std::move(workingSetScope)),
      navSession(std::move(navSession)),
      numberRowMode(SharedReaderKey::numberRowMode()),
      targetedItemsCount(std::int64_t{0}, FetchRequest<std::int64_t>(WorkingSetCount{WorkingSetScope::selected}),
                         dependency<DefaultDatabaseKey>()) {}

bool PhotoEditorPanelFeature::State::canStepLooks() const {
  return targetedItemsCount.get() > 0 && looks.get().allItems().size() > 1;
}

Effect<PhotoEditorPanelFeature::Action> PhotoEditorPanelFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(PhotoEditorPanelFeature)
PELORA_STATE_DEFINITION(PhotoEditorPanelFeature)

}  // namespace pelora
