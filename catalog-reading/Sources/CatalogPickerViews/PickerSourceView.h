// The screen of a picker source and its sheet, over the source's picker
// feature and its sidebar and grid views. The screen has the sidebar (200 to
// 360 wide, 240 at first) beside the grid, with the action bar lying over
// the grid's bottom edge so the photos scroll under it; the grid's header
// shows the state's `headerProgress()` where the source has one. It sends
// `task` when it comes on screen (hiding it cancels that work) and shows the
// picker's alerts. The sheet holds the screen, resizable from 800 × 600
// and opening at 1100 × 800; Escape cancels and Return adds. Each source's
// unit instantiates them (PickerSourceViewDefinitions.h).
#pragma once

#include <QWidget>

#include <memory>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QPushButton;
class QSplitter;

namespace pelora {

class PickerActionBar;

template <class Feature, class SidebarView, class GridView>
class PickerSourceView : public QWidget {
 public:
  using State = typename Feature::State;
  using Action = typename Feature::Action;
  using Store = StoreView<State, Action>;

  PickerSourceView(Store store, const char* objectName, QWidget* parent);
  ~PickerSourceView() override;

  QSplitter* splitter() const { return splitter_; }
  SidebarView* sidebar() const { return sidebar_; }
  GridView* grid() const { return grid_; }
  PickerActionBar* actionBar() const { return actionBar_; }
  // The alert on screen, if any.
  QWidget* alert() const;
  // The action bar's last measured height: the room kept below the photos.
  qreal footerHeight() const { return footerHeight_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using AlertAction = typename Feature::AlertAction;

  void layoutDetail();

  Store store_;
  QSplitter* splitter_;
  SidebarView* sidebar_;
  QWidget* detail_;
  GridView* grid_;
  PickerActionBar* actionBar_;
  qreal footerHeight_ = 0;
  std::unique_ptr<PresentationHost<State, Action, AlertState<AlertAction>, typename Feature::alert, AlertAction>> alertHost_;
  WidgetBindings bindings_;
};

template <class Feature, class PickerView>
class PickerSheetView : public QWidget {
 public:
  using Store = StoreView<typename Feature::State, typename Feature::Action>;

  PickerSheetView(Store store, const char* objectName, QWidget* parent);

  PickerView* picker() const { return picker_; }
  QPushButton* addButton() const;
  QPushButton* cancelButton() const;

 private:
  PickerView* picker_;
};

}  // namespace pelora
