// The folder picker's screen: the sidebar (200 to 360 wide, 240 at first)
// beside the grid, with the action bar lying over the grid's bottom edge so
// the photos scroll under it. It starts the picker's work when it comes on
// screen (hiding it stops that work) and shows the picker's alerts.
#pragma once

#include <QWidget>

#include <memory>

#include "CatalogPicker/Folder/FolderPickerFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QSplitter;

namespace pelora {

class FolderGridView;
class FolderSidebarView;
class PickerActionBar;

using FolderPickerStore = StoreView<FolderPickerFeature::State, FolderPickerFeature::Action>;

class FolderPickerView final : public QWidget {
 public:
  explicit FolderPickerView(FolderPickerStore store, QWidget* parent = nullptr);
  ~FolderPickerView() override;

  QSplitter* splitter() const { return splitter_; }
  FolderSidebarView* sidebar() const { return sidebar_; }
  FolderGridView* grid() const { return grid_; }
  PickerActionBar* actionBar() const { return actionBar_; }
  // The alert on screen, if any.
  QWidget* alert() const;
  // The action bar's last measured height: the room kept below the photos.
  qreal footerHeight() const { return footerHeight_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutDetail();

  FolderPickerStore store_;
  QSplitter* splitter_;
  FolderSidebarView* sidebar_;
  QWidget* detail_;
  FolderGridView* grid_;
  PickerActionBar* actionBar_;
  qreal footerHeight_ = 0;
  std::unique_ptr<PresentationHost<FolderPickerFeature::State, FolderPickerFeature::Action,
                                   AlertState<FolderPickerFeature::AlertAction>, FolderPickerFeature::alert,
                                   FolderPickerFeature::AlertAction>>
      alertHost_;
  WidgetBindings bindings_;
};

}  // namespace pelora
