/*
 * Draws and drives a scrolling grid of photo cells that are painted into one viewport rather than
 * living as child widgets. A snapshot says which photo sits at each index and a geometry says
 * where each index lies; the two arrive separately, so the lookups and the painting first compare
 * their section counts and treat a mismatch as nothing on screen. From both, syncShownItems keeps
 * a map of cell objects for just the visible photos, refreshed on scrolling, resizing, new content
 * and painting. Clicks, keys, drags and drops are turned into actions sent to the store, which
 * also supplies the selection, the project and the canvas color. Section moves are drawn by
 * shifting cells with an animated offset while their frames already hold the final position.
 */
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QDrag>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PhotoGridFeatureViews/Internal/CollectionCellWidget.h"
#include "PhotoGridFeatureViews/Internal/PhotoGridSectionHeaderView.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"

namespace pelora {

namespace {

const Logger& gridLog() {
  static const Logger logger("PhotoGridFeature");
  return logger;
}

using Action = PhotoGridFeature::CollectionAction;

// The context menu's store: the grid's menu state, its actions wrapped as
// the grid's own.
struct ContextMenuCase {
  PhotoContextMenuFeature::Action action;
  operator PhotoGridFeature::collection() const {  // NOLINT: the scope embeds through it
    return {Action{Action::photoContextMenu{action}}};
  }
};

constexpr auto kMoveDuration = 250;  // ms
constexpr double kDraggedOpacity = 0.5;

QRectF qrect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// Accessibility of the painted cells: the viewport lists the cells on
// screen as its children, each a group named "Photo <id>".
class GridCellAccessible final : public QAccessibleInterface {
 public:
  GridCellAccessible(CustomCollectionView* view, std::int64_t id) : view_(view), id_(id) {}
  // An interface may be held by a screen reader after its cell scrolled away, so validity is asked
  // of the view each time rather than stored.
  bool isValid() const override { return view_ && view_->isOnScreen(id_); }
  // A cell is painted and has no QObject of its own; its identity for accessibility is the photo
  // id alone.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return view_ ? QAccessible::queryAccessibleInterface(view_->viewport()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QStringLiteral("Photo ") + QString::number(id_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!view_) return {};
    auto r = view_->frame(id_);
    if (!r) return {};
    // Frames are in content coordinates, so the scroll offset comes off before mapping to the
    // screen: a cell at y 900 with the grid scrolled to 600 lies 300 below the top of the
    // viewport.
    const QPoint topLeft = view_->viewport()->mapToGlobal(QPoint(int(r->x), int(r->y - view_->visibleTop())));
    return QRect(topLeft, QSize(int(r->width), int(r->height)));
  }
  QAccessible::Role role() const override { return QAccessible::Grouping; }
  QAccessible::State state() const override { return {}; }
  std::int64_t id() const { return id_; }

 private:
  QPointer<CustomCollectionView> view_;
  std::int64_t id_;
};

// Builds the interfaces of cells on demand, one for each photo id that is asked for, and registers
// them with QAccessible. The registry owns a registered interface, so it must be released through
// deleteAccessibleInterface and not with a plain delete.
class GridViewportAccessible final : public QAccessibleWidget {
 public:
  GridViewportAccessible(QWidget* viewport, CustomCollectionView* view)
      : QAccessibleWidget(viewport, QAccessible::List), view_(view) {}
  ~GridViewportAccessible() override {
    for (const auto& [id, accessible] : cache_) QAccessible::deleteAccessibleInterface(accessible);
  }
  int childCount() const override { return view_ ? static_cast<int>(ids().size()) : 0; }
  // The index counts through ids() as it stands at this moment, so the same index can mean another
  // photo after a scroll. Out of range yields null. A photo asked for twice while on screen gets
  // the same interface, since the cache keeps its registered id.
  QAccessibleInterface* child(int index) const override {
    const auto shown = ids();
    if (index < 0 || index >= static_cast<int>(shown.size())) return nullptr;
    const std::int64_t id = shown[static_cast<std::size_t>(index)];
    // Cells that left the screen take their interfaces with them.
    for (auto it = cache_.begin(); it != cache_.end();) {
      if (!view_->isOnScreen(it->first)) {
        QAccessible::deleteAccessibleInterface(it->second);
        it = cache_.erase(it);
      } else {
        ++it;
      }
    }
    auto found = cache_.find(id);
    if (found == cache_.end())
      found = cache_.emplace(id, QAccessible::registerAccessibleInterface(new GridCellAccessible(view_, id))).first;
    return QAccessible::accessibleInterface(found->second);
  }
  // Cells are matched by photo id, not by pointer. A cell that has left the screen, or an
  // interface of another kind, gives -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
    if (!cell) return -1;
    const auto shown = ids();
    auto found = std::find(shown.begin(), shown.end(), cell->id());
    return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
  }

 private:
  // child, childCount and indexOfChild all go through this one list, so their indexes agree as
  // long as the grid does not scroll or change between the calls.
  std::vector<std::int64_t> ids() const {
    std::vector<std::int64_t> shown;
    for (const std::int64_t id : view_->visibleItemIdsOnScreen())
      if (view_->isOnScreen(id)) shown.push_back(id);
    return shown;
  }
  QPointer<CustomCollectionView> view_;
  // Mutable because child() is const in Qt's interface yet has to create and drop entries.
  mutable std::map<std::int64_t, QAccessible::Id> cache_;
};

// Qt offers every object in need of an interface to the installed factories. Null means the object
// is not ours and lets the others answer, so only the viewport of a CustomCollectionView is
// claimed, not the scroll area itself or its other children.
QAccessibleInterface* gridViewportAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  auto* view = qobject_cast<CustomCollectionView*>(widget->parentWidget());
  if (!view || view->viewport() != widget) return nullptr;
  return new GridViewportAccessible(widget, view);
}

}  // namespace

// Returns the files in the order of the ids, whatever order the database yields. Photos without a
// row or a resolvable URL are left out, so the result can be shorter than the input; an id given
// twice gives its URL twice. A failed read is reported and gives an empty list, so callers see no
// exception from it.
std::vector<URL> fileURLsOfProjectItems(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return {};
  try {
    const auto photos = dependency<DefaultDatabaseKey>().read([&](Connection& connection) {
      // The ids go in as one JSON array that json_each unpacks, which keeps the statement the same
      // shape for one photo or thousands.
      const SQLQuery items = SQLQuery::from("projectItems")
                                 .where(SQLFragment::column("projectItems", "id") + " IN (SELECT value FROM json_each(" +
                                        SQLFragment::value(jsonIdArray(ids)) + "))");
      return fetchAll<ResolvedPhoto>(connection, ResolvedPhoto::query(items));
    });
    std::unordered_map<std::int64_t, URL> byId;
    byId.reserve(photos.size());
    for (const auto& photo : photos) {
      if (auto fileURL = url(photo)) byId.emplace(photo.projectItemId, std::move(*fileURL));
    }
    std::vector<URL> urls;
    urls.reserve(byId.size());
    for (const std::int64_t id : ids) {
      // Copied rather than moved out of the map, because the same id may come up again later in
      // the list.
      if (auto found = byId.find(id); found != byId.end()) urls.push_back(found->second);
    }
    return urls;
  } catch (...) {
    reportIssue("The files of the dragged photos could not be read: " + describeError(std::current_exception()));
    return {};
  }
}

CustomCollectionView::CustomCollectionView(PhotoGridStore store, QWidget* parent)
    : QAbstractScrollArea(parent), store_(std::move(store)) {
  setObjectName("PhotoGridCollection");
  setAccessibleName("Photo Grid");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always shown: a bar coming and going would change the width and with
  // it the layout, which could take the bar away again.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(false);
  verticalScrollBar()->setSingleStep(20);
  // A factory serves the whole application, so the static initializer installs it with the first
  // grid and further grids reuse it.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(gridViewportAccessible);
    return true;
  }();
  (void)factoryInstalled;
}

CustomCollectionView::~CustomCollectionView() {
  // Stopping runs the stateChanged handler, which touches the move state and the viewport. It has
  // to happen here, while those members still exist, and not when QObject deletes its children.
  if (animation_) animation_->stop();
}

void CustomCollectionView::send(CollectionAction action) const {
  store_.send(PhotoGridFeature::collection{std::move(action)});
}

void CustomCollectionView::setCollectionEnabled(bool enabled) {
  enabled_ = enabled;
  // Without a focus policy neither Tab nor a click focuses the grid. Focus it already holds is not
  // taken away by the policy, hence the explicit clearFocus.
  setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  if (!enabled && hasFocus()) clearFocus();
}

// --- Content

void CustomCollectionView::setContent(CollectionSnapshot snapshot, GridGeometry geometry) {
  snapshot_ = std::move(snapshot);
  geometry_ = std::move(geometry);
  // Cells of photos that are gone are dropped at once, even inside an update block where
  // syncShownItems returns early. Surviving cells keep their objects, and with them whatever state
  // they hold; their indexes are brought up to date by the next sync.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (!snapshot_.contains(it->first)) it = shown_.erase(it);
    else ++it;
  }
  updateScrollRange();
  syncShownItems();
  viewport()->update();
}

void CustomCollectionView::setGeometry(GridGeometry geometry) {
  geometry_ = std::move(geometry);
  updateScrollRange();
  syncShownItems();
  viewport()->update();
}

// --- Scrolling

void CustomCollectionView::setContentInsets(const QMarginsF& insets) {
  if (insets_ == insets) return;
  // A grid at its start stays at its start, clear of the new top bar.
  const bool atStart = std::abs(visibleTop() - minOffset()) <= 1;
  insets_ = insets;
  updateScrollRange();
  if (atStart) scrollTo(minOffset());
  viewport()->update();
}

double CustomCollectionView::visibleTop() const { return verticalScrollBar()->value(); }
double CustomCollectionView::viewportHeight() const { return viewport()->height(); }

Rect CustomCollectionView::visibleRect() const {
  return Rect{0, visibleTop(), static_cast<double>(viewport()->width()), viewportHeight()};
}

double CustomCollectionView::maxOffset() const {
  // Content 1000 high in a viewport of 600 with a bottom inset of 20 scrolls to 420 at most.
  // Content shorter than the viewport would give less than the start, so the start wins and the
  // range is never reversed, which std::clamp in scrollTo relies on.
  return std::max(insets_.bottom() + contentHeight() - viewportHeight(), minOffset());
}

void CustomCollectionView::updateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(std::max(1, viewport()->height()));
  // Rounded outward so that fractional limits stay reachable on the integer bar: a limit of 420.3
  // gives a maximum of 421. If the current value falls outside the new range, Qt moves it in and
  // scrollContentsBy follows.
  bar->setRange(static_cast<int>(std::floor(minOffset())), static_cast<int>(std::ceil(maxOffset())));
}

void CustomCollectionView::scrollTo(double y) {
  const double target = std::clamp(y, minOffset(), maxOffset());
  verticalScrollBar()->setValue(static_cast<int>(std::lround(target)));
}

// Reached for every change of the scroll bar's value, by the user or through scrollTo. The cells
// are synced before the pixels move, so the newly uncovered strip finds its cells ready.
void CustomCollectionView::scrollContentsBy(int dx, int dy) {
  if (updating_ > 0) return;  // endUpdates paints everything
  syncShownItems();
  // Pixels already drawn move; only the uncovered strip is painted anew.
  // While cells slide, every frame differs anyway.
  if (animation_ && animation_->state() == QAbstractAnimation::Running) viewport()->update();
  else viewport()->scroll(dx, dy);
  if (scrolled) scrolled();
}

void CustomCollectionView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRange();
  // The order matters: the hook runs after the range knows the new height and before the sync, so
  // a geometry it sets is the one used to choose the cells.
  if (resized) resized();
  syncShownItems();
}

// --- Cells on screen

std::optional<Rect> CustomCollectionView::frame(std::int64_t id) const {
  auto index = snapshot_.indexOf(id);
  // The snapshot may already know a photo for which the geometry has no place yet. Such a photo
  // has no frame, and callers must be ready for nullopt.
  if (!index || index->section >= geometry_.sectionCount() || index->item >= geometry_.itemCount(index->section))
    return std::nullopt;
  return geometry_.itemFrame(*index);
}

std::vector<std::int64_t> CustomCollectionView::visibleItemIdsOnScreen() const {
  std::vector<std::int64_t> ids;
  if (geometry_.sectionCount() != snapshot_.sectionCount()) return ids;
  for (const GridIndex& index : geometry_.items(visibleRect())) {
    if (auto id = snapshot_.id(index)) ids.push_back(*id);
  }
  return ids;
}

// The pointer belongs to shown_ and lasts only until a sync drops the cell, so look it up again
// rather than keeping it across events. Null means the photo has no cell at present.
CollectionCellItem* CustomCollectionView::item(std::int64_t id) const {
  auto found = shown_.find(id);
  return found == shown_.end() ? nullptr : found->second.item.get();
}

std::optional<std::int64_t> CustomCollectionView::itemAt(QPoint viewportPoint) const {
  if (geometry_.sectionCount() != snapshot_.sectionCount()) return std::nullopt;
  // Only y needs shifting, as the grid does not scroll sideways: a pointer at y 40 with the grid
  // scrolled to 600 asks the geometry for y 640.
  auto index = geometry_.item(Point{double(viewportPoint.x()), viewportPoint.y() + visibleTop()});
  if (!index) return std::nullopt;
  return snapshot_.id(*index);
}

void CustomCollectionView::endUpdates() {
  // Update blocks nest, and only the end of the outermost one syncs and repaints: with two open,
  // the first call takes the counter from 2 to 1 and returns.
  if (--updating_ > 0) return;
  syncShownItems();
  viewport()->update();
}

// Brings shown_ in line with the visible rectangle in three steps: note what is wanted and refresh
// the index of cells already there, drop what is no longer wanted, then make the newcomers. When
// geometry and snapshot disagree, or the viewport has no width, nothing is wanted and all cells
// go. Afterwards each entry holds an index of the current geometry, which the painting depends on.
void CustomCollectionView::syncShownItems() {
  if (updating_ > 0) return;
  std::set<std::int64_t> wanted;
  std::vector<std::pair<std::int64_t, GridIndex>> entering;
  if (geometry_.sectionCount() == snapshot_.sectionCount() && viewport()->width() > 0) {
    for (const GridIndex& index : geometry_.items(visibleRect())) {
      auto id = snapshot_.id(index);
      if (!id) continue;
      wanted.insert(*id);
      auto found = shown_.find(*id);
      if (found == shown_.end()) entering.emplace_back(*id, index);
      else found->second.index = index;
    }
  }
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (!wanted.contains(it->first)) it = shown_.erase(it);
    else ++it;
  }
  const double scale = devicePixelRatioF();
  for (const auto& [id, index] : entering) {
    if (!itemProvider) break;
    auto made = itemProvider(id);
    // The provider may decline a photo. It then stays without a cell and is asked for again on the
    // next sync.
    if (!made) continue;
    const Rect r = geometry_.itemFrame(index);
    CollectionCellWidget& view = made->view();
    // The callback is stored in the cell and may outlast the viewport, so it holds a guarded
    // pointer that turns null when the widget is destroyed.
    QPointer<QWidget> port = viewport();
    view.needsDisplay = [port] {
      if (port) port->update();
    };
    view.setBounds(QSizeF(r.width, r.height));
    view.layout();
    view.setWindowScale(scale);
    shown_.emplace(id, Shown{std::move(made), index});
  }
  // Cells whose size changed with the layout.
  for (auto& [id, shown] : shown_) {
    const Rect r = geometry_.itemFrame(shown.index);
    CollectionCellWidget& view = shown.item->view();
    // Layout is run again only for a changed size. A cell that merely moved needs nothing, because
    // its position is applied while painting.
    if (view.bounds() != QSizeF(r.width, r.height)) {
      view.setBounds(QSizeF(r.width, r.height));
      view.layout();
    }
  }
}

void CustomCollectionView::paintEvent(QPaintEvent* event) {
  ++paintCount_;
  // Makes sure the cells match the current offset before drawing, even if the paint comes ahead of
  // any other sync.
  syncShownItems();
  QPainter painter(viewport());
  const QRectF dirty = event->rect();
  const CanvasColor canvas = store_.currentState() ? store_.state().canvasColor.get() : CanvasColor::middleGray;
  painter.fillRect(dirty, color(canvas));
  const double top = visibleTop();
  // The dirty area in content coordinates, stretched left to x 0. A dirty rectangle at left 200,
  // top 500, 300 wide and 100 high, with the grid scrolled to 600, asks for headers in x 0 to 500
  // and y 1100 to 1200.
  const Rect visible{0, top + dirty.top(), dirty.width() + dirty.left(), dirty.height()};

  // Headers.
  if (geometry_.sectionCount() == snapshot_.sectionCount()) {
    const QColor headerColor = color(canvas).lightnessF() > 0.5 ? QColor(0, 0, 0, 140) : QColor(255, 255, 255, 140);
    for (const std::int64_t section : geometry_.headers(visible)) {
      const auto& kind = snapshot_.sections()[static_cast<std::size_t>(section)];
      if (kind.kind != CollectionSection::Kind::ratingGroup) continue;
      auto header = geometry_.headerFrame(section);
      if (!header) continue;
      painter.setRenderHint(QPainter::Antialiasing);
      paintSectionHeader(painter, qrect(header->offsetBy(0, -top)), kind.rating, headerColor);
    }
  }

  const auto paintCell = [&](std::int64_t id, const Shown& shown, QPointF offset) {
    const Rect r = geometry_.itemFrame(shown.index);
    const QRectF target = qrect(r.offsetBy(offset.x(), offset.y() - top));
    if (!target.intersects(dirty)) return;
    painter.save();
    painter.translate(target.topLeft());
    if (std::find(draggingIds_.begin(), draggingIds_.end(), id) != draggingIds_.end())
      painter.setOpacity(kDraggedOpacity);
    shown.item->view().paint(painter);
    painter.restore();
  };
  const auto offset = [&](std::int64_t id) {
    auto found = moving_.find(id);
    // The stored offset shrinks as the slide goes on: an offset of 200 is drawn as 150 at progress
    // 0.25 and as 0 at the end. Cells that are not moving get a zero offset.
    return found == moving_.end() ? QPointF() : found->second * (1 - moveProgress_);
  };
  for (const auto& [id, shown] : shown_) {
    if (!raised_.contains(id)) paintCell(id, shown, offset(id));
  }
  // Cells changing section last, above the rest.
  for (const std::int64_t id : raised_) {
    auto found = shown_.find(id);
    if (found != shown_.end()) paintCell(id, found->second, offset(id));
  }
}

// --- Section moves

void CustomCollectionView::resetRaisedItems() {
  raised_.clear();
  moving_.clear();
  moveProgress_ = 1;
  viewport()->update();
}

// Each offset is the old position minus the new one, since cells are drawn from their new frame: a
// photo going from y 500 to y 300 needs 200 and is seen at 500, then 400 halfway, then 300. The
// geometry should therefore hold the final layout by the time the slide is painted. With raised
// set, the moving cells are drawn over the others. No offsets or reduced motion means the cells
// simply appear in place.
void CustomCollectionView::animateMoves(std::map<std::int64_t, QPointF> offsets, bool raised) {
  if (animation_) animation_->stop();  // a cut slide restores its order too
  if (offsets.empty() || reducedMotion_) return;
  raised_.clear();
  if (raised) {
    for (const auto& [id, offset] : offsets) raised_.insert(id);
  }
  moving_ = std::move(offsets);
  moveProgress_ = 0;
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(kMoveDuration);
  QEasingCurve easing(QEasingCurve::BezierSpline);
  // The standard ease-in-out curve: a slow start, a quick middle and a slow end.
  easing.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  animation->setEasingCurve(easing);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    moveProgress_ = value.toDouble();
    viewport()->update();
  });
  // The resetter: finished or stopped early, the moved cells go back to
  // the order of the others.
  connect(animation, &QAbstractAnimation::stateChanged, this, [this, animation](QAbstractAnimation::State state) {
    // Starting also changes the state, so only Stopped counts. The comparison keeps a slide that
    // has been replaced from clearing the offsets of its successor.
    if (state != QAbstractAnimation::Stopped || animation != animation_) return;
    resetRaisedItems();
    animation->deleteLater();
  });
  // Stored before the start, because the handler above acts only for the animation the member
  // points to.
  animation_ = animation;
  animation->start();
}

// --- Commands

void CustomCollectionView::copy() { send(Action{Action::copyCommand{}}); }
void CustomCollectionView::selectAll() { send(Action{Action::selectAllItems{}}); }

// False without a state as well as with an empty selection.
bool CustomCollectionView::canCopy() const {
  const auto* state = store_.currentState();
  return state && !state->workingSetSelection.read([](const auto& s) { return s.selectedIds.empty(); });
}

// --- Focus

void CustomCollectionView::focusInEvent(QFocusEvent* event) {
  // Focus given by code reaches a disabled grid too: it gives it back.
  if (!enabled_) {
    clearFocus();
    return;
  }
  gridLog().debug("CustomCollectionView focus becomeFirstResponder");
  QAbstractScrollArea::focusInEvent(event);
}

void CustomCollectionView::focusOutEvent(QFocusEvent* event) {
  gridLog().debug("CustomCollectionView focus resignFirstResponder");
  QAbstractScrollArea::focusOutEvent(event);
}

// --- Mouse

QMenu* CustomCollectionView::makeContextMenu(QPoint viewportPoint) {
  auto id = itemAt(viewportPoint);
  if (!id || !store_.currentState()) return nullptr;
  const auto primary = store_.state().workingSetSelection.read([](const auto& s) { return s.primaryId; });
  // A menu acts on the selection, so a photo that is not the primary one is selected before its
  // menu is built. On the primary photo nothing is sent, which leaves a selection of several
  // photos as it is.
  if (primary != id) send(Action{Action::itemClicked{*id, SelectionModifier::select}});
  if (contextMenu_) contextMenu_->deleteLater();
  auto* menu = new PhotoContextMenuView(store_.scope(&PhotoGridFeature::State::photoContextMenu, &ContextMenuCase::action),
                                        this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  contextMenu_ = menu;
  return menu;
}

void CustomCollectionView::popUpContextMenu(QPoint viewportPoint, QPoint globalPoint) {
  if (QMenu* menu = makeContextMenu(viewportPoint)) menu->popup(globalPoint);
}

void CustomCollectionView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // Cleared first, so that a press which returns early below leaves no earlier photo behind for
  // mouseMoveEvent to drag.
  pressedId_.reset();
  if (event->button() == Qt::RightButton) {
    popUpContextMenu(point, event->globalPosition().toPoint());
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (enabled_ && !hasFocus()) setFocus(Qt::MouseFocusReason);
  const auto modifiers = event->modifiers();
  // Meta plays the part of Control on the Mac: Meta-click opens the menu.
  if ((modifiers & Qt::MetaModifier) && itemAt(point)) {
    popUpContextMenu(point, event->globalPosition().toPoint());
    event->accept();
    return;
  }
  const auto id = itemAt(point);
  if (!id) {
    send(Action{Action::deselectAll{}});
    event->accept();
    return;
  }
  // The band's stars and file picker take their presses first.
  if (CollectionCellItem* shown = item(*id)) {
    if (auto r = frame(*id)) {
      // The cell works in its own coordinates. For a frame at (200, 900), an offset of 600 and a
      // press at (210, 320), local is (10, 20) and origin is (200, 300); the mapping handed to the
      // cell adds the two again before going to the screen. A press taken here neither changes the
      // selection nor arms a drag.
      const QPointF local(point.x() - r->x, point.y() + visibleTop() - r->y);
      if (shown->view().hitTest(local)) {
        const QPointF origin(r->x, r->y - visibleTop());
        shown->view().mousePress(local, [this, origin](QPointF p) { return viewport()->mapToGlobal((p + origin).toPoint()); });
        event->accept();
        return;
      }
    }
  }
  SelectionModifier modifier = SelectionModifier::select;
  // Shift is tested first, so Shift and Control together extend the selection.
  if (modifiers & Qt::ShiftModifier) modifier = SelectionModifier::extend;
  else if (modifiers & Qt::ControlModifier) modifier = SelectionModifier::toggle;
  send(Action{Action::itemClicked{*id, modifier}});
  // Arms a possible drag. Nothing is dragged until the pointer has moved far enough from
  // pressPoint_.
  pressedId_ = id;
  pressPoint_ = point;
  event->accept();
}

bool CustomCollectionView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const auto id = itemAt(help->pos());
  CollectionCellItem* shown = id ? item(*id) : nullptr;
  // An empty spot, a photo without a cell and a cell without a tip all end in the other branch,
  // which also takes away a tip left from the photo before.
  if (const auto tip = shown ? shown->view().toolTip() : std::nullopt) {
    QToolTip::showText(help->globalPos(), *tip, viewport());
  } else {
    QToolTip::hideText();
    event->ignore();
  }
  return true;
}

void CustomCollectionView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the second press of a double click as this event instead of a press, so the usual
  // handling has to be run by hand.
  mousePressEvent(event);
  if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::MetaModifier)) return;
  const auto id = itemAt(event->position().toPoint());
  if (!id) return;
  if (CollectionCellItem* shown = item(*id)) shown->onDoubleClick();
  else store_.send(PhotoGridFeature::doubleClick(*id));
}

void CustomCollectionView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedId_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
  const std::int64_t id = *pressedId_;
  // Disarmed before the drag, which runs its own event loop: further moves must not start a second
  // one, and the release may never arrive here.
  pressedId_.reset();
  startDrag(id);
}

void CustomCollectionView::mouseReleaseEvent(QMouseEvent*) { pressedId_.reset(); }

void CustomCollectionView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // The right button already opened its menu on the press.
  if (event->reason() == QContextMenuEvent::Mouse) return;
  // The menu key: the menu of the photo under the pointer, else of the
  // primary photo while it is on screen.
  QPoint point = event->pos();
  if (!itemAt(point) && store_.currentState()) {
    const auto primary = store_.state().workingSetSelection.read([](const auto& s) { return s.primaryId; });
    if (primary && isOnScreen(*primary)) {
      const Rect r = *frame(*primary);
      // The middle of the photo, brought from content to viewport coordinates: a frame from y 900
      // to 1000 with the grid scrolled to 600 gives 350.
      point = QPoint(static_cast<int>(r.midX()), static_cast<int>(r.midY() - visibleTop()));
    }
  }
  popUpContextMenu(point, viewport()->mapToGlobal(point));
}

// --- Keys

void CustomCollectionView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::SelectAll) {
    selectAll();
    return;
  }
  if (event == QKeySequence::Copy) {
    // The shortcut counts as handled even with nothing selected; it does not travel on to the
    // parent.
    if (canCopy()) copy();
    return;
  }
  // Qt sets the keypad modifier on arrow keys on macOS. Left in, it would make a plain arrow fail
  // the comparison below.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
    std::optional<ArrowDirection> direction;
    switch (event->key()) {
      case Qt::Key_Left: direction = ArrowDirection::left; break;
      case Qt::Key_Right: direction = ArrowDirection::right; break;
      case Qt::Key_Up: direction = ArrowDirection::up; break;
      case Qt::Key_Down: direction = ArrowDirection::down; break;
      default: break;
    }
    if (direction) {
      send(Action{Action::arrowKeyPressed{*direction, modifiers == Qt::ShiftModifier}});
      return;
    }
  }
  // Typed text and every other key travel on to the parent unchanged.
  event->ignore();
}

// --- Dragging

std::unique_ptr<QMimeData> CustomCollectionView::beginDrag(std::int64_t id) {
  // Without a state or a project there is no drag, and these checks come before anything is
  // changed. Once data is returned, the caller owes a matching endDrag, which withdraws the shared
  // payload and restores the opacity of the cells.
  const auto* state = store_.currentState();
  if (!state) return nullptr;
  const std::optional<Project> project = state->project.get();
  if (!project) return nullptr;
  const WorkingSetIds selected = state->workingSetSelection.read([](const auto& s) { return s.selectedIds; });
  std::vector<std::int64_t> ids;
  // With photos 3 and 5 selected, dragging 5 carries both, while dragging 9 carries 9 alone.
  if (std::find(selected.begin(), selected.end(), id) != selected.end()) ids = selected;
  else ids = {id};
  DraggedProjectItems payload{project->uuid, ids};
  draggedProjectItems().set(payload);
  // Every dragged photo's file, far ones included: the cell data near the
  // viewport holds only a few of a large selection. Read from the grid's
  // project: mouse events arrive outside its scope, where the database in
  // force is the application's own.
  auto data = makePhotoDragMimeData(payload, state->dependencies.run([&] { return fileURLsOfProjectItems(ids); }));
  draggingIds_ = std::move(ids);
  viewport()->update();
  return data;
}

void CustomCollectionView::endDrag() {
  draggedProjectItems().set(std::nullopt);
  draggingIds_.clear();
  viewport()->update();
}

void CustomCollectionView::startDrag(std::int64_t id) {
  auto data = beginDrag(id);
  if (!data) return;
  auto* drag = new QDrag(this);
  // QDrag takes over the mime data, hence the release.
  drag->setMimeData(data.release());
  if (CollectionCellItem* shown = item(id)) {
    const QImage image = shown->draggingImage(devicePixelRatioF());
    if (!image.isNull()) {
      drag->setPixmap(QPixmap::fromImage(image).scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
  }
  // Blocks until the drag is dropped or cancelled, so endDrag runs after either outcome.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
  endDrag();
}

// --- Dropping

bool CustomCollectionView::acceptsDrop(const QMimeData& data) const {
  // Readable file URLs are the first condition. Data without the project items format is then
  // taken as it is; data with it is taken only when it comes from another project, so photos
  // cannot be dropped back into the project they were dragged from.
  if (!canReadFileURLs(data)) return false;
  if (!data.hasFormat(QString::fromLatin1(kDraggedProjectItemsMIMEType.data(),
                                          qsizetype(kDraggedProjectItemsMIMEType.size()))))
    return true;  // files from outside the application
  const auto* state = store_.currentState();
  if (!state) return false;
  const std::optional<Project> project = state->project.get();
  if (!project) return false;
  return currentProjectDragOrigin(project->uuid) == ProjectDragOrigin::otherProject;
}

void CustomCollectionView::sendTargeted(bool targeted) const {
  send(Action{Action::dropDestination{PhotoGridFeature::DropDestination{
      PhotoGridFeature::DropDestination::urls{URLsDropAction::isTargeted(targeted)}}}});
}

void CustomCollectionView::dragEnterEvent(QDragEnterEvent* event) {
  // Qt's leave event carries no data: the answer of the enter holds until then.
  dropAccepted_ = event->mimeData() && acceptsDrop(*event->mimeData());
  if (!dropAccepted_) {
    event->ignore();
    return;
  }
  sendTargeted(true);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CustomCollectionView::dragMoveEvent(QDragMoveEvent* event) {
  if (!dropAccepted_) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CustomCollectionView::dragLeaveEvent(QDragLeaveEvent* event) {
  // Turns the highlight off only if the enter turned it on.
  if (dropAccepted_) sendTargeted(false);
  dropAccepted_ = false;
  event->accept();
}

void CustomCollectionView::dropEvent(QDropEvent* event) {
  // The data is checked once more, as the state may have changed since the enter. The stored
  // answer is cleared right after, so it cannot carry over to the next drag.
  const bool accepted = dropAccepted_ && event->mimeData() && acceptsDrop(*event->mimeData());
  dropAccepted_ = false;
  if (!accepted) {
    event->ignore();
    return;
  }
  // Sent ahead of the drop itself, because Qt sends no leave event after a drop and the targeted
  // state would otherwise stay on, also when no URL could be read.
  sendTargeted(false);
  std::vector<URL> urls = readFileURLs(*event->mimeData());
  if (urls.empty()) {
    event->ignore();
    return;
  }
  send(Action{Action::dropDestination{
      PhotoGridFeature::DropDestination{PhotoGridFeature::DropDestination::urls{URLsDropAction::drop(std::move(urls))}}}});
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace pelora

// The meta-object code of the class compiles here, where its header is
// already parsed, rather than in a unit of its own that parses it again.
#include "moc_CustomCollectionView.cpp"
