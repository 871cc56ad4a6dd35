/*
 * Shows a SidebarList as a tree. The list is copied into nodes that own their children, the model
 * hands out indexes carrying node pointers, and the view turns input into callbacks that the
 * controller answers or passes to its owner. A list of the same shape is written into the existing
 * nodes, so indexes and an open rename survive; any other list rebuilds the nodes and restores
 * expansion and selection from ids the controller keeps. Renames, moves and drops are only
 * reported: the tree changes when the owner passes in a new list.
 */
#include "SidebarFeatureViews/SidebarOutlineViewController.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimerEvent>

#include "SidebarFeatureViews/SidebarCellView.h"
#include "SidebarFeatureViews/SidebarDragData.h"

namespace pelora {

namespace {

// Builds the nodes of `row` and its children.
std::unique_ptr<SidebarRowNode> makeRowNode(const SidebarList::Row& row, SidebarNode* parent, int index) {
  auto node = std::make_unique<SidebarRowNode>(row);
  // Parent and indexInParent must match the node's real place, because the model builds indexes
  // from these two fields without searching. The parent pointer stays good while the vectors grow,
  // as nodes live on the heap and only their owners move.
  node->parent = parent;
  node->indexInParent = index;
  node->children.reserve(row.children.size());
  for (std::size_t i = 0; i < row.children.size(); ++i)
    node->children.push_back(makeRowNode(row.children[i], node.get(), int(i)));
  return node;
}

// A titled section is one header node over its rows; an untitled one puts
// its rows at the top level.
std::vector<std::unique_ptr<SidebarNode>> makeNodes(const SidebarList& list) {
  std::vector<std::unique_ptr<SidebarNode>> nodes;
  for (const auto& section : list.sections) {
    if (section.title) {
      auto header = std::make_unique<SidebarSectionNode>(section);
      header->indexInParent = int(nodes.size());
      header->children.reserve(section.rows.size());
      for (std::size_t i = 0; i < section.rows.size(); ++i)
        header->children.push_back(makeRowNode(section.rows[i], header.get(), int(i)));
      nodes.push_back(std::move(header));
    } else {
      // The index is read before the push, so it is the place the row is about to take. An
      // untitled section of two rows followed by a titled one gives rows 0 and 1 and header 2.
      // SidebarOutlineViewController::updateInPlace counts the top level in the same way, so the
      // two must change together.
      for (const auto& row : section.rows) nodes.push_back(makeRowNode(row, nullptr, int(nodes.size())));
    }
  }
  return nodes;
}

// The cast rests on isSection alone to tell the two node types apart. Null passes through as null,
// so callers can chain this onto nodeAt with an invalid index.
const SidebarRowNode* asRow(const SidebarNode* node) {
  return node && !node->isSection() ? static_cast<const SidebarRowNode*>(node) : nullptr;
}
const SidebarSectionNode* asSection(const SidebarNode* node) {
  return node && node->isSection() ? static_cast<const SidebarSectionNode*>(node) : nullptr;
}

// Everything a cell shows of a row, its children left out.
bool sameContent(const SidebarList::Row& a, const SidebarList::Row& b) {
  // A field of Row that a cell comes to show has to be compared here too; otherwise pair would
  // store its new value without telling the view to repaint.
  return a.id == b.id && a.title == b.title && a.toolTip == b.toolTip && a.icon == b.icon && a.badge == b.badge &&
         a.isDimmed == b.isDimmed && a.isRenamable == b.isRenamable && a.accepts == b.accepts;
}

// Searches depth first in display order, so the first row wins if an id occurs twice. A header
// never matches, but its children are still searched.
const SidebarRowNode* findIn(const std::vector<std::unique_ptr<SidebarNode>>& nodes, const SidebarItemID& id) {
  for (const auto& node : nodes) {
    if (const auto* row = asRow(node.get()); row && row->row.id == id) return row;
    if (const auto* found = findIn(node->children, id)) return found;
  }
  return nullptr;
}

}  // namespace

// --- Model

void SidebarOutlineModel::reset(std::vector<std::unique_ptr<SidebarNode>> nodes) {
  // The assignment frees the old nodes while indexes still hold raw pointers to them. The swap has
  // to sit between the two reset calls, which make views drop the indexes they keep.
  beginResetModel();
  nodes_ = std::move(nodes);
  endResetModel();
}

void SidebarOutlineModel::rowChanged(const SidebarNode* node) {
  const QModelIndex index = indexOf(node);
  if (index.isValid()) emit dataChanged(index, index);
}

SidebarNode* SidebarOutlineModel::nodeAt(const QModelIndex& index) const {
  // The index carries the node itself, with nothing to check it against: an index kept across a
  // reset would lead to a freed node.
  return index.isValid() ? static_cast<SidebarNode*>(index.internalPointer()) : nullptr;
}

QModelIndex SidebarOutlineModel::indexOf(const SidebarNode* node) const {
  // Takes the position stored in the node, so it costs the same at any depth. Null gives the
  // invalid index, Qt's sign for the root, which is what parent needs for a top-level node.
  return node ? createIndex(node->indexInParent, 0, const_cast<SidebarNode*>(node)) : QModelIndex();
}

// A header counts as its own section. A row from an untitled section climbs to null, which flags
// and mimeData take as not draggable.
const SidebarSectionNode* SidebarOutlineModel::sectionOf(const SidebarNode* node) const {
  while (node && !node->isSection()) node = node->parent;
  return asSection(node);
}

QModelIndex SidebarOutlineModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const auto& children = parent.isValid() ? nodeAt(parent)->children : nodes_;
  if (row >= int(children.size())) return {};
  return createIndex(row, 0, children[std::size_t(row)].get());
}

QModelIndex SidebarOutlineModel::parent(const QModelIndex& child) const {
  const SidebarNode* node = nodeAt(child);
  return node ? indexOf(node->parent) : QModelIndex();
}

int SidebarOutlineModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children; the other columns must report none.
  if (parent.column() > 0) return 0;
  return int(parent.isValid() ? nodeAt(parent)->children.size() : nodes_.size());
}

int SidebarOutlineModel::columnCount(const QModelIndex&) const { return 1; }

bool SidebarOutlineModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant SidebarOutlineModel::data(const QModelIndex& index, int role) const {
  const SidebarNode* node = nodeAt(index);
  if (!node) return {};
  if (const auto* section = asSection(node)) {
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
      return QString::fromStdString(section->section.title.value_or(""));
    return {};
  }
  // asRow cannot give null here: a missing node and a header have both returned above.
  const auto& row = asRow(node)->row;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
      return QString::fromStdString(row.title);
    case Qt::ToolTipRole:
      return row.toolTip ? QVariant(QString::fromStdString(*row.toolTip)) : QVariant();
    default:
      return {};
  }
}

Qt::ItemFlags SidebarOutlineModel::flags(const QModelIndex& index) const {
  const SidebarNode* node = nodeAt(index);
  if (!node) return Qt::ItemIsDropEnabled;
  // Leaving out the selectable flag keeps headers out of the selection, which the controller
  // expects to hold rows.
  if (node->isSection()) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  // This flag decides whether a rename can open at all: edit refuses an index without it, even
  // when beginEditing forces the trigger.
  if (asRow(node)->row.isRenamable) flags |= Qt::ItemIsEditable;
  if (const auto* section = sectionOf(node); section && section->section.isReorderable) flags |= Qt::ItemIsDragEnabled;
  return flags;
}

QStringList SidebarOutlineModel::mimeTypes() const {
  return {QString::fromUtf8(kSidebarRowMIMEType.data(), qsizetype(kSidebarRowMIMEType.size()))};
}

QMimeData* SidebarOutlineModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.size() != 1) return nullptr;
  const auto* row = asRow(nodeAt(indexes.front()));
  if (!row) return nullptr;  // headers are never dragged
  const auto* section = sectionOf(row);
  if (!section || !section->section.isReorderable) return nullptr;
  // Ownership passes to the caller through the raw pointer Qt's signature asks for; startDrag
  // takes it straight back into a unique_ptr. The result is null when the id does not encode, and
  // then no drag starts.
  return makeSidebarRowMimeData(row->row.id).release();
}

// --- View

SidebarOutlineView::SidebarOutlineView(QWidget* parent) : QTreeView(parent) {
  setObjectName("SidebarOutlineView");
  setHeaderHidden(true);
  setFrameShape(QFrame::NoFrame);
  setRootIsDecorated(true);
  setIndentation(sidebarStyle::indentation);
  // Qt then measures one row and uses its height for all, so headers and rows have to stay equally
  // high.
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // No click or key opens an editor by itself; a rename starts through beginEditing only.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(false);
  setItemsExpandable(true);
  setAnimated(true);
  setAllColumnsShowFocus(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);  // the outline draws its own
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  // The pane's own background shows through.
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::AlternateBase, Qt::transparent);
  // Whatever Qt still paints as a highlight stays invisible.
  palette.setColor(QPalette::Highlight, Qt::transparent);
  setPalette(palette);
}

bool SidebarOutlineView::isSectionIndex(const QModelIndex& index) const {
  // An invalid index has no model, so the cast gives null and the answer is false.
  const auto* model = dynamic_cast<const SidebarOutlineModel*>(index.model());
  const SidebarNode* node = model ? model->nodeAt(index) : nullptr;
  return node && node->isSection();
}

void SidebarOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                                 const QModelIndex& index) const {
  const auto* model = dynamic_cast<const SidebarOutlineModel*>(index.model());
  const SidebarNode* node = model ? model->nodeAt(index) : nullptr;
  // Starts at the viewport's left edge and takes its full width, so the capsule is equally wide at
  // each depth of the tree.
  const QRectF rowRect(0, options.rect.top(), viewport()->width(), options.rect.height());
  if (const auto* section = asSection(node)) {
    // A header is painted whole here and returns before the base class runs, so neither the
    // delegate nor drawBranches takes part in it.
    paintSidebarHeader(*painter, rowRect, section->section.title.value_or(""));
    return;
  }
  if (selectionModel() && selectionModel()->isSelected(index)) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(sidebarStyle::selectionColor(isActiveWindow()));
    painter->drawRoundedRect(sidebarSelectionCapsule(rowRect), 4, 4);
    painter->restore();
  }
  QStyleOptionViewItem plain = options;
  // Qt's own highlight is off: the capsule above is the selection mark.
  plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
  QTreeView::drawRow(painter, plain, index);
}

void SidebarOutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  // Headers have no arrow; an expandable row a small chevron.
  if (isSectionIndex(index) || !model() || !model()->hasChildren(index)) return;
  const qreal size = 6;
  // With an indentation of 15 the centre lies 6.5 left of the rectangle's right edge (15 / 2 - 1).
  // Around it the expanded mark is 6 wide and 3 high and points down; the collapsed one is 3 wide
  // and 6 high and points right.
  const QPointF center(rect.right() - sidebarStyle::indentation / 2.0 + 1, rect.center().y() + 0.5);
  QPainterPath chevron;
  if (isExpanded(index)) {
    chevron.moveTo(center.x() - size / 2, center.y() - size / 4);
    chevron.lineTo(center.x(), center.y() + size / 4);
    chevron.lineTo(center.x() + size / 2, center.y() - size / 4);
  } else {
    chevron.moveTo(center.x() - size / 4, center.y() - size / 2);
    chevron.lineTo(center.x() + size / 4, center.y());
    chevron.lineTo(center.x() - size / 4, center.y() + size / 2);
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(sidebarStyle::headerColor(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter->drawPath(chevron);
  painter->restore();
}

QMenu* SidebarOutlineView::menuAt(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  // The order matters: the owner is first asked whether this spot has a menu, and only then told
  // that one is about to show, so it can prepare for the target before the caller pops the menu
  // up. Callers must check for null, which also comes back when no menu has been set.
  if (!hasMenuAtRow || !hasMenuAtRow(index)) return nullptr;
  if (willShowMenu) willShowMenu(index);
  setFocus(Qt::PopupFocusReason);
  return contextMenu_;
}

void SidebarOutlineView::mousePressEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  // Super with a left click asks for the context menu. Where the spot has none, the click carries
  // on below as an ordinary press.
  if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier)) {
    if (QMenu* menu = menuAt(position)) {
      menu->popup(event->globalPosition().toPoint());
      return;
    }
  }
  const QModelIndex index = indexAt(position);
  if (event->button() == Qt::LeftButton && isSectionIndex(index)) {
    // A header click neither selects nor starts a drag.
    if (onClickHeader) onClickHeader(index);
    return;
  }
  // Returning before the base class keeps a right click from changing the selection.
  if (event->button() == Qt::RightButton) return;  // the context menu event follows
  // Remembered for startDrag, which drags this row and not the selected one. A press below the
  // rows stores an invalid index, and startDrag then does nothing.
  pressed_ = index;
  QTreeView::mousePressEvent(event);
}

void SidebarOutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Each click of a header already toggled it; a row's double click is the
  // owner's (a rename), and rows never expand on it.
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || isSectionIndex(index)) return;
  if (index.isValid() && onDoubleClick) onDoubleClick(index);
}

void SidebarOutlineView::keyPressEvent(QKeyEvent* event) {
  // A key counts as handled when it changed the selection, so the two snapshots must be taken
  // around the base call. Down on the last row leaves the selection as it was, and so the key is
  // offered to the owner.
  const QModelIndexList before = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
  QTreeView::keyPressEvent(event);
  const QModelIndexList after = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
  if (before == after && onUnhandledKey) onUnhandledKey(event);
}

void SidebarOutlineView::contextMenuEvent(QContextMenuEvent* event) {
  QPoint position = event->pos();
  QPoint global = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // A menu asked for by keyboard belongs to the current row and not to the pointer: the row's
    // centre finds the target, and the menu opens 20 to the right of the row's start, at its
    // bottom edge. Without a visible current row there is no menu.
    const QRect rect = visualRect(currentIndex());
    if (!rect.isValid()) return;
    position = rect.center();
    global = viewport()->mapToGlobal(QPoint(rect.left() + 20, rect.bottom()));
  }
  if (QMenu* menu = menuAt(position)) {
    menu->popup(global);
    event->accept();
  }
}

QModelIndex SidebarOutlineView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // The cursor passes over headers to the next row in its direction, and
  // never rests on one.
  // Home and a page up that land on a header go on down to its first row;
  // End and a page down go back up to the row before it.
  QModelIndex next = QTreeView::moveCursor(action, modifiers);
  if (action == MoveDown || action == MoveNext || action == MoveHome || action == MovePageUp) {
    while (next.isValid() && isSectionIndex(next)) next = indexBelow(next);
  } else if (action == MoveUp || action == MovePrevious || action == MoveEnd || action == MovePageDown) {
    while (next.isValid() && isSectionIndex(next)) next = indexAbove(next);
  }
  // Walking off either end gives an invalid index, and the cursor then stays where it is. With the
  // first row under the first header current, Up lands on the header, finds nothing above it and
  // returns the current row.
  if (!next.isValid() || isSectionIndex(next)) return currentIndex();
  return next;
}

void SidebarOutlineView::keyboardSearch(const QString& search) {
  if (!model() || search.isEmpty()) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Keys typed within the system's input interval extend the search text; a longer pause starts a
  // new one.
  const bool continues = now - lastSearch_ < QApplication::keyboardInputInterval();
  lastSearch_ = now;
  search_ = continues ? search_ + search : search;
  // The rows shown, in order, from the one after the current (the current
  // one first while the search grows).
  std::vector<QModelIndex> rows;
  // indexBelow steps through laid-out rows only, so children of collapsed rows are not searched.
  for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index)) rows.push_back(index);
  if (rows.empty()) return;
  // A growing search starts on the current row, so typing "St" after "S" can stay on the row "S"
  // found. A fresh search starts one further, so repeating a letter after a pause moves on. With
  // five rows and the last one current, start is 5, and the remainder wraps it to row 0.
  std::size_t start = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == currentIndex()) start = continues ? i : i + 1;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const QModelIndex& index = rows[(start + n) % rows.size()];
    if (isSectionIndex(index)) continue;
    if (index.data(Qt::DisplayRole).toString().startsWith(search_, Qt::CaseInsensitive)) {
      setCurrentIndex(index);
      return;
    }
  }
}

bool SidebarOutlineView::beginEditing(const QModelIndex& index) {
  // AllEditTriggers forces the editor open although the view's own triggers are off. The result is
  // false when the model does not flag the row as editable.
  return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void SidebarOutlineView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab ends the rename; it never moves on to edit another row.
  if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
    hint = QAbstractItemDelegate::NoHint;
  QTreeView::closeEditor(editor, hint);
}

void SidebarOutlineView::startDrag(Qt::DropActions) {
  // Only the pressed row, and only when its section lets it be dragged;
  // nothing is removed from the model after the drag: the move is the
  // owner's to make.
  if (!pressed_.isValid() || !model()) return;
  // The model's mimeData is also the test of whether the row may be dragged: null, as for a row
  // whose section is not reorderable, ends it here. Otherwise the drag object takes over the data.
  std::unique_ptr<QMimeData> data(model()->mimeData({QModelIndex(pressed_)}));
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void SidebarOutlineView::setHighlight(SidebarDropHighlight highlight) {
  highlight_ = highlight;
  // The whole viewport is repainted because the old mark and the new one may lie far apart.
  viewport()->update();
}

void SidebarOutlineView::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag of rows, photos or files enters, wherever it starts: Qt sends
  // the moves that follow only to a widget that took the enter, and a drag
  // may well enter over a row that refuses it.
  const QMimeData* data = event->mimeData();
  const auto type = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
  if (!data || !(data->hasUrls() || data->hasFormat(type(kSidebarRowMIMEType)) ||
                 data->hasFormat(type(kDraggedProjectItemsMIMEType)))) {
    event->ignore();
    return;
  }
  // Runs the move logic at once, so the mark and the scrolling start with the enter. It may ignore
  // the event over a row that refuses the drop, so the accept has to come after it to have the
  // last word.
  dragMoveEvent(event);
  event->accept();
}

void SidebarOutlineView::followDragForScrolling(QPoint position) {
  const int margin = autoScrollMargin();
  // With a margin of 16 in a viewport 300 high, y from 0 to 15 gives -1 (up), 284 and beyond gives
  // 1 (down), and anything between gives 0, which stops the scrolling.
  dragScrollDirection_ = position.y() < margin ? -1 : position.y() >= viewport()->height() - margin ? 1 : 0;
  if (dragScrollDirection_ == 0 || !hasAutoScroll()) {
    stopDragScrolling();
  } else if (!dragScroll_.isActive()) {
    // Started only when idle: a restart on each move would put off the 50 ms tick for as long as
    // the pointer keeps moving.
    dragScroll_.start(50, this);
  }
}

void SidebarOutlineView::stopDragScrolling() {
  dragScroll_.stop();
  dragScrollDirection_ = 0;
}

void SidebarOutlineView::timerEvent(QTimerEvent* event) {
  // The base class runs timers of its own through this same event, so a foreign id must be passed
  // on.
  if (event->timerId() != dragScroll_.timerId()) {
    QTreeView::timerEvent(event);
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  const int before = bar->value();
  // The step is at least 1, so an unchanged value below can only mean that the bar has reached its
  // end; the timer then stops instead of ticking on for nothing.
  bar->setValue(before + dragScrollDirection_ * std::max(1, bar->singleStep()));
  if (bar->value() == before) stopDragScrolling();
}

void SidebarOutlineView::dragMoveEvent(QDragMoveEvent* event) {
  // Comes before the drop is judged, so a drag can scroll past rows that refuse it.
  followDragForScrolling(event->position().toPoint());
  SidebarDropHighlight highlight;
  const SidebarDropValidation validation =
      validateDrop ? validateDrop(*event->mimeData(), event->position().toPoint(), &highlight)
                   : SidebarDropValidation{};
  switch (validation.operation) {
    case SidebarDropValidation::Operation::none:
      setHighlight({});
      event->ignore();
      return;
    case SidebarDropValidation::Operation::move:
      event->setDropAction(Qt::MoveAction);
      break;
    case SidebarDropValidation::Operation::copy:
      event->setDropAction(Qt::CopyAction);
      break;
  }
  setHighlight(highlight);
  // Plain accept keeps the action chosen above; acceptProposedAction would put the proposed one
  // back.
  event->accept();
}

void SidebarOutlineView::dragLeaveEvent(QDragLeaveEvent* event) {
  stopDragScrolling();
  setHighlight({});
  event->accept();
}

void SidebarOutlineView::dropEvent(QDropEvent* event) {
  // The scrolling and the mark are cleared before acceptDrop, whose callbacks may lead to a new
  // list and so to other rows under the old rectangle.
  stopDragScrolling();
  setHighlight({});
  if (acceptDrop && acceptDrop(*event->mimeData(), event->position().toPoint())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void SidebarOutlineView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  if (highlight_.kind == SidebarDropHighlight::Kind::none) return;
  // Opened only after the base class has finished, since a widget takes one active painter at a
  // time; it also puts the mark on top of the rows.
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = sidebarStyle::dropHighlightColor();
  switch (highlight_.kind) {
    case SidebarDropHighlight::Kind::outline:
      painter.setPen(QPen(accent, 2));
      painter.setBrush(Qt::NoBrush);
      // Moved in by 1 on each side so that the pen, 2 wide, is not cut off at the viewport's edge.
      painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 4, 4);
      break;
    case SidebarDropHighlight::Kind::onRow:
      painter.setPen(QPen(accent, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(sidebarSelectionCapsule(QRectF(0, highlight_.rect.top(), viewport()->width(),
                                                             highlight_.rect.height())),
                              4, 4);
      break;
    case SidebarDropHighlight::Kind::between: {
      // Only the top and left of the rectangle count here; validateDrop gives it no height. The
      // circle reaches 3 to the right of the left edge, and the line starts at 4, just clear of
      // it.
      const qreal y = highlight_.rect.top();
      painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(highlight_.rect.left() + 4, y), QPointF(viewport()->width() - 10, y));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QPointF(highlight_.rect.left(), y), 3, 3);
      break;
    }
    case SidebarDropHighlight::Kind::none:
      break;
  }
}

// --- Controller

SidebarOutlineViewController::SidebarOutlineViewController(SidebarList list, QWidget* parent)
    : list_(std::move(list)),
      expandedIds_{SidebarItemID{SidebarItemID::Folders{}}, SidebarItemID{SidebarItemID::PhotosLibrary{}}},
      view_(new SidebarOutlineView(parent)),
      model_(new SidebarOutlineModel(view_)),
      delegate_(new SidebarCellDelegate(view_)) {
  // The controller becomes a child of the view, as the model and the delegate already are, so
  // deleting the view deletes all three.
  setParent(view_);
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);

  // The callbacks are stored in the view and the delegate and may still be called while these are
  // torn down. The QPointer reads null once the controller is gone, and each callback checks it
  // first.
  QPointer<SidebarOutlineViewController> self(this);
  view_->onUnhandledKey = [self](QKeyEvent* event) {
    if (self && self->onUnhandledKey) self->onUnhandledKey(event);
  };
  view_->onClickHeader = [self](const QModelIndex& index) {
    if (!self || !asSection(self->model_->nodeAt(index))) return;
    self->view_->setAnimated(true);
    // Only the view is told; its expanded and collapsed signals then update collapsedSections_, so
    // a click and any other way of folding are recorded alike.
    self->view_->setExpanded(index, !self->view_->isExpanded(index));
  };
  view_->onDoubleClick = [self](const QModelIndex& index) {
    if (self) self->doubleClicked(index);
  };
  view_->hasMenuAtRow = [self](const QModelIndex& index) {
    if (!self) return false;
    // The area below the rows has no target and therefore no menu.
    const auto target = self->menuTarget(index);
    return target && self->hasMenu && self->hasMenu(*target);
  };
  view_->willShowMenu = [self](const QModelIndex& index) {
    if (self && self->willShowMenu) self->willShowMenu(self->menuTarget(index));
  };
  view_->validateDrop = [self](const QMimeData& data, const QPoint& position, SidebarDropHighlight* highlight) {
    return self ? self->validateDrop(data, position, highlight) : SidebarDropValidation{};
  };
  view_->acceptDrop = [self](const QMimeData& data, const QPoint& position) {
    return self && self->acceptDrop(data, position);
  };
  delegate_->onCommitEdit = [self](const SidebarNode* node, const std::string& title) {
    const auto* row = asRow(node);
    if (self && row && self->onRename) self->onRename(row->row.id, title);
  };
  connect(view_, &QTreeView::expanded, this, &SidebarOutlineViewController::expanded);
  connect(view_, &QTreeView::collapsed, this, &SidebarOutlineViewController::collapsed);
  // Has to follow setModel, which creates the selection model being connected to.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SidebarOutlineViewController::selectionChanged);
  reload();
}

SidebarOutlineViewController::~SidebarOutlineViewController() = default;

QMenu* SidebarOutlineViewController::contextMenu() const { return view_->contextMenu(); }
void SidebarOutlineViewController::setContextMenu(QMenu* menu) { view_->setContextMenu(menu); }

void SidebarOutlineViewController::setList(SidebarList list) {
  if (list == list_) return;
  // Compared before the move below, which replaces list_ and empties the argument.
  const bool sameShape = list.hasSameShape(list_);
  list_ = std::move(list);
  if (sameShape) {
    updateInPlace();
  } else {
    reload();
  }
}

void SidebarOutlineViewController::reload() {
  // Mutes selectionChanged during the rebuild; without it, putting the selection back would reach
  // onSelect as if the user had chosen the row.
  isApplyingSelection_ = true;
  model_->reset(makeNodes(list_));
  // Expansion comes back without animation: sections unless the user
  // collapsed them, rows the user (or the owner's selection) expanded, also
  // below collapsed parents.
  const bool animated = view_->isAnimated();
  view_->setAnimated(false);
  // The reset wiped the view's own expansion, but both sets hold ids and not nodes, so they still
  // apply to the new nodes. An id that is no longer in the list simply matches nothing.
  std::function<void(const SidebarNode&)> restore = [&](const SidebarNode& node) {
    const QModelIndex index = model_->indexOf(&node);
    if (const auto* section = asSection(&node)) {
      if (!collapsedSections_.count(section->section.id)) view_->setExpanded(index, true);
    } else if (expandedIds_.count(asRow(&node)->row.id)) {
      view_->setExpanded(index, true);
    }
    for (const auto& child : node.children) restore(*child);
  };
  for (const auto& node : model_->nodes()) restore(*node);
  applySelection();
  view_->setAnimated(animated);
  isApplyingSelection_ = false;
}

void SidebarOutlineViewController::pair(SidebarNode& node, const SidebarList::Row& row) {
  // The cast needs a row node. Callers pass children of headers or rows, or top-level nodes of
  // untitled sections, and rely on the list having kept its shape.
  auto& rowNode = static_cast<SidebarRowNode&>(node);
  if (rowNode.row == row) return;  // nothing changed in this subtree
  // Only a row whose own content changed is told; a change deep in its
  // children is told by the child.
  const bool contentChanged = !sameContent(rowNode.row, row);
  rowNode.row = row;
  // The row being renamed is stored but not announced: dataChanged would make the view reload the
  // open editor and overwrite what the user has typed.
  if (contentChanged && delegate_->editingNode() != &node) model_->rowChanged(&node);
  const std::size_t n = std::min(node.children.size(), row.children.size());
  for (std::size_t i = 0; i < n; ++i) pair(*node.children[i], row.children[i]);
}

void SidebarOutlineViewController::updateInPlace() {
  const auto& nodes = model_->nodes();
  // The cursor runs over top-level nodes in the order makeNodes laid them out: a titled section
  // uses up one node, its header, and an untitled one uses one for each row. After an untitled
  // section of two rows, the next header is node 2.
  std::size_t cursor = 0;
  for (const auto& section : list_.sections) {
    if (cursor >= nodes.size()) break;
    if (section.title) {
      SidebarNode& header = *nodes[cursor];
      const std::size_t n = std::min(header.children.size(), section.rows.size());
      for (std::size_t i = 0; i < n; ++i) pair(*header.children[i], section.rows[i]);
      ++cursor;
    } else {
      for (std::size_t i = 0; i < section.rows.size() && cursor < nodes.size(); ++i, ++cursor)
        pair(*nodes[cursor], section.rows[i]);
    }
  }
}

const SidebarRowNode* SidebarOutlineViewController::findRow(const SidebarItemID& id) const {
  return findIn(model_->nodes(), id);
}

void SidebarOutlineViewController::expandAncestors(const SidebarNode* node) {
  std::vector<const SidebarNode*> ancestors;
  for (const SidebarNode* parent = node->parent; parent; parent = parent->parent) ancestors.push_back(parent);
  const bool animated = view_->isAnimated();
  view_->setAnimated(false);
  // Runs from the outermost ancestor inwards, so each one is on show before it is opened itself.
  // The expanded slot records these like the user's own expansions, so they come back after a
  // reload.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) view_->setExpanded(model_->indexOf(*it), true);
  view_->setAnimated(animated);
}

void SidebarOutlineViewController::setSelectedId(SidebarItemID id) {
  if (id == selectedId_) return;
  // The id is kept even when no row has it yet; a later reload selects the row once the list
  // contains it. Selecting this way does not call onSelect, so the owner gets no echo of its own
  // change.
  selectedId_ = std::move(id);
  applySelection();
}

void SidebarOutlineViewController::applySelection() {
  const SidebarRowNode* node = findRow(selectedId_);
  if (!node) return;
  expandAncestors(node);
  const QModelIndex index = model_->indexOf(node);
  // Saved and put back instead of simply cleared, because reload calls this with the flag already
  // set and still needs it afterwards.
  const bool wasApplying = isApplyingSelection_;
  isApplyingSelection_ = true;
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  isApplyingSelection_ = wasApplying;
  view_->scrollTo(index);
}

void SidebarOutlineViewController::selectionChanged() {
  if (isApplyingSelection_) return;
  const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) {
    // The outline never shows an empty selection: a click below the rows,
    // or Control with a click or Space, would clear a tree view's. The row
    // of the selected item comes back, where it is, and nothing is reported.
    if (const SidebarRowNode* node = findRow(selectedId_)) {
      isApplyingSelection_ = true;
      view_->selectionModel()->setCurrentIndex(model_->indexOf(node), QItemSelectionModel::ClearAndSelect);
      isApplyingSelection_ = false;
    }
    return;
  }
  const auto* row = asRow(model_->nodeAt(selected.front()));
  if (!row) return;
  // A copy, not a reference: onSelect may lead the owner to set a new list, which frees the node
  // the id came from.
  const SidebarItemID id = row->row.id;
  setSelectedId(id);
  if (onSelect) onSelect(id);
}

void SidebarOutlineViewController::expanded(const QModelIndex& index) {
  const SidebarNode* node = model_->nodeAt(index);
  if (const auto* section = asSection(node)) {
    // Sections are remembered when collapsed and rows when expanded, so a section not seen before
    // starts open and a new row starts closed. Only changes to rows are reported to the owner.
    collapsedSections_.erase(section->section.id);
  } else if (const auto* row = asRow(node)) {
    expandedIds_.insert(row->row.id);
    if (onExpansionChange) onExpansionChange(expandedIds_);
  }
}

void SidebarOutlineViewController::collapsed(const QModelIndex& index) {
  const SidebarNode* node = model_->nodeAt(index);
  if (const auto* section = asSection(node)) {
    collapsedSections_.insert(section->section.id);
  } else if (const auto* row = asRow(node)) {
    expandedIds_.erase(row->row.id);
    if (onExpansionChange) onExpansionChange(expandedIds_);
  }
}

void SidebarOutlineViewController::doubleClicked(const QModelIndex& index) {
  const auto* row = asRow(model_->nodeAt(index));
  if (row && row->row.isRenamable) startRenaming(row);
}

void SidebarOutlineViewController::startRenaming(const SidebarRowNode* node) {
  const QModelIndex index = model_->indexOf(node);
  if (!index.isValid()) return;
  view_->setFocus(Qt::OtherFocusReason);
  view_->beginEditing(index);
}

bool SidebarOutlineViewController::beginRenaming(const SidebarItemID& id) {
  const SidebarRowNode* node = findRow(id);
  if (!node) return false;
  expandAncestors(node);
  const QModelIndex index = model_->indexOf(node);
  view_->scrollTo(index);
  // Checked after the ancestors are opened and the row scrolled to, so those changes stay even
  // when the rename cannot start. The caller gets true only if an editor really opened.
  if (!view_->isVisible()) return false;  // no cell on screen to edit in
  view_->setFocus(Qt::OtherFocusReason);
  return view_->beginEditing(index);
}

std::optional<SidebarMenuTarget> SidebarOutlineViewController::menuTarget(const QModelIndex& index) const {
  const SidebarNode* node = model_->nodeAt(index);
  if (const auto* section = asSection(node)) return SidebarMenuTarget::section(section->section.id);
  if (const auto* row = asRow(node)) return SidebarMenuTarget::row(row->row.id);
  return std::nullopt;
}

SidebarDropLocation SidebarOutlineViewController::dropLocation(const QPoint& position) const {
  const QModelIndex index = view_->indexAt(position);
  const SidebarNode* node = model_->nodeAt(index);
  // The empty area below the rows: the outline itself.
  if (!node) return SidebarDropLocation::root();
  auto locationOf = [](const SidebarNode* parent, std::int64_t childIndex) {
    // No parent means the top level, whose child positions belong to the outline itself.
    if (!parent) return SidebarDropLocation::root(childIndex);
    if (const auto* section = asSection(parent)) return SidebarDropLocation::section(section->section.id, childIndex);
    return SidebarDropLocation::row(asRow(parent)->row.id, childIndex);
  };
  // Near a row's top or bottom edge the drop falls between rows, as Qt's
  // own views measure it.
  const QRect rect = view_->visualRect(index);
  // A row 25 high gives 25 / 5.5 = 4.5, cut to 4. With its top at 100 and its bottom at 124, y
  // from 100 to 103 falls before the row, 121 to 124 after it, and 104 to 120 on it. The clamp
  // keeps an edge zone of 2 to 12 for other heights.
  const int margin = std::clamp(int(rect.height() / 5.5), 2, 12);
  const int y = position.y();
  if (y - rect.top() < margin) return locationOf(node->parent, node->indexInParent);
  if (rect.bottom() - y < margin) {
    // Under an open row the next thing on screen is its first child, so the gap belongs to the
    // row's children at 0; under a closed one it belongs to the siblings, one place further on.
    if (view_->isExpanded(index) && !node->children.empty()) return locationOf(node, 0);
    return locationOf(node->parent, node->indexInParent + 1);
  }
  return locationOf(node, SidebarDropLocation::onItem);
}

SidebarDropValidation SidebarOutlineViewController::validateDrop(const QMimeData& data, const QPoint& position,
                                                                 SidebarDropHighlight* highlight) {
  const SidebarDropLocation location = dropLocation(position);
  const SidebarDropValidation validation =
      validateSidebarDrop(list_, location, sidebarDragContents(data), projectUUID);
  // A refused drop leaves highlight untouched, so the caller's default of no mark stands.
  if (!highlight || validation.operation == SidebarDropValidation::Operation::none) return validation;
  if (validation.retargetsToOutline) {
    highlight->kind = SidebarDropHighlight::Kind::outline;
    return validation;
  }
  const QModelIndex index = view_->indexAt(position);
  const QRect rect = view_->visualRect(index);
  if (location.isOnItem()) {
    *highlight = {SidebarDropHighlight::Kind::onRow, rect};
  } else {
    // The line sits at the edge the drop falls on, indented as the rows it
    // goes between.
    const bool above = position.y() - rect.top() < rect.height() / 2;
    // QRect's bottom is the last pixel inside, hence the 1: a row with top 100 and height 25 has
    // bottom 124 and draws its line at 125. That is the top of the next row, so both sides of a
    // gap show the same line.
    const int y = above ? rect.top() : rect.bottom() + 1;
    *highlight = {SidebarDropHighlight::Kind::between, QRect(rect.left(), y, rect.width(), 0)};
  }
  return validation;
}

bool SidebarOutlineViewController::acceptDrop(const QMimeData& data, const QPoint& position) {
  const SidebarDragContents contents = sidebarDragContents(data);
  SidebarDropLocation location = dropLocation(position);
  // Judged afresh and not by the result of the last move, since the list may have changed in
  // between.
  const SidebarDropValidation validation = validateSidebarDrop(list_, location, contents, projectUUID);
  if (validation.operation == SidebarDropValidation::Operation::none) return false;
  // The rules have moved the drop from the row to the whole outline, so the location must follow
  // before the drop is worked out; otherwise the result would still be aimed at the row under the
  // pointer.
  if (validation.retargetsToOutline) location = SidebarDropLocation::root();
  const auto drop = acceptSidebarDrop(location, contents, projectUUID);
  if (!drop) return false;
  // A drop is exactly one of these kinds, so at most one callback runs. It counts as taken even
  // when the owner has not set that callback.
  if (const auto* move = std::get_if<SidebarDrop::move>(&drop->value)) {
    if (onMove) onMove(move->id, move->index);
  } else if (const auto* photos = std::get_if<SidebarDrop::photoItems>(&drop->value)) {
    if (onDropPhotoItems) onDropPhotoItems(photos->id, photos->items);
  } else if (const auto* urls = std::get_if<SidebarDrop::urls>(&drop->value)) {
    if (onDropURLs) onDropURLs(urls->id, urls->fileURLs);
  }
  return true;
}

}  // namespace pelora
