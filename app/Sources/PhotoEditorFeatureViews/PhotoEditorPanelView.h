// The inspector's photo editor panel. For now its sections (scopes, balance,
// looks) are empty surfaces of their final heights over the panel's store,
// so the inspector around it lays out and scrolls as it will.
#pragma once

#include <vector>

#include <QWidget>

#include "FeatureStore/Store.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"

namespace pelora {

class PhotoEditorPanelView : public QWidget {
 public:
  using Store = StoreView<PhotoEditorPanelFeature::State, PhotoEditorPanelFeature::Action>;
  explicit PhotoEditorPanelView(Store store, QWidget* parent = nullptr);

  const std::vector<QWidget*>& sections() const { return sections_; }

 private:
  Store store_;
  std::vector<QWidget*> sections_;
};

}  // namespace pelora
