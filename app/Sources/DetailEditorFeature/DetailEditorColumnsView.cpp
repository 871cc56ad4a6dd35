/*
 * Places two scrolling columns and their handles in one row and limits the widget to the area they
 * occupy. New widths, from a handle or from the observed shared values, go through updateColumns,
 * which fixes the holders' widths and then calls updateMask. Changes in what a column covers and
 * resizes of the panel go to updateMask directly, which also passes the region to the registered
 * listener.
 */
#include "DetailEditorFeature/DetailEditorColumnsView.h"

#include <cmath>
#include <utility>

#include <QHBoxLayout>
#include <QRegion>

#include "DetailEditorFeature/ColumnResizeHandle.h"
#include "DetailEditorFeature/ColumnScrollView.h"

namespace pelora {

namespace {

constexpr ColumnResizeHandle::Range looksRange{200, 350};
constexpr ColumnResizeHandle::Range editListRange{300, 450};

// The box carries the inset so that the shared width includes it; adding the column to the layout
// makes it the box's child.
QWidget* holder(QWidget* parent, QWidget* column, int leading, int trailing) {
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(leading, 0, trailing, 0);
  layout->setSpacing(0);
  layout->addWidget(column);
  return box;
}

// Rounds halves away from zero, so 250.5 gives 251. NaN and infinity become 0, since lround has no
// defined result for them.
int pixels(double width) { return std::isfinite(width) ? static_cast<int>(std::lround(width)) : 0; }

}  // namespace

DetailEditorColumnsView::DetailEditorColumnsView(Columns columns, Shared<double> sidebarWidth,
                                                 Shared<double> inspectorWidth, std::shared_ptr<Clock> clock,
                                                 QWidget* parent)
    : QWidget(parent), sidebarWidth_(std::move(sidebarWidth)), inspectorWidth_(std::move(inspectorWidth)) {
  setAttribute(Qt::WA_NoSystemBackground);
  // Padding is ordered top, left, bottom, right, unlike Qt's margins: this is 15 below the rows,
  // and the next column has 3 above as well.
  looksColumn_ = new ColumnScrollView({0, 0, 15, 0}, nullptr, columns.looksList, clock);
  editListColumn_ = new ColumnScrollView({3, 0, 15, 0}, columns.scopesHeader, columns.editList, clock);
  looksHolder_ = holder(this, looksColumn_, columnInset, 0);
  editListHolder_ = holder(this, editListColumn_, 0, columnInset);
  looksHandle_ = new ColumnResizeHandle(sidebarWidth_, looksRange, true, this);
  editListHandle_ = new ColumnResizeHandle(inspectorWidth_, editListRange, false, this);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(looksHolder_);
  layout->addWidget(looksHandle_);
  layout->addStretch(1);  // the gap: outside the mask, the photo takes its clicks
  layout->addWidget(editListHandle_);
  layout->addWidget(editListHolder_);

  // Ignores the width it is given, since updateColumns reads both shared values again. During a
  // drag the handle's callback moves the column within the same mouse event; the observation may
  // repeat this later with the same result.
  const auto changed = [this](double) { updateColumns(); };
  looksHandle_->setOnWidthChanged(changed);
  editListHandle_->setOnWidthChanged(changed);
  looksColumn_->setOnOccupiedChanged([this] { updateMask(); });
  editListColumn_->setOnOccupiedChanged([this] { updateMask(); });
  // Widths written elsewhere (another window's panel shares them) arrive on
  // the main queue.
  sidebarObservation_ = sidebarWidth_.observe(changed);
  inspectorObservation_ = inspectorWidth_.observe(changed);
  updateColumns();
}

void DetailEditorColumnsView::updateColumns() {
  // The width is that of the holder: at 200 the looks column itself gets 188 after its inset of
  // 12.
  looksHolder_->setFixedWidth(pixels(sidebarWidth_.get()));
  editListHolder_->setFixedWidth(pixels(inspectorWidth_.get()));
  // Positions the handles and columns now; otherwise updateMask would read their geometry from
  // before the width change.
  if (layout()) layout()->activate();
  updateMask();
}

void DetailEditorColumnsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateMask();
}

void DetailEditorColumnsView::updateMask() {
  QRegion region;
  region += looksHandle_->geometry();
  region += editListHandle_->geometry();
  for (ColumnScrollView* column : {looksColumn_, editListColumn_}) {
    // A column reports its region in its own coordinates, so it is moved to where the column lies
    // in this widget.
    region += column->occupiedRegion().translated(column->mapTo(this, QPoint(0, 0)));
  }
  // An empty mask would mean no mask at all; a single pixel outside the
  // widget keeps everything click-through instead.
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  setMask(region);
  if (onMaskChanged_) onMaskChanged_(region);
}

void DetailEditorColumnsView::setOnMaskChanged(std::function<void(const QRegion&)> onMaskChanged) {
  onMaskChanged_ = std::move(onMaskChanged);
  // Hands over the current mask at once, as the updates made during construction came before a
  // listener could be set.
  if (onMaskChanged_) onMaskChanged_(mask());
}

}  // namespace pelora
