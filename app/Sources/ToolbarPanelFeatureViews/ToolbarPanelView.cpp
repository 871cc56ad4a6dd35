#include "ToolbarPanelFeatureViews/ToolbarPanelView.h"

namespace pelora {

namespace {
constexpr int kToolbarHeight = 52;
}

ToolbarPanelView::ToolbarPanelView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ToolbarPanelView");
  setFixedHeight(kToolbarHeight);
}

}  // namespace pelora
