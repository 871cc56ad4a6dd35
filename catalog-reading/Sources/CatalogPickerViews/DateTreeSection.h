// The "Dates" section of a picker sidebar, for the sources' sidebar models:
// a collapsible header row, the years with their months and days under it
// (each with the symbol "calendar" and its photo count), and "No Date"
// (symbol "calendar.badge.exclamationmark") when some photos have no
// capture date. Every row carries the tag its source's selection uses;
// choosing a row selects that tag. Also the delegate that draws sidebar rows
// with their symbol and count badge.
#pragma once

#include <QStandardItem>
#include <QStyledItemDelegate>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

#include "CatalogPicker/Shared/DateTree.h"

class QStandardItemModel;
class QTreeView;

namespace pelora {

namespace SidebarRoles {
// The source's selection tag of a row (none on section headers).
inline constexpr int tag = Qt::UserRole + 1;
// The photo count shown in the row's badge (none: no badge).
inline constexpr int count = Qt::UserRole + 2;
// The symbol name drawn before the title.
inline constexpr int symbol = Qt::UserRole + 3;
// True on section headers ("Folders", "Dates", ...).
inline constexpr int isSection = Qt::UserRole + 4;
}  // namespace SidebarRoles

// A sidebar row: `title` with `symbol`, a count badge, selectable with `tag`.
QStandardItem* makeSidebarRow(const QString& title, const char* symbol, std::int64_t count, QVariant tag);
// A section header row: a title, not selectable, holding its rows.
QStandardItem* makeSidebarSection(const QString& title);

struct DateTreeSection {
  // Appends the section to `model` and answers its header row (to expand
  // it: the section starts open).
  static QStandardItem* append(QStandardItemModel& model, const std::vector<DateTreeRow>& rows,
                               std::int64_t undatedPhotoCount, QVariant undated,
                               const std::function<QVariant(const DateTreeItem&)>& item);
};

// Draws sidebar rows: section headers in the secondary colour, bold; rows
// with their symbol, title and a count badge at the trailing edge.
class SidebarRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Makes `tree` a picker sidebar: no header or frame, one row chosen at a
// time, not editable, rows drawn by SidebarRowDelegate. The delegate draws
// the selection, so the style's highlight (the white tint) is cleared from
// the branch area beside a chosen row too.
void styleSidebarTree(QTreeView* tree);

}  // namespace pelora
