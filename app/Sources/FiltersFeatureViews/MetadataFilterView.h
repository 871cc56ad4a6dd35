// The facet chips of the filter bar and the menu that adds and removes them.
// The chips stand in one row; when the row does not fit, it scrolls
// sideways without scroll bars while the menu button stays outside.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "FiltersFeature/MetadataFilterFeature.h"

class QMenu;
class QScrollArea;

namespace pelora {

class FilterChipViewBase;
class SymbolMenuButton;

class MetadataFilterView : public QWidget {
 public:
  using Store = StoreView<MetadataFilterFeature::State, MetadataFilterFeature::Action>;
  explicit MetadataFilterView(Store store, QWidget* parent = nullptr);

  // Date, Camera, Lens, File Type, Group.
  const std::vector<FilterChipViewBase*>& chips() const { return chips_; }
  QScrollArea* scrollArea() const { return scroll_; }
  SymbolMenuButton* menuButton() const { return menuButton_; }
  // "Choose Filters": Date, File Type, Camera, Lens, Group.
  QMenu* menu() const { return menu_; }

 private:
  std::vector<FilterChipViewBase*> chips_;
  QScrollArea* scroll_;
  SymbolMenuButton* menuButton_;
  QMenu* menu_;
  WidgetBindings bindings_;
};

}  // namespace pelora
