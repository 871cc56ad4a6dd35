/*
 * Draws a filter chip and the popover in which its options are picked, and reports each pick
 * through the callbacks in `ChipActions`. Content flows down: `FilterChip::setContent` updates the
 * label, clear button and tooltip, then hands the same content to `PopoverView`, which rebuilds
 * its rows if the options differ and then syncs the selection. Picks flow up as sets of option
 * positions, either from the list's own selection or from a header click caught in the event
 * filter. Those positions index `ChipContent::options`, so a selection has meaning only with the
 * options it came with.
 */
#include "FiltersFeatureViews/FilterChip.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

constexpr int kOptionRole = Qt::UserRole;       // the option's position; -1 on a header
constexpr int kSectionRole = Qt::UserRole + 1;  // the section's position
// Two more roles are written as plain offsets below: `UserRole + 3` holds the count's text and
// `UserRole + 4` whether the count is zero. `rebuild` sets them and the row delegate reads them,
// so the offsets must stay in step.
constexpr int kTopPaddingRole = Qt::UserRole + 2;
constexpr int kChipMaximumWidth = 180;
constexpr int kPopoverWidth = 280;
constexpr int kPopoverHeight = 220;

QColor level(const QWidget* widget, HierarchicalLevel l) { return styleEnvironment(widget).foreground(l); }

// The chip's label: one line, elided in the middle to the width it is given.
class ChipLabelButton : public QAbstractButton {
 public:
  explicit ChipLabelButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFont(systemFont(12));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  void setLevel(HierarchicalLevel l) {
    if (level_ == l) return;
    level_ = l;
    update();
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
  }
  // A minimum far below the full text width lets the layout shrink the label, so a long title is
  // elided within the chip's maximum width.
  QSize minimumSizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("W…W")), QFontMetrics(font()).height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(level(this, level_));
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
  }

 private:
  HierarchicalLevel level_ = HierarchicalLevel::secondary;
};

// The clear button: "xmark" at the small control size, the whole box clickable.
class ClearButton : public QAbstractButton {
 public:
  explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(12, 12);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, Symbol::xmark, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5),
                level(this, HierarchicalLevel::primary), QFont::DemiBold);
  }
};

// Rows of the popover's list: headers in upper case at 11 with a faint
// separator, options with their title and count at 12.
class PopoverRowDelegate : public QStyledItemDelegate {
 public:
  explicit PopoverRowDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // A header is 20 high plus its top padding: 20 without padding, 35 with the 15 that `rebuild`
    // gives later sections.
    if (index.data(kOptionRole).toInt() < 0)
      return {kPopoverWidth, 20 + index.data(kTopPaddingRole).toInt()};
    return {kPopoverWidth, titleLines(index).size() > 1 ? 36 : 22};
  }

  // The option's title on at most two lines: broken at a space where it can
  // be, the second line elided in the middle.
  QStringList titleLines(const QModelIndex& index) const {
    const QFontMetrics metrics(systemFont(12));
    const QString title = index.data(Qt::DisplayRole).toString();
    // The width left for the title must match what `paint` reserves: 8 at each side, the count,
    // and a gap of 8. In a viewport 280 wide with a count of 20, that leaves 236.
    const int width = list_->viewport()->width() - 16 - metrics.horizontalAdvance(index.data(Qt::UserRole + 3).toString()) - 8;
    if (width <= 0 || metrics.horizontalAdvance(title) <= width) return {title};
    // `cut` ends at the last space whose preceding text still fits. If "Wide Angle Le" is the most
    // of "Wide Angle Lens" that fits, `cut` is 10 and the lines are "Wide Angle" and "Lens".
    int cut = 0;
    for (int i = 1; i <= title.size(); ++i) {
      if (metrics.horizontalAdvance(title.left(i)) > width) break;
      if (i == title.size() || title[i] == QLatin1Char(' ')) cut = i;
    }
    // With no space to break at, the title stays a single elided line, so `sizeHint` keeps the
    // lower row height.
    if (cut == 0) return {metrics.elidedText(title, Qt::ElideMiddle, width)};
    return {title.left(cut), metrics.elidedText(title.mid(cut).trimmed(), Qt::ElideMiddle, width)};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const StyleEnvironment env = styleEnvironment(list_);
    const QRect r = option.rect.adjusted(8, 0, -8, 0);
    // The view uses one painter for its rows, so pen, font and render hints are restored before
    // the next one.
    painter->save();
    if (index.data(kOptionRole).toInt() < 0) {
      QColor line = env.foreground(HierarchicalLevel::primary);
      line.setAlphaF(0.1f);
      painter->fillRect(QRectF(r.left(), option.rect.bottom(), r.width(), 1), line);
      painter->setFont(systemFont(11));
      painter->setPen(env.foreground(HierarchicalLevel::primary));
      const QRect text = r.adjusted(0, index.data(kTopPaddingRole).toInt(), 0, 0);
      painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString().toUpper());
    } else {
      if (option.state & QStyle::State_Selected) {
        QColor tint = env.tint();
        tint.setAlphaF(0.6f);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(continuousRoundedRect(QRectF(option.rect.adjusted(4, 1, -4, -1)), 4), tint);
      }
      const QFont font = systemFont(12);
      painter->setFont(font);
      const QFontMetrics metrics(font);
      const QString count = index.data(Qt::UserRole + 3).toString();
      const int countWidth = metrics.horizontalAdvance(count);
      painter->setPen(env.foreground(HierarchicalLevel::secondary));
      painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, count);
      // An option that matches nothing has its title dimmed to the level of its count, but it can
      // still be selected.
      const bool none = index.data(Qt::UserRole + 4).toBool();
      painter->setPen(env.foreground(none ? HierarchicalLevel::secondary : HierarchicalLevel::primary));
      const QRect titleRect = r.adjusted(0, 0, -(countWidth + 8), 0);
      painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, titleLines(index).join(QLatin1Char('\n')));
    }
    painter->restore();
  }

 private:
  QListWidget* list_;
};

// The thin material behind the popover's title: the scheme's background at 80 %.
QColor ultraThinMaterial(const StyleEnvironment& env) {
  QColor background = PeloraEditorColorSchemeBackground(env);
  background.setAlphaF(0.8f);
  return background;
}

}  // namespace

// For the titles "Lens" and "Lenses", counts of 0, 1 and 3 give "Lens", "1 Lens" and "3 Lenses".
QString chipLabel(const QString& title, const QString& pluralTitle, int selectionCount) {
  if (selectionCount == 0) return title;
  if (selectionCount == 1) return QStringLiteral("1 ") + title;
  return QString::number(selectionCount) + QLatin1Char(' ') + pluralTitle;
}

// The fixed case comes first, so a selection that the sidebar overrides is not described as
// active. Otherwise the selected titles are listed in the order of the options, and a selected
// position without an option is skipped.
QString chipHelp(const QString& title, const ChipContent& content) {
  if (content.isFixed) return title + QStringLiteral(" is set by the sidebar selection");
  if (content.selectionCount == 0) return QStringLiteral("No ") + title.toLower() + QStringLiteral(" filters are enabled");
  QStringList titles;
  for (int i = 0; i < int(content.options.size()); ++i)
    if (content.selected.contains(i)) titles << content.options[std::size_t(i)].title;
  return QStringLiteral("Filtering to: ") + titles.join(QStringLiteral(", "));
}

// Only neighbouring options share a section, so the caller must keep a section's options together:
// sections A, A, B give A with 0 and 1 and B with 2, but A, B, A give three sections. Options
// without a section form a run with no title.
std::vector<PopoverSection> popoverSections(const std::vector<ChipOption>& options) {
  std::vector<PopoverSection> sections;
  for (int i = 0; i < int(options.size()); ++i) {
    const auto& section = options[std::size_t(i)].section;
    if (sections.empty() || sections.back().title != section) sections.push_back({section, {}});
    sections.back().options.push_back(i);
  }
  return sections;
}

// A plain click replaces the whole selection with the section. With Ctrl the section is added, or
// removed if all of it was selected: for section {2, 3} and selection {1, 2}, Ctrl gives {1, 2,
// 3}, and a second Ctrl-click leaves {1}.
std::set<int> headerClickSelection(const PopoverSection& section, const std::set<int>& selected, bool withCtrl) {
  const std::set<int> values(section.options.begin(), section.options.end());
  if (!withCtrl) return values;
  std::set<int> result = selected;
  const bool all = std::ranges::all_of(values, [&](int v) { return selected.contains(v); });
  for (int v : values) {
    if (all) result.erase(v);
    else result.insert(v);
  }
  return result;
}

// MARK: - Chip

FilterChip::FilterChip(QString title, QString pluralTitle, ChipActions actions, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), pluralTitle_(std::move(pluralTitle)), actions_(std::move(actions)) {
  setObjectName("FilterChip");
  // Without this attribute Qt sends no hover events, and `event` could not track `isHover_`.
  setAttribute(Qt::WA_Hover);
  setMaximumWidth(kChipMaximumWidth);
  setMinimumHeight(25);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 3, 15, 3);
  row->setSpacing(5);
  main_ = new ChipLabelButton(this);
  main_->setToolTip(QStringLiteral("Modify ") + title_ + QStringLiteral(" Filter"));
  clear_ = new ClearButton(this);
  clear_->setToolTip(QStringLiteral("Clear ") + title_ + QStringLiteral(" Filter"));
  row->addWidget(main_, 1);
  row->addWidget(clear_, 0);
  popover_ = new PopoverView(title_, pluralTitle_, actions_.setSelection, this);
  if (actions_.task) new ViewTask(popover_, actions_.task);
  // The chip watches the popover's show and hide events here, because its look depends on whether
  // the popover is visible.
  popover_->installEventFilter(this);

  connect(main_, &QAbstractButton::clicked, this, [this] { openPopover(); });
  // Clearing only asks for an empty selection. The chip keeps its label and this button until
  // `setContent` brings the new content.
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    if (actions_.setSelection) actions_.setSelection({});
  });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(removeTitle(), this, [this] {
      if (actions_.remove) actions_.remove();
    });
    menu.exec(mapToGlobal(at));
  });
  // This comes last because `setContent` uses the label, the clear button and the popover created
  // above.
  setContent({});
}

void FilterChip::setContent(ChipContent content) {
  content_ = std::move(content);
  main_->setText(labelText());
  // The cast holds because the constructor stores a `ChipLabelButton` in `main_`; the class is
  // local to this file.
  static_cast<ChipLabelButton*>(main_)->setLevel(content_.selectionCount == 0 ? HierarchicalLevel::secondary
                                                                              : HierarchicalLevel::primary);
  // A fixed chip offers no clear button even with a selection, since the sidebar decides the
  // filter there.
  clear_->setVisible(content_.selectionCount > 0 && !content_.isFixed);
  setToolTip(chipHelp(title_, content_));
  popover_->setContent(content_);
  // The label's size hint follows its text, so the layout around the chip has to measure it again.
  updateGeometry();
  update();
}

ChipLook FilterChip::look() const {
  return {content_.selectionCount > 0, content_.isFixed, isHover_ || popover_->isVisible()};
}

QString FilterChip::labelText() const { return chipLabel(title_, pluralTitle_, content_.selectionCount); }
QString FilterChip::removeTitle() const { return QStringLiteral("Remove ") + title_ + QStringLiteral(" Filter"); }

void FilterChip::openPopover() {
  // Above the chip when there is room (the bar lies along the bottom), else below.
  QPoint at = mapToGlobal(QPoint(0, -kPopoverHeight - 4));
  // The first try puts the popover's top 224 above the chip's. On a screen whose usable area
  // starts at 0, a chip at 700 opens it at 476; a chip at 150 would give -74, so it goes 4 below
  // the chip's bottom edge instead.
  if (const QScreen* s = screen(); s && at.y() < s->availableGeometry().top()) at = mapToGlobal(QPoint(0, height() + 4));
  popover_->move(at);
  popover_->show();
  update();
}

void FilterChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintChip(painter, rect(), look(), styleEnvironment(this));
}

bool FilterChip::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter: isHover_ = true; update(); break;
    case QEvent::HoverLeave: isHover_ = false; update(); break;
    default: break;
  }
  return QWidget::event(event);
}

// The events are only observed and passed on, so the popover still handles its own showing and
// hiding.
bool FilterChip::eventFilter(QObject* watched, QEvent* event) {
  // The chip stays highlighted while its popover is open, however it closes.
  if (watched == popover_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) update();
  return QWidget::eventFilter(watched, event);
}

// MARK: - Popover

PopoverView::PopoverView(QString title, QString pluralTitle, std::function<void(const std::set<int>&)> setSelection,
                         QWidget* parent)
    : QWidget(parent, Qt::Popup),
      title_(std::move(title)),
      pluralTitle_(std::move(pluralTitle)),
      setSelection_(std::move(setSelection)) {
  setObjectName("FilterPopover");
  setFixedSize(kPopoverWidth, kPopoverHeight);
  peloraEditorColorScheme(this, PeloraEditorColorScheme::dark);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QWidget(this);
  environment::setBackground(header_, ultraThinMaterial);
  auto* headerColumn = new QVBoxLayout(header_);
  headerColumn->setContentsMargins(5, 5, 5, 5);
  headerColumn->setSpacing(5);
  auto* heading = new QLabel(QStringLiteral("Filter by ") + title_, header_);
  heading->setFont(systemFont(12));
  heading->setAlignment(Qt::AlignCenter);
  note_ = new QLabel(QStringLiteral("Overridden by the sidebar selection"), header_);
  note_->setFont(systemFont(10));
  note_->setAlignment(Qt::AlignCenter);
  // The warning orange, in the secondary level's opacity.
  environment::setForegroundStyles(note_, [](const StyleEnvironment& env) {
    QColor orange = Color::warningOrange();
    orange.setAlphaF(env.foreground(HierarchicalLevel::secondary).alphaF());
    return orange;
  });
  headerColumn->addWidget(heading);
  headerColumn->addWidget(note_);
  column->addWidget(header_);

  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new PopoverRowDelegate(list_));
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
  // Mouse events over the rows arrive at the viewport rather than at the list, so the filter for
  // header clicks has to sit there. It also sees the resizes that `empty_` must follow.
  list_->viewport()->installEventFilter(this);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { listSelectionChanged(); });
  column->addWidget(list_, 1);

  auto* footer = new QLabel(QStringLiteral("Ctrl-Click for Multiple"), this);
  footer->setFont(systemFont(10));
  footer->setAlignment(Qt::AlignCenter);
  footer->setContentsMargins(3, 3, 3, 3);
  uniformForegroundStyle(footer, HierarchicalLevel::secondary);
  column->addSpacing(4);
  column->addWidget(footer);

  // The empty note floats over the rows as a child of the viewport, outside any layout;
  // `eventFilter` gives it its geometry.
  empty_ = new QLabel(list_->viewport());
  empty_->setFont(systemFont(12));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
  uniformForegroundStyle(empty_, HierarchicalLevel::secondary);
  setContent({});
}

void PopoverView::setContent(const ChipContent& content) {
  // The options are compared before `content_` is overwritten. When they are equal the existing
  // rows stay, and a change of selection alone costs only `syncSelection`.
  const bool sameRows = content.options == content_.options;
  content_ = content;
  note_->setVisible(content_.isFixed);
  empty_->setText(QStringLiteral("No ") + pluralTitle_);
  empty_->setVisible(content_.options.empty());
  if (!sameRows || list_->count() == 0) rebuild();
  syncSelection();
}

void PopoverView::rebuild() {
  // Clearing the list can change its selection, which `listSelectionChanged` would take for a pick
  // by the user and report. The new rows start unselected, so `syncSelection` has to follow, as it
  // does in `setContent`.
  const QSignalBlocker blocker(list_);
  list_->clear();
  sections_ = popoverSections(content_.options);
  const std::optional<QString> first = sections_.empty() ? std::nullopt : sections_.front().title;
  for (int s = 0; s < int(sections_.size()); ++s) {
    const PopoverSection& section = sections_[std::size_t(s)];
    if (section.title) {
      auto* header = new QListWidgetItem(*section.title, list_);
      // Leaving out the selectable flag keeps headers out of `selectedItems()`, so their -1 never
      // enters a set of option positions.
      header->setFlags(Qt::ItemIsEnabled);
      header->setData(kOptionRole, -1);
      header->setData(kSectionRole, s);
      // The padding separates a header from the rows above it, so the section that opens the list
      // goes without. If the list opens with untitled options, `first` is empty and the first
      // header gets its 15 too.
      header->setData(kTopPaddingRole, first && *first == *section.title ? 0 : 15);
      header->setToolTip(QStringLiteral("Select all in ") + *section.title);
    }
    for (int o : section.options) {
      const ChipOption& option = content_.options[std::size_t(o)];
      auto* row = new QListWidgetItem(option.title, list_);
      row->setData(kOptionRole, o);
      row->setData(kSectionRole, s);
      row->setData(Qt::UserRole + 3, QString::number(option.count));
      row->setData(Qt::UserRole + 4, option.count == 0);
      row->setToolTip(option.title);
    }
  }
}

void PopoverView::syncSelection() {
  // Each `setSelected` call may emit a selection change while the list is only partly updated. The
  // flag makes `listSelectionChanged` ignore these, so no half-finished selection is sent out.
  syncing_ = true;
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const int option = item->data(kOptionRole).toInt();
    if (option >= 0) item->setSelected(content_.selected.contains(option));
  }
  syncing_ = false;
}

void PopoverView::listSelectionChanged() {
  if (syncing_) return;
  std::set<int> selected;
  for (QListWidgetItem* item : list_->selectedItems()) selected.insert(item->data(kOptionRole).toInt());
  // A selection equal to the known one is not reported again. The new set is stored before the
  // callback runs, so content that comes back with the same selection finds the popover already up
  // to date.
  if (selected == content_.selected) return;
  content_.selected = selected;
  if (setSelection_) setSelection_(selected);
}

// Returns null for a section without a title, because `rebuild` makes no header row for it.
QListWidgetItem* PopoverView::headerItem(int section) const {
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    if (item->data(kOptionRole).toInt() < 0 && item->data(kSectionRole).toInt() == section) return item;
  }
  return nullptr;
}

// `option` must be zero or more: headers carry -1 in the same role, so -1 would find the first
// header.
QListWidgetItem* PopoverView::optionItem(int option) const {
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->data(kOptionRole).toInt() == option) return list_->item(i);
  return nullptr;
}

bool PopoverView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
  const auto type = event->type();
  if (type == QEvent::Resize) empty_->setGeometry(list_->viewport()->rect());
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return QWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  QListWidgetItem* item = list_->itemAt(mouse->position().toPoint());
  // Clicks on options and on empty space go on to the list, whose extended selection handles them,
  // including Ctrl and Shift.
  if (!item || item->data(kOptionRole).toInt() >= 0) return QWidget::eventFilter(watched, event);
  // A header is no row of the selection: it acts on the click itself, and
  // the list never sees the press (which would clear the selection).
  if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
    const PopoverSection& section = sections_[std::size_t(item->data(kSectionRole).toInt())];
    const std::set<int> selected =
        headerClickSelection(section, content_.selected, mouse->modifiers().testFlag(Qt::ControlModifier));
    // The rows are highlighted here by `syncSelection`, which reports nothing, so the callback
    // below is the one report of the click. Unlike a pick in the list, a header click is reported
    // even when it leaves the selection unchanged.
    if (selected != content_.selected) {
      content_.selected = selected;
      syncSelection();
    }
    if (setSelection_) setSelection_(selected);
  }
  // Presses, double clicks and releases of other buttons on a header are swallowed here as well.
  return true;
}


}  // namespace pelora
