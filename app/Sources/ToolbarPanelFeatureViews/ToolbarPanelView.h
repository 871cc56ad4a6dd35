// The content of a project window's toolbar. For now an empty bar of the
// toolbar's height; its controls come with the toolbar itself.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {

class ToolbarPanelView : public QWidget {
 public:
  using View = StoreView<ToolbarPanelFeature::State, ToolbarPanelFeature::Action>;
  explicit ToolbarPanelView(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

}  // namespace pelora
