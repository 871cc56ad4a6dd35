// What the window toolbar's share item asks when the user shares photos:
// made once per project window from the window's export store, its working
// set, the scope the window acts on (the selection in the grid, the primary
// photo elsewhere) and the dependencies the window runs with. For now it
// only holds them; sharing itself is not built yet.
#pragma once

#include <utility>

#include "Dependencies/DependenciesBox.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Store.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SharedState/Shared.h"

namespace pelora {

class ExportShareDelegate {
 public:
  using ExportStore = StoreView<ExportFeature::State, ExportFeature::Action>;

  ExportShareDelegate(ExportStore store, SharedReader<WorkingSet::Value> workingSet,
                      SharedReader<WorkingSetScope> workingSetScope, DependenciesBox dependencies)
      : store_(std::move(store)),
        workingSet_(std::move(workingSet)),
        workingSetScope_(std::move(workingSetScope)),
        dependencies_(std::move(dependencies)) {}
  ExportShareDelegate(const ExportShareDelegate&) = delete;
  ExportShareDelegate& operator=(const ExportShareDelegate&) = delete;

  const ExportStore& store() const { return store_; }
  const SharedReader<WorkingSet::Value>& workingSet() const { return workingSet_; }
  const SharedReader<WorkingSetScope>& workingSetScope() const { return workingSetScope_; }
  const DependenciesBox& dependencies() const { return dependencies_; }

 private:
  ExportStore store_;
  SharedReader<WorkingSet::Value> workingSet_;
  SharedReader<WorkingSetScope> workingSetScope_;
  DependenciesBox dependencies_;
};

}  // namespace pelora
