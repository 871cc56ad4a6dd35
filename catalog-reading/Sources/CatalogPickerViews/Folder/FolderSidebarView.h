// The folder picker's sidebar as a tree: "Folders" (collapsible, open at
// first) with the root's folder tree, "Ratings" while some rating other
// than 0 occurs, then the date section. A rebuild keeps the rows and
// sections the user opened or closed. Choosing a row sends
// `selectionChanged` with its item; clearing the selection sends none.
#pragma once

#include <QWidget>

#include "CatalogPickerViews/DateTreeSection.h"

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
  // Selects the row of `item`; `reveal` opens the rows above it, which a
  // rebuild does not do, so that it keeps the sections the user closed.
  void select(const std::optional<FolderSidebarItem>& item, bool reveal = true);

  FolderSidebarStore store_;
  QTreeView* tree_;
  QStandardItemModel* model_;
  bool isApplying_ = false;
  // Whether "Folders" is open; lasts as long as the view.
  bool isFoldersExpanded_ = true;
  // The folder and date rows the user opened, and whether "Dates" is.
  SidebarOpenRows openRows_;
  WidgetBindings bindings_;
};

}  // namespace pelora
