#include "ProjectFeatureViews/WindowServicesViews.h"

namespace pelora {

ProjectSidebarView::ProjectSidebarView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ProjectSidebarView");
}

ToastsView::ToastsView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ToastsView");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

}  // namespace pelora
