// The sidebar outline: a tree view over a model whose items are the nodes
// this controller builds from each `SidebarList` it is given. It decides
// between doing nothing (an equal list), refreshing rows in place (an equal
// shape) and a full reload (anything else); keeps its own expansion state
// across reloads; applies its owner's selection without feeding it back as
// a user selection; and reports the user's gestures through hooks, each a
// no-op while unset.
#pragma once

#include <QAbstractItemModel>
#include <QBasicTimer>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Coding/UUID.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "SidebarFeature/SidebarDrops.h"
#include "SidebarFeature/SidebarList.h"
#include "SidebarFeature/SidebarMenuTarget.h"
#include "URL/URL.h"

class QMenu;

namespace pelora {

class SidebarCellDelegate;
class SidebarOutlineViewController;

// An item of the outline: a section header or a row. A node keeps its
// identity through in-place updates; a full reload replaces every node.
class SidebarNode {
 public:
  virtual ~SidebarNode() = default;
  SidebarNode* parent = nullptr;  // none for top-level nodes
  int indexInParent = 0;          // among the parent's children, or the top level
  std::vector<std::unique_ptr<SidebarNode>> children;

  virtual bool isSection() const = 0;
};

class SidebarSectionNode final : public SidebarNode {
 public:
  explicit SidebarSectionNode(SidebarList::Section section) : section(std::move(section)) {}
  SidebarList::Section section;
  bool isSection() const override { return true; }
};

class SidebarRowNode final : public SidebarNode {
 public:
  explicit SidebarRowNode(SidebarList::Row row) : row(std::move(row)) {}
  SidebarList::Row row;
  bool isSection() const override { return false; }
};

// The outline's model: one column; an index's internal pointer is its node.
// Rows of reorderable sections can be dragged, carrying their id.
class SidebarOutlineModel : public QAbstractItemModel {
 public:
  explicit SidebarOutlineModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

  const std::vector<std::unique_ptr<SidebarNode>>& nodes() const { return nodes_; }
  // Replaces every node (a model reset).
  void reset(std::vector<std::unique_ptr<SidebarNode>> nodes);
  // Tells the views that `node`'s row changed.
  void rowChanged(const SidebarNode* node);

  SidebarNode* nodeAt(const QModelIndex& index) const;
  QModelIndex indexOf(const SidebarNode* node) const;
  // The section holding `node` (itself for a section), walking up.
  const SidebarSectionNode* sectionOf(const SidebarNode* node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

 private:
  std::vector<std::unique_ptr<SidebarNode>> nodes_;
};

// What a drag hovering the outline would do: where it lands and how it is
// shown.
struct SidebarDropHighlight {
  enum class Kind { none, outline, onRow, between };
  Kind kind = Kind::none;
  QRect rect;  // the row (onRow), or the line's row edge (between)
};

// The tree view: no header, its own painting of rows, headers and branch
// arrows, header clicks that toggle, a type-select that skips headers, and
// the context menu on a right click, a Meta click (Meta plays Control) and
// the Menu key.
class SidebarOutlineView : public QTreeView {
 public:
  explicit SidebarOutlineView(QWidget* parent = nullptr);

  // Installed by the controller; each does nothing while unset.
  std::function<void(QKeyEvent*)> onUnhandledKey;
  std::function<void(const QModelIndex&)> onClickHeader;
  std::function<void(const QModelIndex&)> onDoubleClick;
  std::function<bool(const QModelIndex&)> hasMenuAtRow;
  std::function<void(const QModelIndex&)> willShowMenu;
  // The drop rules, applied to a drag at a position.
  std::function<SidebarDropValidation(const QMimeData&, const QPoint&, SidebarDropHighlight*)> validateDrop;
  std::function<bool(const QMimeData&, const QPoint&)> acceptDrop;

  QMenu* contextMenu() const { return contextMenu_; }
  void setContextMenu(QMenu* menu) { contextMenu_ = menu; }
  // The menu for a click at `position` (viewport coordinates), after the
  // hooks had their say; none when the row there has no menu.
  QMenu* menuAt(const QPoint& position);
  const SidebarDropHighlight& dropHighlight() const { return highlight_; }

  // Opens the rename editor of `index`; whether it opened.
  bool beginEditing(const QModelIndex& index);
  // A search over the rows' titles from the row after the current one,
  // never landing on a header.
  void keyboardSearch(const QString& search) override;

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  bool isSectionIndex(const QModelIndex& index) const;
  void setHighlight(SidebarDropHighlight highlight);
  // A drag held near the top or bottom edge scrolls the outline, so rows
  // out of sight can still be reached.
  void followDragForScrolling(QPoint position);
  void stopDragScrolling();

  QMenu* contextMenu_ = nullptr;
  QPersistentModelIndex pressed_;
  SidebarDropHighlight highlight_;
  QString search_;
  qint64 lastSearch_ = 0;
  QBasicTimer dragScroll_;
  int dragScrollDirection_ = 0;
};

class SidebarOutlineViewController : public QObject {
 public:
  explicit SidebarOutlineViewController(SidebarList list, QWidget* parent = nullptr);
  ~SidebarOutlineViewController() override;

  const SidebarList& list() const { return list_; }
  // Nothing for an equal list; rows refreshed in place for an equal shape;
  // else a full reload.
  void setList(SidebarList list);

  std::function<void(const SidebarItemID&)> onSelect;
  std::function<void(const SidebarItemID&, const std::string&)> onRename;
  std::function<void(const SidebarItemID&, std::int64_t index)> onMove;
  std::function<void(const std::optional<SidebarItemID>&, const DraggedProjectItems&)> onDropPhotoItems;
  std::function<void(const std::optional<SidebarItemID>&, const std::vector<URL>&)> onDropURLs;
  std::function<void(const std::optional<SidebarMenuTarget>&)> willShowMenu;
  std::function<bool(const SidebarMenuTarget&)> hasMenu;
  std::function<void(const std::unordered_set<SidebarItemID>&)> onExpansionChange;
  std::function<void(QKeyEvent*)> onUnhandledKey;

  // The outline's context menu (owned by whoever made it).
  QMenu* contextMenu() const;
  void setContextMenu(QMenu* menu);

  std::optional<UUID> projectUUID;

  const std::unordered_set<SidebarItemID>& expandedIds() const { return expandedIds_; }
  const std::set<SidebarList::SectionID>& collapsedSections() const { return collapsedSections_; }

  const SidebarItemID& selectedId() const { return selectedId_; }
  // A different value selects and reveals its row (`applySelection`); an
  // equal one does nothing.
  void setSelectedId(SidebarItemID id);
  void applySelection();

  // Starts inline editing of the row `id`, revealing it; whether editing
  // began (not for a missing row or an outline that is not shown).
  bool beginRenaming(const SidebarItemID& id);

  SidebarOutlineView* outlineView() const { return view_; }
  SidebarOutlineModel* model() const { return model_; }
  SidebarCellDelegate* delegate() const { return delegate_; }

  // The row node of `id`, depth-first; none when the list has no such row.
  const SidebarRowNode* findRow(const SidebarItemID& id) const;
  // The menu target of a model index: a section or a row; none for no item.
  std::optional<SidebarMenuTarget> menuTarget(const QModelIndex& index) const;
  // Where a drop at `position` of the viewport is proposed.
  SidebarDropLocation dropLocation(const QPoint& position) const;

 private:
  void reload();
  void updateInPlace();
  void pair(SidebarNode& node, const SidebarList::Row& row);
  void expanded(const QModelIndex& index);
  void collapsed(const QModelIndex& index);
  void selectionChanged();
  void doubleClicked(const QModelIndex& index);
  void startRenaming(const SidebarRowNode* node);
  void expandAncestors(const SidebarNode* node);
  SidebarDropValidation validateDrop(const QMimeData& data, const QPoint& position, SidebarDropHighlight* highlight);
  bool acceptDrop(const QMimeData& data, const QPoint& position);

  SidebarList list_;
  std::unordered_set<SidebarItemID> expandedIds_;
  std::set<SidebarList::SectionID> collapsedSections_;
  SidebarItemID selectedId_ = SidebarItemID::allPhotos();
  bool isApplyingSelection_ = false;
  SidebarOutlineView* view_;
  SidebarOutlineModel* model_;
  SidebarCellDelegate* delegate_;
};

}  // namespace pelora
