// The sort menu of the filter bar: the four orders under "Sort By", a
// divider, "Reverse Order". Under Last Added the sort is fixed: the button
// is disabled and says so, and shows the fixed order.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "FiltersFeature/SortFeature.h"

class QAction;
class QActionGroup;
class QMenu;

namespace pelora {

class SymbolMenuButton;

class SortView : public QWidget {
 public:
  using Store = StoreView<SortFeature::State, SortFeature::Action>;
  explicit SortView(Store store, QWidget* parent = nullptr);

  SymbolMenuButton* button() const { return button_; }
  QMenu* menu() const { return menu_; }
  // The order entries, in the order of the orders.
  const std::vector<QAction*>& orderActions() const { return orders_; }
  QAction* reverseAction() const { return reverse_; }

 private:
  SymbolMenuButton* button_;
  QMenu* menu_;
  QActionGroup* group_;
  std::vector<QAction*> orders_;
  QAction* reverse_;
  WidgetBindings bindings_;
};

}  // namespace pelora
