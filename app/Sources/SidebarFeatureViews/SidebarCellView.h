// How one sidebar row looks: the cell (icon, title and count badge, drawn by
// a delegate of the outline) and the row behind it (the selection capsule and
// a section's upper-case header). Inline rename goes through the delegate's
// line edit; what it commits is reported, never written into the model.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <string>

#include "SidebarFeature/SidebarList.h"

class QPainter;

namespace pelora {

class SidebarNode;

// Fonts and colours of the sidebar, each made once on first use.
namespace sidebarStyle {
const QFont& titleFont();   // system font, 12, regular
const QFont& badgeFont();   // system font, 11, regular (digits of one width)
const QFont& headerFont();  // system font, 12, medium
QColor titleColor();         // gray90, also the default symbol colour
QColor dimmedTitleColor();   // gray55
QColor badgeColor();         // gray55
QColor dimmedBadgeColor();   // gray32
QColor selectedBadgeColor(); // gray74
QColor capsuleColor();       // gray18
QColor headerColor();        // gray55
// The selection capsule: gray23 in the active window, else gray18.
QColor selectionColor(bool windowIsActive);
QColor symbolColor(const std::optional<SidebarList::Color>& color);
// The mark of where a hovering drop would land: the accent green.
QColor dropHighlightColor();
inline constexpr int rowHeight = 25;
inline constexpr int indentation = 15;
}  // namespace sidebarStyle

// What a cell draws, in the cell's coordinates: laid out once per paint from
// the row and whether its row is selected.
struct SidebarCellDrawing {
  std::optional<QRectF> icon;  // the symbol's box; none without an icon
  QRectF titleField;           // where the title (and the rename field) sits
  QRectF title;                // the drawn title: its height, centred
  QString titleText;
  QColor titleColor;
  QString badgeText;           // empty: no count drawn
  QRectF badge;                // the drawn count, right-aligned
  QColor badgeColor;
  std::optional<QRectF> capsule;  // the count's capsule, gray18
};

// The count as the user's locale writes a whole number, with grouping
// separators; empty for none and for 0.
QString sidebarBadgeText(const std::optional<std::int64_t>& badge);
SidebarCellDrawing sidebarCellDrawing(const SidebarList::Row& row, const QRectF& cell, bool selected);
void paintSidebarCell(QPainter& painter, const SidebarList::Row& row, const SidebarCellDrawing& drawing);

// The capsule behind a selected row, in the row's coordinates.
QRectF sidebarSelectionCapsule(const QRectF& rowRect);
// A section header: its title upper-cased at 12 from the row's leading edge,
// its baseline box ending 5 above the row's bottom.
void paintSidebarHeader(QPainter& painter, const QRectF& rowRect, const std::string& title);

// The outline's delegate: paints row nodes, and opens a line edit over the
// title for a rename. The edit ends once: Return, Tab or losing focus commit
// the trimmed text when it is not empty and differs from the title the edit
// began with; Escape restores and reports nothing.
class SidebarCellDelegate : public QStyledItemDelegate {
 public:
  explicit SidebarCellDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  // A committed rename: the row being renamed and its new title.
  std::function<void(const SidebarNode* node, const std::string& title)> onCommitEdit;
  // The row whose rename is open; none otherwise.
  const SidebarNode* editingNode() const { return editing_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 private:
  mutable const SidebarNode* editing_ = nullptr;
  mutable QString titleBeforeEditing_;
};

}  // namespace pelora
