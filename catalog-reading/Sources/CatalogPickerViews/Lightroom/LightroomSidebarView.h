// The Lightroom picker's sidebar as a tree: "All Photographs", "Folders"
// (the catalog's roots, a warning triangle for one that is not found),
// "Collections" (always, the quick collection first), "Flags", "Ratings"
// and "Colors" while they have rows, then the date section. A rebuild keeps
// the rows and sections the user opened or closed. Choosing a row
// sends `selectionChanged` with its item.
#pragma once

#include <QWidget>

#include "CatalogPickerViews/DateTreeSection.h"

#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace pelora {

using LightroomSidebarStore = StoreView<LightroomSidebarFeature::State, LightroomSidebarFeature::Action>;

class LightroomSidebarView final : public QWidget {
 public:
  explicit LightroomSidebarView(LightroomSidebarStore store, QWidget* parent = nullptr);

  QTreeView* tree() const { return tree_; }
  QStandardItemModel* model() const { return model_; }
  // The row carrying `item`, or null.
  QStandardItem* row(const LightroomSidebarItem& item) const;
  // The section header titled `title`, or null.
  QStandardItem* section(const QString& title) const;

 private:
  void rebuild(const LightroomSidebarFeature::State& state);
  // Selects the row of `item`; `reveal` opens the rows above it, which a
  // rebuild does not do, so that it keeps the sections the user closed.
  void select(const std::optional<LightroomSidebarItem>& item, bool reveal = true);

  LightroomSidebarStore store_;
  QTreeView* tree_;
  QStandardItemModel* model_;
  bool isApplying_ = false;
  // Whether "Folders" and "Collections" are open; kept across rebuilds.
  bool isFoldersExpanded_ = true;
  bool isCollectionsExpanded_ = true;
  // The collection and date rows the user opened, and whether "Dates" is.
  SidebarOpenRows openRows_;
  WidgetBindings bindings_;
};

// The colour a label's dot is drawn in: the standard red, yellow, green,
// blue or purple, gray for a text that is none of the five.
QColor lightroomColorLabelColor(const std::string& label);

}  // namespace pelora
