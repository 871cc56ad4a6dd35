// The new projects pane. Its form completes with the pane.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "SettingsFeature/ProjectTemplatesFeature.h"

namespace pelora {

class ProjectTemplatesView final : public QWidget {
 public:
  using View = StoreView<ProjectTemplatesFeature::State, ProjectTemplatesFeature::Action>;
  explicit ProjectTemplatesView(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

}  // namespace pelora
