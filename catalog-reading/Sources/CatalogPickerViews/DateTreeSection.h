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

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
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

// Which rows of a sidebar tree the user has open, kept across a rebuild of
// its model (which the sources do on every new contents, about once a second
// while a sync stores batches). Rows are known by their tag, section headers
// by their title.
class SidebarOpenRows {
 public:
  // Notes every row `tree` shows and which of them are open; called before
  // the model is cleared.
  void record(const QTreeView& tree, const QStandardItemModel& model);
  // Opens, in the rebuilt model, every row other than a section header that
  // was open before; new rows stay closed.
  void reopenRows(QTreeView& tree, const QStandardItemModel& model) const;
  // Whether the section header `section` was open before; nothing when the
  // previous model had no such section.
  std::optional<bool> wasOpen(const QStandardItem& section) const;

 private:
  QSet<QString> shown_, open_;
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
