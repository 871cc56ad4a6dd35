// "Add to" and the menu of what receives the copied files: a new project,
// one of the recent catalog projects, or nothing. The menu's title names the
// current choice; choosing an entry sends it.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferWindowFeature/TransferToProjectFeature.h"

class QLabel;
class QMenu;
class QToolButton;

namespace pelora {

using TransferToProjectStore = StoreView<TransferToProjectFeature::State, TransferToProjectFeature::Action>;

class HandoffPicker final : public QWidget {
 public:
  explicit HandoffPicker(TransferToProjectStore store, QWidget* parent = nullptr);

  QToolButton* menuButton() const { return button_; }
  QMenu* menu() const { return menu_; }

  // The menu's title for `handoff`, naming a chosen project from `projects`
  // (available or not), "Unknown Project" when it holds none of that id.
  static QString title(const Handoff& handoff, const std::vector<CatalogProject>& projects);

 private:
  void rebuild();

  TransferToProjectStore store_;
  QLabel* label_;
  QToolButton* button_;
  QMenu* menu_;
  WidgetBindings bindings_;
};

}  // namespace pelora
