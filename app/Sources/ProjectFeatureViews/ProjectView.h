// The content of a project window once its project is open: for now the
// project's name, centred.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectFeature/ProjectFeature.h"

class QLabel;

namespace pelora {

class ProjectView : public QWidget {
 public:
  using View = StoreView<ProjectFeature::State, ProjectFeature::Action>;
  explicit ProjectView(View view, QWidget* parent = nullptr);

  QLabel* nameLabel() const { return name_; }

 private:
  View view_;
  WidgetBindings bindings_;
  QLabel* name_ = nullptr;
};

}  // namespace pelora
