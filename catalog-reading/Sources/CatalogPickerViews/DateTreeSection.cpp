/*
 * Builds the rows of picker sidebars, remembers which were open across a model rebuild, and paints
 * them. Rows carry their tag, count, symbol and section flag as item data under SidebarRoles, and
 * the delegate and the open-row record read the same roles back, so a row made without them is
 * drawn and remembered differently. Around a rebuild the order is to record, clear and refill the
 * model, then reopen rows and ask about each section header.
 */
#include "CatalogPickerViews/DateTreeSection.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QTreeView>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

// Builds a row and, by recursion, everything below it; `item` turns each date into the tag its
// source selects by. Each child belongs to its parent node once appended, and the caller owns the
// top one until it is appended too.
QStandardItem* rowOf(const DateTreeRow& row, const std::function<QVariant(const DateTreeItem&)>& item) {
  QStandardItem* node = makeSidebarRow(QString::fromStdString(row.title), "calendar", row.photoCount, item(row.id));
  if (row.children)
    for (const auto& child : *row.children) node->appendRow(rowOf(child, item));
  return node;
}

// What a row is known by across rebuilds: its tag, or a header's title.
QString openRowKey(const QStandardItem& item) {
  // The prefixes keep a header titled "Dates" apart from a row whose tag reads "Dates". Tags are
  // compared as text, so rows whose tags convert to the same string share one key.
  if (item.data(SidebarRoles::isSection).toBool()) return QStringLiteral("section:") + item.text();
  return QStringLiteral("row:") + item.data(SidebarRoles::tag).toString();
}

void visitRows(const QStandardItem& parent, const std::function<void(const QStandardItem&)>& visit) {
  for (int i = 0; i < parent.rowCount(); ++i) {
    const QStandardItem* child = parent.child(i);
    // A position in the model can be without an item, for which child() returns null.
    if (!child) continue;
    visit(*child);
    visitRows(*child, visit);
  }
}

}  // namespace

void SidebarOpenRows::record(const QTreeView& tree, const QStandardItemModel& model) {
  // Starts afresh, so rows gone from the model since the last record are forgotten. The tree must
  // be showing this same model, as expansion is looked up by the items' indexes.
  shown_.clear();
  open_.clear();
  visitRows(*model.invisibleRootItem(), [&](const QStandardItem& item) {
    const QString key = openRowKey(item);
    shown_.insert(key);
    if (tree.isExpanded(item.index())) open_.insert(key);
  });
}

void SidebarOpenRows::reopenRows(QTreeView& tree, const QStandardItemModel& model) const {
  if (open_.isEmpty()) return;
  visitRows(*model.invisibleRootItem(), [&](const QStandardItem& item) {
    // Headers are left out here, because the caller decides about them through wasOpen().
    if (!item.data(SidebarRoles::isSection).toBool() && open_.contains(openRowKey(item)))
      tree.expand(item.index());
  });
}

std::optional<bool> SidebarOpenRows::wasOpen(const QStandardItem& section) const {
  const QString key = openRowKey(section);
  // Keeps a new section apart from a closed one: never shown gives nothing, shown but closed gives
  // false. A caller can so open new sections and still respect a closed one.
  if (!shown_.contains(key)) return std::nullopt;
  return open_.contains(key);
}

QStandardItem* makeSidebarRow(const QString& title, const char* symbol, std::int64_t count, QVariant tag) {
  auto* row = new QStandardItem(title);
  row->setEditable(false);
  row->setData(tag, SidebarRoles::tag);
  // Set even for 0, so such a row shows a badge reading "0"; only a row without this data has
  // none.
  row->setData(QVariant::fromValue<qlonglong>(count), SidebarRoles::count);
  row->setData(QString::fromUtf8(symbol), SidebarRoles::symbol);
  row->setToolTip(title);
  return row;
}

QStandardItem* makeSidebarSection(const QString& title) {
  auto* section = new QStandardItem(title);
  section->setEditable(false);
  section->setSelectable(false);
  section->setData(true, SidebarRoles::isSection);
  return section;
}

QStandardItem* DateTreeSection::append(QStandardItemModel& model, const std::vector<DateTreeRow>& rows,
                                       std::int64_t undatedPhotoCount, QVariant undated,
                                       const std::function<QVariant(const DateTreeItem&)>& item) {
  QStandardItem* section = makeSidebarSection(QStringLiteral("Dates"));
  for (const auto& row : rows) section->appendRow(rowOf(row, item));
  // With a count of 0 the row is left out and `undated` goes unused.
  if (undatedPhotoCount >= 1)
    section->appendRow(makeSidebarRow(QStringLiteral("No Date"), "calendar.badge.exclamationmark", undatedPhotoCount,
                                      std::move(undated)));
  // The header joins the model with its rows already in place, so views hear of one insertion.
  // From here the model owns it, and the returned pointer lasts only until the model is cleared.
  model.appendRow(section);
  return section;
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem base = option;
  initStyleOption(&base, index);
  const QString title = base.text;
  // The title is kept aside and the text and icon emptied, so that the style draws the background
  // alone and the title is not painted twice.
  base.text.clear();
  base.icon = QIcon();
  // The row's background as the style draws it; the selection is ours: the
  // picker's tint is white, and the style would fill a chosen row with it
  // under white text.
  const QWidget* widget = option.widget;
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  base.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

  const StyleEnvironment environment = styleEnvironment(widget);
  // Both ways out below restore the painter, which the view goes on to use for other rows.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (selected && !index.data(SidebarRoles::isSection).toBool()) {
    QColor fill = environment.foreground(HierarchicalLevel::primary);
    fill.setAlphaF(0.14f);
    QPainterPath path;
    path.addRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 5, 5);
    painter->fillPath(path, fill);
  }
  // In a row 200 wide starting at 0, the content runs from 4 to 194: the symbol takes 4 to 18 and
  // the title starts at 24.
  QRectF area = QRectF(option.rect).adjusted(4, 0, -6, 0);
  if (index.data(SidebarRoles::isSection).toBool()) {
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(environment.foreground(HierarchicalLevel::secondary));
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, title);
    painter->restore();
    return;
  }
  const QColor text = environment.foreground(HierarchicalLevel::primary);
  const QString symbol = index.data(SidebarRoles::symbol).toString();
  if (!symbol.isEmpty()) {
    const QRectF box(area.left(), area.center().y() - 7, 14, 14);
    // A foreground colour set on the item applies to its symbol only; title and badge keep the
    // environment's colours.
    const QColor symbolColor = index.data(Qt::ForegroundRole).canConvert<QColor>()
                                   ? index.data(Qt::ForegroundRole).value<QColor>()
                                   : (selected ? text : environment.foreground(HierarchicalLevel::secondary));
    paintCatalogPickerSymbol(*painter, symbol.toStdString(), box, symbolColor);
  }
  // Titles line up whether or not a row has a symbol.
  area.setLeft(area.left() + 20);
  const QVariant count = index.data(SidebarRoles::count);
  if (count.isValid()) {
    const QString label = QString::number(count.toLongLong());
    QFont small = option.font;
    // One point below the title but at least 8: 13 gives 12. A font sized in pixels reports -1 and
    // so gets 8.
    small.setPointSizeF(std::max<qreal>(8, small.pointSizeF() - 1));
    const QFontMetricsF metrics(small);
    // A label 18 wide gives a badge of 30, from 164 to 194 in that row, and the title must end at
    // 158. A narrow digit still gets 20, wider than the badge is high.
    const qreal width = std::max<qreal>(20, metrics.horizontalAdvance(label) + 12);
    const QRectF badge(area.right() - width, area.center().y() - 8, width, 16);
    QColor fill = environment.foreground(HierarchicalLevel::primary);
    fill.setAlphaF(0.12f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(badge, 8, 8);
    painter->setFont(small);
    painter->setPen(selected ? text : environment.foreground(HierarchicalLevel::secondary));
    painter->drawText(badge, Qt::AlignCenter, label);
    area.setRight(badge.left() - 6);
  }
  painter->setFont(option.font);
  painter->setPen(text);
  // Elided in the middle, so a long name keeps both its beginning and its end.
  painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(option.font).elidedText(title, Qt::ElideMiddle, area.width()));
  painter->restore();
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // At least 24 high, which leaves room for the 16 high badge and the 14 high symbol; a taller
  // hint from the style stands.
  size.setHeight(std::max(size.height(), 24));
  return size;
}

void styleSidebarTree(QTreeView* tree) {
  tree->setHeaderHidden(true);
  // The view does not take ownership of a delegate, so the tree is made its parent and deletes it.
  tree->setItemDelegate(new SidebarRowDelegate(tree));
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setFrameShape(QFrame::NoFrame);
  // The view takes one row's height for all of them, so the delegate must not give some rows a
  // height of their own.
  tree->setUniformRowHeights(true);
  QPalette palette = tree->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) palette.setColor(group, QPalette::Highlight, Qt::transparent);
  tree->setPalette(palette);
}

}  // namespace pelora
