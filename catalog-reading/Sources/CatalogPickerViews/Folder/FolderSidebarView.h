// The folder picker's sidebar as a tree: "Folders" (collapsible, open at
// first) with the root's folder tree, "Ratings" while some rating other
// than 0 occurs, then the date section. Choosing a row sends
// `selectionChanged` with its item; clearing the selection sends none.
#pragma once

#include <QWidget>

#include "CatalogPicker/Folder/FolderSidebarFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace pelora {

using FolderSidebarStore = StoreView<FolderSidebarFeature::State, FolderSidebarFeature::Action>;

class FolderSidebarView final : public QWidget {
 public:
  explicit FolderSidebarView(FolderSidebarStore store, QWidget* parent = nullptr);

  QTreeView* tree() const { return tree_; }
  QStandardItemModel* model() const { return model_; }
  // The row carrying `item`, or null.
  QStandardItem* row(const FolderSidebarItem& item) const;

 private:
  void rebuild(const FolderSidebarFeature::State& state);
  void select(const std::optional<FolderSidebarItem>& item);

  FolderSidebarStore store_;
  QTreeView* tree_;
  QStandardItemModel* model_;
  bool isApplying_ = false;
  WidgetBindings bindings_;
};

}  // namespace pelora
