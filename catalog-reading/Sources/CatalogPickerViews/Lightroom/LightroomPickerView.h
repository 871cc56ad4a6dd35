// The Lightroom picker's screen: the sidebar (200 to 360 wide, 240 at
// first) beside the grid, with the action bar lying over the grid's bottom
// edge so the photos scroll under it. It opens the catalog when it comes on
// screen (hiding it closes it) and shows the picker's alerts.
#pragma once

#include <QWidget>

#include <memory>

#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QSplitter;

namespace pelora {

class LightroomGridView;
class LightroomSidebarView;
class PickerActionBar;

using LightroomPickerStore = StoreView<LightroomPickerFeature::State, LightroomPickerFeature::Action>;

class LightroomPickerView final : public QWidget {
 public:
  explicit LightroomPickerView(LightroomPickerStore store, QWidget* parent = nullptr);
  ~LightroomPickerView() override;

  QSplitter* splitter() const { return splitter_; }
  LightroomSidebarView* sidebar() const { return sidebar_; }
  LightroomGridView* grid() const { return grid_; }
  PickerActionBar* actionBar() const { return actionBar_; }
  // The alert on screen, if any.
  QWidget* alert() const;
  // The action bar's last measured height: the room kept below the photos.
  qreal footerHeight() const { return footerHeight_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutDetail();

  LightroomPickerStore store_;
  QSplitter* splitter_;
  LightroomSidebarView* sidebar_;
  QWidget* detail_;
  LightroomGridView* grid_;
  PickerActionBar* actionBar_;
  qreal footerHeight_ = 0;
  std::unique_ptr<PresentationHost<LightroomPickerFeature::State, LightroomPickerFeature::Action,
                                   AlertState<LightroomPickerFeature::AlertAction>, LightroomPickerFeature::alert,
                                   LightroomPickerFeature::AlertAction>>
      alertHost_;
  WidgetBindings bindings_;
};

}  // namespace pelora
