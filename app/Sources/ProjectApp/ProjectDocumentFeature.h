// The feature of a project document's store: the opening feature, with the
// document's relay of what it reports. Including it includes the whole
// project window; units that only hold a document see ProjectDocument.h.
#pragma once

#include <functional>
#include <memory>

#include "FeatureStore/Store.h"
#include "ProjectApp/AppFeature.h"
#include "ProjectApp/ProjectDocument.h"
#include "ProjectApp/StoragePreparation.h"
#include "ProjectStorageFeature/ProjectStorageFeature.h"

namespace pelora {

// The opening feature, then the document's relay of what it reports.
struct ProjectDocumentFeature {
  using State = ProjectStorageFeature::State;
  using Action = ProjectStorageFeature::Action;
  std::shared_ptr<StoragePreparation> preparation;
  std::function<void(AppFeature::Action)> sendToApp;
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
