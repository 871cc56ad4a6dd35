// For the sources' units: the definitions behind PickerSourceView.h. Each
// source instantiates them for its own screen and sheet, in its own unit.
#pragma once

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cstdint>
#include <optional>
#include <utility>

#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/PickerSourceView.h"
#include "CatalogPickerViews/ResizableSheet.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

namespace pickerSourceView {

// The sidebar opens at 240 and can be dragged between 200 and 360. The limits are set on the
// sidebar widget itself, and the splitter keeps to them.
constexpr int kSidebarMinimumWidth = 200;
constexpr int kSidebarIdealWidth = 240;
constexpr int kSidebarMaximumWidth = 360;

}  // namespace pickerSourceView

// Builds the views first, then the callbacks and observations, and attaches the task last. The
// sidebar and the grid each work on their own scoped store, while the action bar has none and
// reports through callbacks.
template <class Feature, class SidebarView, class GridView>
PickerSourceView<Feature, SidebarView, GridView>::PickerSourceView(Store store, const char* objectName, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), splitter_(new QSplitter(Qt::Horizontal, this)) {
  using namespace pickerSourceView;
  setObjectName(objectName);
  sidebar_ = new SidebarView(store_.scope(&State::sidebar, &Feature::sidebar::action), splitter_);
  sidebar_->setMinimumWidth(kSidebarMinimumWidth);
  sidebar_->setMaximumWidth(kSidebarMaximumWidth);
  detail_ = new QWidget(splitter_);
  grid_ = new GridView(store_.scope(&State::grid, &Feature::grid::action), detail_);
  actionBar_ = new PickerActionBar(detail_);
  // The grid fills the whole detail area, so the bar lies over it and has to stay on top.
  actionBar_->raise();
  // The detail area has no layout. These two filters stand in for one by leading to
  // layoutDetail().
  detail_->installEventFilter(this);
  actionBar_->installEventFilter(this);
  // The order gives the indexes the calls below go by: 0 for the sidebar, 1 for the detail area.
  splitter_->addWidget(sidebar_);
  splitter_->addWidget(detail_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setCollapsible(0, false);
  splitter_->setCollapsible(1, false);
  splitter_->setChildrenCollapsible(false);
  // The second figure is far more than a window offers, so the detail area gets what the sidebar's
  // 240 leaves.
  splitter_->setSizes({kSidebarIdealWidth, 1 << 20});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  // The name is read once and not observed.
  grid_->setTitle(store_.state().name);
  actionBar_->cancel = [this] { store_.send(typename Feature::cancelButtonTapped{}); };
  actionBar_->add = [this] { store_.send(typename Feature::addButtonTapped{}); };
  // A feature whose state has no headerProgress() still compiles, and this observation is left
  // out.
  if constexpr (requires(const State& s) { s.headerProgress(); })
    bindings_.observe(store_, this, [](const State& s) { return s.headerProgress(); },
                      [](PickerSourceView* view, const std::optional<HeaderProgress>& progress) {
                        view->grid_->setProgress(progress);
                      });
  bindings_.observe(store_, this, [](const State& s) { return std::int64_t(s.grid.selection.size()); },
                    [](PickerSourceView* view, std::int64_t count) { view->actionBar_->setSelectionCount(count); });
  alertHost_ = makeAlertHost(store_, &State::alert, &Feature::alert::action, this);
  attachTask(this, store_, Action{typename Feature::task{}});
}

template <class Feature, class SidebarView, class GridView>
PickerSourceView<Feature, SidebarView, GridView>::~PickerSourceView() = default;

template <class Feature, class SidebarView, class GridView>
QWidget* PickerSourceView<Feature, SidebarView, GridView>::alert() const {
  return alertHost_ ? alertHost_->widget() : nullptr;
}

// With a detail area of 900 by 700 and a bar 50 high, the grid gets all 900 by 700, the bar sits
// at y 650, and the grid's bottom inset becomes 50.
template <class Feature, class SidebarView, class GridView>
void PickerSourceView<Feature, SidebarView, GridView>::layoutDetail() {
  const QRect area = detail_->rect();
  grid_->setGeometry(area);
  const int barHeight = actionBar_->sizeHint().height();
  actionBar_->setGeometry(0, area.height() - barHeight, area.width(), barHeight);
  // Plain window resizing leaves the bar's height alone, so the inset is passed on just when it
  // changes.
  if (qreal(barHeight) != footerHeight_) {
    footerHeight_ = barHeight;
    grid_->setBottomInset(footerHeight_);
  }
}

// The detail area already has its new size when Resize arrives. The bar's LayoutRequest covers a
// changed size hint. The base class returns false, so the events still reach their widgets.
template <class Feature, class SidebarView, class GridView>
bool PickerSourceView<Feature, SidebarView, GridView>::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == detail_ && event->type() == QEvent::Resize) ||
      (watched == actionBar_ && event->type() == QEvent::LayoutRequest))
    layoutDetail();
  return QWidget::eventFilter(watched, event);
}

template <class Feature, class PickerView>
PickerSheetView<Feature, PickerView>::PickerSheetView(Store store, const char* objectName, QWidget* parent)
    : QWidget(parent) {
  setObjectName(objectName);
  styleCatalogPicker(this, CatalogPickerStyles::standard());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  picker_ = new PickerView(std::move(store), this);
  layout->addWidget(picker_);
  // This works before the sheet is in a window, because the helper view looks for the window when
  // it is shown.
  resizableSheet(this, kPickerSheetMinimumSize, kPickerSheetIdealSize);
}

template <class Feature, class PickerView>
QPushButton* PickerSheetView<Feature, PickerView>::addButton() const {
  return picker_->actionBar()->addButton();
}

template <class Feature, class PickerView>
QPushButton* PickerSheetView<Feature, PickerView>::cancelButton() const {
  return picker_->actionBar()->cancelButton();
}

}  // namespace pelora
