// What the grid shows in place of an empty working set, over the faint
// photograph: the invitation to add images when the project has no photo at
// all and All Photos is chosen; otherwise why the sidebar item shows
// nothing, or "Nothing matches the current filters." while a filter is
// active.
#pragma once

#include <QWidget>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectModel/Browsing/SidebarItemID.h"

namespace pelora {

class EmptyRequestView;
class EmptyViewBackground;
class ImportingView;

class EmptyCollectionView : public QWidget {
 public:
  using Store = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;

  enum class Content { importEntry, noContent, nothingMatches };
  static Content content(std::int64_t projectItemsCount, const SidebarItemID& sidebarItemId, bool isAnyFilterActive);

  EmptyCollectionView(Store store, QWidget* parent = nullptr);

  // The parent's inputs, computed from the stored navigation configuration.
  void setInputs(const SidebarItemID& sidebarItemId, bool isAnyFilterActive);

  Content shownContent() const { return shown_; }
  // The request view's title and message; empty while the importing view shows.
  QString title() const;
  QString message() const;
  ImportingView* importingView() const { return importing_; }
  EmptyRequestView* requestView() const { return request_; }
  EmptyViewBackground* background() const { return background_; }

 private:
  void refresh();

  Store store_;
  SidebarItemID sidebarItemId_ = SidebarItemID::allPhotos();
  bool isAnyFilterActive_ = false;
  std::int64_t projectItemsCount_ = 0;
  Content shown_ = Content::importEntry;
  bool built_ = false;
  QWidget* stack_;
  EmptyViewBackground* background_;
  ImportingView* importing_ = nullptr;
  EmptyRequestView* request_ = nullptr;
  WidgetBindings bindings_;
};

}  // namespace pelora
