// The views of a project window's services: the sidebar pane, made from the
// window's whole store, and the toast stack drawn over every pane. For now
// the sidebar is an empty pane and the toast stack draws nothing; both come
// complete with the window's services.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/ToastsFeature.h"

namespace pelora {

class ProjectSidebarView : public QWidget {
 public:
  using View = StoreView<ProjectFeature::State, ProjectFeature::Action>;
  explicit ProjectSidebarView(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

// Lets every click through to the panes beneath.
class ToastsView : public QWidget {
 public:
  using View = StoreView<ToastsFeature::State, ToastsFeature::Action>;
  explicit ToastsView(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

}  // namespace pelora
