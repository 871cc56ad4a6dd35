// The sidebar's sections as an outline that scrolls its rows within the
// space it is given; what sits above and below it in the pane stays put.
// The sections' rows come with the sections' own feature; until then the
// outline is empty.
#pragma once

#include <QTreeView>

#include "FeatureStore/Store.h"
#include "SidebarFeature/SidebarFeature.h"

namespace pelora {

class SidebarView : public QTreeView {
 public:
  using View = StoreView<SidebarFeature::State, SidebarFeature::Action>;
  explicit SidebarView(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

}  // namespace pelora
