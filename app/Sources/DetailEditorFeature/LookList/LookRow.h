// What the rows of the looks column share: the store they send to, the
// highlight of the look the open photo uses, and the pointer handling of a
// row: hover, a click, a double click (which also counts its first click),
// a drag once the pointer travels the platform's drag distance with the
// button down, and a context menu.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/LooksListFeature.h"
#include "FeatureStore/Store.h"

class QMenu;
class QMimeData;

namespace pelora {
class DropInfo;
}

namespace pelora {

class ChickletRow;
class DragIcon;
class EditableTextField;

using LooksListStore = StoreView<LooksListFeature::State, LooksListFeature::Action>;

// Which row shows the open photo's look: none without a photo or with a
// modified look; the base slot (`isBase`) for no reference; else the look.
struct LookHighlight {
  bool isBase = false;
  std::optional<std::int64_t> lookId;
  bool operator==(const LookHighlight&) const = default;
};
LookHighlight lookHighlight(const std::optional<ResolvedPhoto>& photo);

// The looks list as the lists observe it, compared out of line: a list's
// unit then never compiles the comparison of every look's graph.
bool sameLooks(const LooksList::Value& a, const LooksList::Value& b);
struct ObservedLooks {
  LooksList::Value value;
  friend bool operator==(const ObservedLooks& a, const ObservedLooks& b) { return sameLooks(a.value, b.value); }
};

// The name a row shows: the document's, or "Untitled".
QString shownLookName(const LookListItem& item);

// Takes `widget` to `opacity` on the lists' spring (response 0.5 s, damping
// 0.85), at once when the desktop asks for reduced motion; and the opacity
// it is taken to (1 before any call).
void fadeLookRow(QWidget* widget, double opacity);
double lookRowOpacity(const QWidget* widget);

// Loads the drop's look documents and sends one import for each, in the
// drop's order, with `position` and `shortcut`; answers at once whether the
// drop offers any. Ends the recorded look drag.
bool importDroppedLookDocuments(const DropInfo& info, const LooksListStore& store,
                                std::optional<std::int64_t> position, std::optional<LookShortcut> shortcut);
// Ends the recorded look drag (a drop took it).
void clearDraggedLook();

// Takes a row out of its list at once and deletes it once control is back
// in the event loop: a row may be replaced from inside its own handlers.
void discardLookRow(QWidget* row);

class LookRow : public QWidget {
 public:
  bool isHover() const { return isHover_; }

  // The row's menu, made afresh (none for a row without one); a context
  // menu event shows it.
  virtual QMenu* makeContextMenu() { return nullptr; }
  // The drag's data (none: the row cannot be dragged).
  virtual QMimeData* makeDragData() { return nullptr; }

 protected:
  LookRow(LooksListStore store, QWidget* parent);
  ~LookRow() override;

  // Shows `row` as the whole row.
  void setRow(ChickletRow* row);
  ChickletRow* row() const { return row_; }
  // Draws the row selected while the open photo's look is `lookId` (none:
  // the base look), else primary.
  void followHighlight(std::optional<std::int64_t> lookId, bool isBase);

  virtual void clicked() {}
  // After `clicked` for the first click.
  virtual void doubleClicked() {}
  virtual void hoverChanged() {}

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

  LooksListStore store_;

 private:
  ChickletRow* row_ = nullptr;
  bool isHover_ = false;
  std::optional<QPoint> pressedAt_;
  bool releaseEndsDoubleClick_ = false;
  ObservationToken highlight_;
};

// A row of one look: its name, renamable in place (a double click or the
// menu's "Rename"; the text as submitted, trimmed, goes to `onSubmitRename`),
// the drag handle while the pointer is over it, and the look's drag. A
// click applies the look.
class NamedLookRow : public LookRow {
 public:
  const LookListItem& item() const { return item_; }
  EditableTextField* nameField() const { return nameField_; }
  DragIcon* dragIcon() const { return dragIcon_; }
  bool isEditing() const { return isEditing_; }
  void startRenaming();

  QMimeData* makeDragData() override;

 protected:
  NamedLookRow(LooksListStore store, LookListItem item, QWidget* parent);
  // Makes the row: `leading` (if any) 5 before the name field.
  void build(int inset, QWidget* leading);
  // "Rename" and "Duplicate".
  void addRenameEntries(QMenu* menu);
  // A divider, "Remove" (destructive), a divider, "Export Look…".
  void addRemoveAndExportEntries(QMenu* menu);

  void clicked() override;
  void doubleClicked() override;
  void hoverChanged() override;

 private:
  LookListItem item_;
  EditableTextField* nameField_ = nullptr;
  DragIcon* dragIcon_ = nullptr;
  bool isEditing_ = false;
};

}  // namespace pelora
