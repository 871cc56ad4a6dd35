// What the grid shows in place of an empty working set: the import entry when
// the project has no photo at all and All Photos is chosen; otherwise the
// sidebar item's no-content message, or "Nothing matches the current
// filters." while a filter is active.
#pragma once

#include <QWidget>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectModel/Browsing/SidebarItemID.h"

class QLabel;

namespace pelora {

class EmptyCollectionView : public QWidget {
 public:
  using Store = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;

  enum class Content { importEntry, noContent, nothingMatches };
  static Content content(std::int64_t projectItemsCount, const SidebarItemID& sidebarItemId, bool isAnyFilterActive);

  EmptyCollectionView(Store store, QWidget* parent = nullptr);

  // The parent's inputs, computed from the stored navigation configuration.
  void setInputs(const SidebarItemID& sidebarItemId, bool isAnyFilterActive);

  Content shownContent() const { return shown_; }
  QString title() const;
  QString message() const;

 private:
  void refresh();

  Store store_;
  SidebarItemID sidebarItemId_ = SidebarItemID::allPhotos();
  bool isAnyFilterActive_ = false;
  std::int64_t projectItemsCount_ = 0;
  Content shown_ = Content::importEntry;
  QLabel* title_;
  QLabel* message_;
  WidgetBindings bindings_;
};

}  // namespace pelora
