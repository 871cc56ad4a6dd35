/*
 * Lays out, paints and edits the sidebar's rows. sidebarCellDrawing() turns a row and its
 * rectangle into positions, texts and colors, and paintSidebarCell() draws that result without
 * measuring again. The delegate uses the same layout for painting and for placing the rename
 * field, so the field lines up with the title. A rename runs through createEditor(),
 * setEditorData(), setModelData() and destroyEditor(), which share editing_ and
 * titleBeforeEditing_. While editing_ points at a row, its title and count are not drawn.
 */
#include "SidebarFeatureViews/SidebarCellView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include "PeloraStyles/Palette.h"
#include "SidebarFeatureViews/SidebarOutlineViewController.h"
#include "SidebarFeatureViews/SidebarSymbols.h"

namespace pelora {

namespace sidebarStyle {

namespace {
QFont systemFont(int pixelSize, QFont::Weight weight) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}
}  // namespace

const QFont& titleFont() {
  // Built at the first call, so QApplication must exist by then. A later change of the application
  // font is not followed.
  static const QFont font = systemFont(12, QFont::Normal);
  return font;
}
const QFont& badgeFont() {
  // Qt 6.4 cannot ask for tabular figures; the system fonts draw their
  // digits at one width already.
  static const QFont font = systemFont(11, QFont::Normal);
  return font;
}
const QFont& headerFont() {
  static const QFont font = systemFont(12, QFont::Medium);
  return font;
}
QColor titleColor() { return Color::gray90(); }
QColor dimmedTitleColor() { return Color::gray55(); }
QColor badgeColor() { return Color::gray55(); }
QColor dimmedBadgeColor() { return Color::gray32(); }
QColor selectedBadgeColor() { return Color::gray74(); }
QColor capsuleColor() { return Color::gray18(); }
QColor headerColor() { return Color::gray55(); }
QColor selectionColor(bool windowIsActive) { return windowIsActive ? Color::gray23() : Color::gray18(); }
QColor symbolColor(const std::optional<SidebarList::Color>& color) {
  if (!color) return titleColor();
  return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), float(color->opacity));
}
QColor dropHighlightColor() { return Color::accentGreen(); }

}  // namespace sidebarStyle

namespace {
// The cell's measures: the icon box, the gaps around the title, the badge's
// distance from the trailing edge, the capsule around the count.
constexpr qreal kIconLeading = 1, kIconWidth = 20, kTitleGap = 5, kBadgeGap = 6, kBadgeTrailing = 8;
constexpr qreal kCapsulePadding = 6, kCapsuleHeight = 16;
// The cell ends where the selection capsule does, 10 before the row's edge.
constexpr qreal kRowTrailingInset = 10;
QRectF cellRect(const QStyleOptionViewItem& option) {
  // Converted before the inset is taken, since QRect::right() is one less than left plus width
  // while QRectF::right() is exact: a row from 0, 200 wide, gives a cell ending at 190.
  QRectF rect(option.rect);
  rect.setRight(rect.right() - kRowTrailingInset);
  return rect;
}
}  // namespace

QString sidebarBadgeText(const std::optional<std::int64_t>& badge) {
  // Zero reads like no badge. Other counts are grouped by the locale, so 1234 becomes "1,234" in
  // US English.
  if (!badge || *badge == 0) return {};
  return QLocale().toString(qlonglong(*badge));
}

// Worked example: in a cell from 0 to 190 with an icon, the title starts at 1 + 20 + 5 = 26, or at
// 6 without an icon. A badge 20 wide spans 162 to 182, its capsule 156 to 188, and the title ends
// at 156, where the capsule begins. With no badge the title ends at 176.
SidebarCellDrawing sidebarCellDrawing(const SidebarList::Row& row, const QRectF& cell, bool selected) {
  SidebarCellDrawing d;
  const qreal middle = cell.center().y();
  qreal titleLeading = cell.left() + kIconLeading;
  if (row.icon) {
    const qreal size = qreal(row.icon->pointSize());
    // Centers the icon in its 20 wide box: a size of 16 starts 2 into the box. The title's start
    // does not depend on the icon's size.
    const qreal x = cell.left() + kIconLeading + (kIconWidth - size) / 2;
    d.icon = QRectF(x, middle - size / 2, size, size);
    titleLeading += kIconWidth;
  }
  titleLeading += kTitleGap;

  d.badgeText = sidebarBadgeText(row.badge);
  const QFontMetricsF badgeMetrics(sidebarStyle::badgeFont());
  const qreal badgeWidth = d.badgeText.isEmpty() ? 0 : badgeMetrics.horizontalAdvance(d.badgeText);
  const qreal badgeTrailing = cell.right() - kBadgeTrailing;
  d.badge = QRectF(badgeTrailing - badgeWidth, middle - badgeMetrics.height() / 2, badgeWidth, badgeMetrics.height());
  // Selection wins over dimming, so a dimmed row that is selected shows its count in the selected
  // color.
  d.badgeColor = selected      ? sidebarStyle::selectedBadgeColor()
                 : row.isDimmed ? sidebarStyle::dimmedBadgeColor()
                                : sidebarStyle::badgeColor();
  if (!d.badgeText.isEmpty() && !selected) {
    d.capsule = QRectF(badgeTrailing - badgeWidth - kCapsulePadding, middle - kCapsuleHeight / 2,
                       badgeWidth + 2 * kCapsulePadding, kCapsuleHeight);
  }

  // In a narrow cell the badge could begin before the title does; the maximum keeps the title's
  // width from going negative.
  const qreal titleTrailing = std::max(titleLeading, d.badge.left() - kBadgeGap);
  d.titleField = QRectF(titleLeading, cell.top(), titleTrailing - titleLeading, cell.height());
  const QFontMetricsF titleMetrics(sidebarStyle::titleFont());
  d.titleText = titleMetrics.elidedText(QString::fromStdString(row.title), Qt::ElideRight, d.titleField.width());
  d.title = QRectF(titleLeading, middle - titleMetrics.height() / 2, d.titleField.width(), titleMetrics.height());
  d.titleColor = row.isDimmed ? sidebarStyle::dimmedTitleColor() : sidebarStyle::titleColor();
  return d;
}

void paintSidebarCell(QPainter& painter, const SidebarList::Row& row, const SidebarCellDrawing& d) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (d.icon && row.icon) {
    paintSidebarSymbol(painter, row.icon->symbolName, row.icon->symbolResources.has_value(), *d.icon,
                       sidebarStyle::symbolColor(row.icon->color));
  }
  if (!d.titleText.isEmpty()) {
    painter.setFont(sidebarStyle::titleFont());
    painter.setPen(d.titleColor);
    painter.drawText(d.title, Qt::AlignLeft | Qt::AlignVCenter, d.titleText);
  }
  // Filled before the count is drawn, because the count lies on top of it.
  if (d.capsule) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(sidebarStyle::capsuleColor());
    painter.drawRoundedRect(*d.capsule, kCapsuleHeight / 2, kCapsuleHeight / 2);
  }
  if (!d.badgeText.isEmpty()) {
    painter.setFont(sidebarStyle::badgeFont());
    painter.setPen(d.badgeColor);
    painter.drawText(d.badge, Qt::AlignRight | Qt::AlignVCenter, d.badgeText);
  }
  painter.restore();
}

// A row 200 wide and 24 high gives a capsule 180 by 22. Its right edge, 10 in from the row's, is
// where cellRect() ends the cell, so the two insets must change together.
QRectF sidebarSelectionCapsule(const QRectF& rowRect) {
  return QRectF(rowRect.left() + 10, rowRect.top() + 1, rowRect.width() - 20, rowRect.height() - 2);
}

void paintSidebarHeader(QPainter& painter, const QRectF& rowRect, const std::string& title) {
  if (title.empty()) return;
  const QFontMetricsF metrics(sidebarStyle::headerFont());
  const QRectF box(rowRect.left() + 12, rowRect.bottom() - 5 - metrics.height(), rowRect.width() - 24,
                   metrics.height());
  painter.save();
  painter.setFont(sidebarStyle::headerFont());
  painter.setPen(sidebarStyle::headerColor());
  // Upper-cased before eliding, so that the width measured is that of the text drawn.
  painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom,
                   metrics.elidedText(QString::fromStdString(title).toUpper(), Qt::ElideRight, box.width()));
  painter.restore();
}

// --- Delegate

namespace {
// Gives null for another kind of model, an index without a node, and a section. The cast relies on
// every node that is not a section being a SidebarRowNode.
const SidebarRowNode* rowNodeOf(const QModelIndex& index) {
  const auto* model = dynamic_cast<const SidebarOutlineModel*>(index.model());
  const SidebarNode* node = model ? model->nodeAt(index) : nullptr;
  return node && !node->isSection() ? static_cast<const SidebarRowNode*>(node) : nullptr;
}
}  // namespace

void SidebarCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const SidebarRowNode* node = rowNodeOf(index);
  if (!node) return;
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const bool selected = view && view->selectionModel() && view->selectionModel()->isSelected(index);
  SidebarCellDrawing drawing = sidebarCellDrawing(node->row, cellRect(option), selected);
  if (editing_ == node) {
    // The field shows the title while a rename lasts; the cell draws
    // neither the title nor the count.
    drawing.titleText.clear();
    // Clearing the count here leaves the title's rectangle as it was, since the layout is already
    // done.
    drawing.badgeText.clear();
    drawing.capsule.reset();
  }
  paintSidebarCell(*painter, node->row, drawing);
}

QSize SidebarCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), sidebarStyle::rowHeight);
}

QWidget* SidebarCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
  const SidebarRowNode* node = rowNodeOf(index);
  // With a null editor Qt starts no editing, so editing_ stays untouched for rows that cannot be
  // renamed.
  if (!node || !node->row.isRenamable) return nullptr;
  auto* editor = new QLineEdit(parent);
  editor->setObjectName("SidebarRenameField");
  editor->setFont(sidebarStyle::titleFont());
  editing_ = node;
  return editor;
}

void SidebarCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* field = qobject_cast<QLineEdit*>(editor);
  const SidebarRowNode* node = rowNodeOf(index);
  if (!field || !node) return;
  // Kept so that setModelData() can tell an unchanged title from a new one.
  titleBeforeEditing_ = QString::fromStdString(node->row.title);
  field->setText(titleBeforeEditing_);
  field->selectAll();
}

void SidebarCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  auto* field = qobject_cast<QLineEdit*>(editor);
  const SidebarRowNode* node = rowNodeOf(index);
  if (!field || !node || editing_ != node) return;
  // The rename ends here, once: a focus change after Return commits nothing
  // more.
  editing_ = nullptr;
  // Spaces at the ends are dropped first: "Trip " typed over "Trip" counts as unchanged, and
  // spaces alone count as empty. Neither is committed.
  const QString title = field->text().trimmed();
  if (title.isEmpty() || title == titleBeforeEditing_) {
    field->setText(titleBeforeEditing_);
    return;
  }
  // Runs after editing_ is cleared, so a callback that leads back into this method finds no rename
  // to commit.
  if (onCommitEdit) onCommitEdit(node, title.toStdString());
}

void SidebarCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
  const SidebarRowNode* node = rowNodeOf(index);
  if (!node) return;
  SidebarList::Row titleOnly = node->row;
  titleOnly.badge.reset();  // the field reaches to where the count would end
  const SidebarCellDrawing drawing = sidebarCellDrawing(titleOnly, cellRect(option), false);
  QRectF field = drawing.titleField;
  // At most 21 high, and 2 less than the row when that is smaller: a row 20 high gives 18. The
  // height is set before centering, because setHeight() keeps the top edge and moves the bottom
  // one.
  field.setHeight(std::min<qreal>(option.rect.height() - 2, 21));
  field.moveCenter(QPointF(field.center().x(), QRectF(option.rect).center().y()));
  editor->setGeometry(field.toAlignedRect());
}

void SidebarCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // Also ends a cancelled rename, where setModelData() has not run; otherwise the row would go on
  // being painted without its title.
  editing_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

}  // namespace pelora
