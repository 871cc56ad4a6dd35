/*
 * Lays out photos in one scrolling viewport and turns scrolling, clicks and arrow keys into cell
 * loads and selection changes. Cells are held just for entries near the screen;
 * loadVisibleThumbnails recycles those that left, fills new ones and then requests images, so it
 * has to follow a change of scroll position, size, insets or entries. Geometry is derived from the
 * current viewport width on each use, which keeps painting, hit testing and scrolling in
 * agreement. The selection is kept as indexes into the current entries, translated from ids on the
 * way in and back to ids when reported.
 */
#include "CatalogPickerViews/PhotoGrid.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

PhotoGridCellColors cellColors(const QWidget* widget) {
  const StyleEnvironment environment = styleEnvironment(widget);
  QColor background = environment.foreground(HierarchicalLevel::primary);
  background.setAlphaF(0.1f);
  return {background, environment.tint(), environment.foreground(HierarchicalLevel::tertiary),
          environment.foreground(HierarchicalLevel::secondary)};
}

}  // namespace

// A width of 1000 with 5 columns of whole photos leaves 968, minus 64 of spacing is 904, so the
// side is floor(180.8) = 180; the 4 left over stay empty at the right.
PhotoGrid::Metrics PhotoGrid::metrics(qreal width, const PhotoGridAppearance& appearance) {
  const qreal columns = qreal(std::max<std::int64_t>(1, appearance.columns));
  Metrics m;
  m.spacing = appearance.isSquare ? 4 : 16;
  m.inset = appearance.isSquare ? 0 : 16;
  const qreal available = appearance.isSquare ? width : width - 32;
  m.side = std::floor((available - m.spacing * (columns - 1)) / columns);
  // A very narrow viewport can make the side zero or negative. The minimum of 1 keeps the row and
  // column pitch positive, which indexAt and loadVisibleThumbnails divide by.
  if (m.side <= 1) m.side = 1;
  return m;
}

PhotoGrid::PhotoGrid(QWidget* parent, std::shared_ptr<PhotoGridThumbnails> thumbnails)
    : QAbstractScrollArea(parent), thumbnails_(std::move(thumbnails)) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // The cells do not cover the whole viewport, so Qt must still draw what lies behind it.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
  colors_ = cellColors(this);
  spinnerTimer_.setInterval(80);
  QObject::connect(&spinnerTimer_, &QTimer::timeout, viewport(), [this] {
    // One tick moves the phase by an eighth, the share of one of the eight spokes, so a turn takes
    // 8 x 80 = 640 ms.
    spinnerPhase_ = std::fmod(spinnerPhase_ + 0.125, 1.0);
    viewport()->update();
  });
}

PhotoGrid::~PhotoGrid() {
  // The `landed` callback of a cell holds a bare pointer to this grid. After the cancel, a result
  // still queued finds no request and does not call it.
  for (auto& [index, cell] : cells_) cell->cancelThumbnail();
}

int PhotoGrid::columnCount() const { return int(std::max<std::int64_t>(1, appearance_.columns)); }

int PhotoGrid::rowCount() const {
  const int n = int(entries_.size());
  // Rounds up: 11 entries in 5 columns give 15 / 5 = 3 rows, and no entries give 0.
  return (n + columnCount() - 1) / columnCount();
}

qreal PhotoGrid::contentHeight() const {
  const Metrics m = metrics(viewport()->width(), appearance_);
  const int rows = rowCount();
  // Without this, an empty grid would still count its insets and a spacing of minus one gap.
  if (rows == 0) return 0;
  return 2 * m.inset + rows * m.side + (rows - 1) * m.spacing;
}

QRectF PhotoGrid::contentRect(int index) const {
  const Metrics m = metrics(viewport()->width(), appearance_);
  // Index 7 in 5 columns is column 2 of row 1; with side 180 and spacing 16 its left edge is 16 +
  // 2 * 196 = 408.
  const int column = index % columnCount();
  const int row = index / columnCount();
  return {m.inset + column * (m.side + m.spacing), topInset_ + m.inset + row * (m.side + m.spacing), m.side, m.side};
}

QRectF PhotoGrid::itemRect(int index) const { return contentRect(index).translated(0, -verticalScrollBar()->value()); }

std::optional<int> PhotoGrid::indexAt(const QPointF& point) const {
  if (entries_.empty()) return std::nullopt;
  const Metrics m = metrics(viewport()->width(), appearance_);
  const qreal y = point.y() + verticalScrollBar()->value() - topInset_ - m.inset;
  const qreal x = point.x() - m.inset;
  // Tested before the conversion to int, which truncates toward zero and would put a point just
  // outside the left or top edge into column or row 0.
  if (x < 0 || y < 0) return std::nullopt;
  const int column = int(x / (m.side + m.spacing));
  const int row = int(y / (m.side + m.spacing));
  // The strip left over at the right would otherwise count as the first photo of the next row.
  if (column >= columnCount()) return std::nullopt;
  const int index = row * columnCount() + column;
  if (index >= int(entries_.size())) return std::nullopt;
  // The pitch includes the spacing, so a point in a gap has so far resolved to the cell before it.
  // The exact rectangle rejects it, and a click there acts as one on empty space.
  if (!contentRect(index).contains(point.x(), point.y() + verticalScrollBar()->value())) return std::nullopt;
  return index;
}

const PhotoGridCell* PhotoGrid::cell(int index) const {
  auto found = cells_.find(index);
  return found == cells_.end() ? nullptr : found->second.get();
}

std::vector<std::string> PhotoGrid::selectedIDs() const {
  std::vector<std::string> ids;
  for (int index : selected_)
    if (index < int(entries_.size())) ids.push_back(entries_[index].id);
  return ids;
}

void PhotoGrid::update(std::vector<PhotoGridEntry> entries, const std::vector<std::string>& selection,
                       const PhotoGridAppearance& appearance) {
  if (appearance != appearance_) {
    appearance_ = appearance;
    for (auto& [index, cell] : cells_) cell->isSquare = appearance_.isSquare;
    updateScrollRange();
  }
  if (entries != entries_) {
    entries_ = std::move(entries);
    // Indexes have meaning for one list of entries alone, so the anchor, the cells and the
    // selection all go when the list changes.
    clickSelection_.anchor.reset();
    indexById_.clear();
    for (int i = 0; i < int(entries_.size()); ++i) indexById_.emplace(entries_[i].id, i);
    // Every cell near the screen is handed out anew, which cancels its fetch.
    for (auto& [index, cell] : cells_) {
      cell->prepareForReuse();
      spareCells_.push_back(std::move(cell));
    }
    // Emptied before the scroll range changes: a new range can move the scroll bar, which
    // re-enters loadVisibleThumbnails, and that would keep cells still configured for the old
    // entries.
    cells_.clear();
    selected_.clear();
    updateScrollRange();
  }
  std::set<int> requested;
  for (const auto& id : selection)
    if (auto found = indexById_.find(id); found != indexById_.end()) requested.insert(found->second);
  selected_ = std::move(requested);
  loadVisibleThumbnails();
  viewport()->update();
}

void PhotoGrid::setInsets(qreal top, qreal bottom) {
  if (top == topInset_ && bottom == bottomInset_) return;
  // Read before the range changes, because the scroll bar clamps its value to a new range.
  const int position = verticalScrollBar()->value();
  topInset_ = top;
  bottomInset_ = bottom;
  updateScrollRange();
  // A grid at its top stays at its top; elsewhere the position stays.
  verticalScrollBar()->setValue(position <= 0 ? 0 : position);
  loadVisibleThumbnails();
  viewport()->update();
}

void PhotoGrid::updateScrollRange() {
  const qreal total = topInset_ + contentHeight() + bottomInset_;
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(std::max(1, height));
  bar->setSingleStep(std::max(1, int(metrics(viewport()->width(), appearance_).side / 4)));
  // Rounding up keeps the last fraction of a pixel reachable: a total of 1200.4 in a height of 800
  // gives 1201 - 800 = 401. Content that fits gives 0, hence no scrolling.
  bar->setRange(0, std::max(0, int(std::ceil(total)) - height));
}

std::shared_ptr<PhotoGridCell> PhotoGrid::takeCell() {
  if (spareCells_.empty()) {
    auto cell = std::make_shared<PhotoGridCell>();
    // Set once per cell; recycling leaves it in place, so a spare cell needs no new callback.
    cell->landed = [this] {
      updateSpinner();
      viewport()->update();
    };
    return cell;
  }
  auto cell = std::move(spareCells_.back());
  spareCells_.pop_back();
  return cell;
}

void PhotoGrid::loadVisibleThumbnails() {
  const qreal top = verticalScrollBar()->value();
  const qreal height = viewport()->height();
  const QRectF visible(0, top, viewport()->width(), height);
  // Scrolled to 1000 with a height of 800, the screen shows 1000 to 1800 and cells are held for
  // 600 to 2200.
  const QRectF extended = visible.adjusted(0, -height / 2, 0, height / 2);

  // Cells leave when they are further than half a screen away; their fetches end.
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (it->first >= int(entries_.size()) || !contentRect(it->first).intersects(extended)) {
      it->second->prepareForReuse();
      spareCells_.push_back(std::move(it->second));
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  if (!entries_.empty() && height > 0) {
    const Metrics m = metrics(viewport()->width(), appearance_);
    const qreal pitch = m.side + m.spacing;
    // With pitch 196, inset 16 and no top inset, an extended top of 600 gives floor(584 / 196) =
    // row 2. That row ends at 588, so the intersection test below still drops it.
    const int firstRow = std::max(0, int(std::floor((extended.top() - topInset_ - m.inset) / pitch)));
    const int lastRow = std::min(rowCount() - 1, int(std::floor((extended.bottom() - topInset_ - m.inset) / pitch)));
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < columnCount(); ++column) {
        const int index = row * columnCount() + column;
        if (index >= int(entries_.size())) break;
        if (cells_.contains(index) || !contentRect(index).intersects(extended)) continue;
        auto cell = takeCell();
        cell->isSquare = appearance_.isSquare;
        cell->configure(entries_[index], thumbnails_);
        cells_.emplace(index, std::move(cell));
      }
    }
  }
  // On-screen cells first, top rows first, then the margins: decodes are
  // served in the order asked.
  for (auto& [index, cell] : cells_)
    if (contentRect(index).intersects(visible)) cell->requestThumbnail();
  // The map is ordered by index, which gives the order by rows. Cells that already have a
  // thumbnail or a running fetch return at once, so calling this on every scroll step starts
  // nothing twice.
  for (auto& [index, cell] : cells_)
    if (!contentRect(index).intersects(visible)) cell->requestThumbnail();
  updateSpinner();
}

void PhotoGrid::updateSpinner() {
  const bool fetching = std::any_of(cells_.begin(), cells_.end(), [](const auto& entry) { return entry.second->isFetching(); });
  // Starting an active timer would restart its interval, and steady scrolling could then hold the
  // spinner still.
  if (fetching && !spinnerTimer_.isActive()) spinnerTimer_.start();
  if (!fetching && spinnerTimer_.isActive()) spinnerTimer_.stop();
}

void PhotoGrid::setSelectedItems(std::set<int> items, bool report) {
  // Stored and marked for repaint before the callback runs, so a callback that calls update()
  // works on the new state.
  selected_ = std::move(items);
  viewport()->update();
  if (report && selectionChanged) selectionChanged(selectedIDs());
}

void PhotoGrid::handleClick(std::optional<int> index, bool shift) {
  // Starts from what is shown, so changes made by update() or the arrow keys count; only the
  // anchor carries over from earlier clicks.
  clickSelection_.items = selected_;
  if (!index) {
    clickSelection_.items.clear();
    clickSelection_.anchor.reset();
    selected_.clear();
    viewport()->update();
    if (deselectAll) deselectAll();
    return;
  }
  const int i = *index;
  if (shift && clickSelection_.anchor) {
    const int a = *clickSelection_.anchor;
    // With the anchor at 3, a shift click on 6 adds 3 to 6 and removes nothing. The anchor then
    // moves to 6, where the next range begins.
    for (int k = std::min(i, a); k <= std::max(i, a); ++k) clickSelection_.items.insert(k);
  } else if (!clickSelection_.items.erase(i)) {
    clickSelection_.items.insert(i);
  }
  clickSelection_.anchor = i;
  std::set<int> shown;
  // Unavailable photos inside a range stay in the click state but are neither shown as selected
  // nor reported.
  for (int k : clickSelection_.items)
    if (k >= 0 && k < int(entries_.size()) && entries_[k].isAvailable) shown.insert(k);
  setSelectedItems(std::move(shown), true);
}

void PhotoGrid::moveSelection(int step, bool extend) {
  if (entries_.empty()) return;
  // Forward steps start from the highest selected index and backward steps from the lowest. With
  // nothing selected the start lies just outside the list, so Right reaches the first photo and
  // Left the last.
  int from = selected_.empty() ? (step > 0 ? -1 : int(entries_.size())) : (step > 0 ? *selected_.rbegin() : *selected_.begin());
  int target = from + step;
  // Unavailable photos are passed over in the direction of the step.
  const int direction = step > 0 ? 1 : -1;
  while (target >= 0 && target < int(entries_.size()) && !entries_[target].isAvailable) target += direction;
  if (target < 0 || target >= int(entries_.size())) {
    if (selected_.empty()) return;
    // Stepping past an end stops at the end photo: with 12 entries and 5 columns, Down from 9 aims
    // at 14 and lands on 11.
    target = std::clamp(target, 0, int(entries_.size()) - 1);
    if (!entries_[target].isAvailable) return;
  }
  std::set<int> items = extend ? selected_ : std::set<int>{};
  items.insert(target);
  const QRectF rect = contentRect(target);
  QScrollBar* bar = verticalScrollBar();
  // Scrolls just far enough to bring the photo clear of the top or bottom inset. Moving the bar
  // also loads the cells there, through scrollContentsBy.
  if (rect.top() - topInset_ < bar->value()) bar->setValue(int(rect.top() - topInset_));
  else if (rect.bottom() + bottomInset_ > bar->value() + viewport()->height())
    bar->setValue(int(std::ceil(rect.bottom() + bottomInset_ - viewport()->height())));
  setSelectedItems(std::move(items), true);
}

void PhotoGrid::paintEvent(QPaintEvent* event) {
  // The colours of where the grid sits now: its styles may be set after it is made.
  colors_ = cellColors(this);
  QPainter painter(viewport());
  const QRectF dirty = event->rect();
  for (const auto& [index, cell] : cells_) {
    const QRectF rect = itemRect(index);
    // Also skips the cells held for the margins above and below the screen.
    if (!rect.intersects(dirty)) continue;
    cell->paint(painter, rect, selected_.contains(index), colors_, spinnerPhase_);
  }
}

void PhotoGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  handleClick(indexAt(event->position()), event->modifiers().testFlag(Qt::ShiftModifier));
  event->accept();
}

// A double click is two clicks: the photo toggles twice.
void PhotoGrid::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void PhotoGrid::keyPressEvent(QKeyEvent* event) {
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The window's default button has it first.
      event->ignore();
      return;
    case Qt::Key_Left: moveSelection(-1, extend); break;
    case Qt::Key_Right: moveSelection(1, extend); break;
    // A whole row of steps keeps the column, unless the target is unavailable and moveSelection
    // passes on to a neighbour.
    case Qt::Key_Up: moveSelection(-columnCount(), extend); break;
    case Qt::Key_Down: moveSelection(columnCount(), extend); break;
    default: return QAbstractScrollArea::keyPressEvent(event);
  }
  event->accept();
}

void PhotoGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The width decides the cell size, so the range has to be settled before the cells to load are
  // chosen.
  updateScrollRange();
  loadVisibleThumbnails();
}

// The deltas are not needed, since item rectangles are computed from the scroll bar's absolute
// value.
void PhotoGrid::scrollContentsBy(int, int) {
  loadVisibleThumbnails();
  viewport()->update();
}

bool PhotoGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The rectangle passed along makes the tip disappear once the pointer leaves that photo.
    if (auto index = indexAt(help->pos()); index && !entries_[*index].toolTip.empty())
      QToolTip::showText(help->globalPos(), QString::fromStdString(entries_[*index].toolTip), viewport(),
                         itemRect(*index).toRect());
    else
      QToolTip::hideText();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace pelora
