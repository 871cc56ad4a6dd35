/*
 * Filters the token definitions by a query and shows the matches in a popup under the editor,
 * reporting previews, commits and dismissals through callbacks. The owner sets the definitions,
 * filters and then shows; filtering works without a window, and building one loads the rows found
 * so far. The filtered rows and the selected index are the state that counts, and the list widget
 * merely mirrors them with its signals blocked. Closing discards the window and the definitions,
 * so the owner has to supply the definitions again before the next filtering.
 */
#include "TokenTemplateField/AutocompleteController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

constexpr int kLeading = 12;
constexpr int kGap = 8;
constexpr int kDescriptionWidth = 320;
constexpr int kTrailing = 12;
constexpr int kRowSpacing = 2;
constexpr int kMaxVisibleRows = 8;

enum Role { keyRole = Qt::UserRole + 1, descriptionRole, sampleRole };

double lineHeight(const TokenTemplateFieldStyle& style) {
  return QFontMetricsF(TokenTemplateFieldStyle::monospacedFont(style.fontSize)).lineSpacing();
}

// One row: the chip at 12 from the leading edge, the description 8 after
// the chip column, both centred; the selection fills the row above its
// 2-pixel gap in a neutral gray, the description then in the label colour.
class TokenRowDelegate final : public QStyledItemDelegate {
 public:
  TokenRowDelegate(const AutocompleteController* controller, QObject* parent)
      : QStyledItemDelegate(parent), controller_(controller) {}

  // The height includes the gap under the row, which rowRect takes off again before painting. It
  // has to agree with contentSize, which counts the same sum for each visible row.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {controller_->contentSize().width(), controller_->rowHeight() + kRowSpacing};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TokenTemplateFieldStyle& style = controller_->style();
    const QRect row = rowRect(option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor label = option.palette.color(QPalette::Text);
    if (selected) {
      QColor fill = label;
      fill.setAlphaF(0.16f);
      painter->fillPath(continuousRoundedRect(QRectF(row).adjusted(4, 0, -4, 0), 4), fill);
    }
    const QFont mono = TokenTemplateFieldStyle::monospacedFont(style.fontSize);
    const QFontMetricsF metrics(mono);
    const QString key = index.data(keyRole).toString();
    qreal x = row.left() + kLeading;
    // Drawing text at a point takes the baseline, not the top edge. With a row 30 high, a font
    // height of 18 and an ascent of 14, the baseline lies (30 - 18) / 2 + 14 = 20 below the row's
    // top.
    const qreal baseline = row.top() + (row.height() - metrics.height()) / 2 + metrics.ascent();
    painter->setFont(mono);
    // Draws one piece and moves x on by its width, so the three calls below must stay in reading
    // order.
    auto part = [&](const QString& text, const QColor& color) {
      painter->setPen(color);
      painter->drawText(QPointF(x, baseline), text);
      x += metrics.horizontalAdvance(text);
    };
    part(QStringLiteral("{"), style.delimiterColor);
    part(key, style.tokenColor);
    part(QStringLiteral("}"), style.delimiterColor);

    const QFont proportional = systemFont(mono.pixelSize());
    const QRect description = descriptionRect(row);
    QColor secondary = label;
    secondary.setAlphaF(0.55f);
    painter->setFont(proportional);
    painter->setPen(selected ? label : secondary);
    const QString text = QFontMetrics(proportional)
                             .elidedText(index.data(descriptionRole).toString(), Qt::ElideRight, description.width());
    painter->drawText(description, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || !index.isValid()) return false;
    const QRect row = rowRect(option.rect);
    // The chip's zone reaches to the middle of the gap. With a chip column of 60 the limit is 12 +
    // 60 + 4 = 76 from the row's left edge: a pointer at 75 shows the sample, one at 76 the
    // description.
    const bool onChip = event->pos().x() < row.left() + kLeading + controller_->chipColumnWidth() + kGap / 2;
    const QString tip = onChip ? QStringLiteral("Sample: ") + index.data(sampleRole).toString()
                               : index.data(descriptionRole).toString();
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
  }

 private:
  static QRect rowRect(const QRect& cell) { return cell.adjusted(0, 0, 0, -kRowSpacing); }
  QRect descriptionRect(const QRect& row) const {
    const int left = row.left() + kLeading + controller_->chipColumnWidth() + kGap;
    // QRect's right() is the last pixel inside, hence the + 1. A row 412 wide starting at 0 with a
    // chip column of 60 has left = 80, which gives 411 - 12 - 80 + 1 = 320, the full description
    // width. A vertical scroll bar narrows the row, and the lower bound of 0 keeps the width from
    // going negative.
    return QRect(left, row.top(), std::max(0, row.right() - kTrailing - left + 1), row.height());
  }

  const AutocompleteController* controller_;
};

// The list never takes the keyboard, and neither does its window.
class TokenList final : public QListWidget {
 public:
  explicit TokenList(QWidget* parent) : QListWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setMouseTracking(false);
  }
};

class PopupWindow final : public QWidget {
 public:
  // The parent makes this a tool window of the editor's window, destroyed along with it. The flags
  // and the attribute ask the platform not to activate it; event() deals with platforms that do so
  // regardless.
  PopupWindow(QWidget* parent, QWidget* keyTarget)
      : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), keyTarget_(keyTarget) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("TokenAutocompletePopup"));
  }

 protected:
  // The list's window never stays active: some platforms activate a window
  // shown or clicked whatever its flags, and the editor must keep the keys.
  // Keys that reach this window all the same (typed while a window manager
  // had it active for a moment) go on to the editor in the order they came,
  // so none is lost and none overtakes another.
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::WindowActivate:
        if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) owner->activateWindow();
        if (keyTarget_) keyTarget_->setFocus(Qt::ActiveWindowFocusReason);
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::InputMethod:
        if (keyTarget_) {
          // The event counts as handled whatever the editor made of it, so it is not processed a
          // second time by this window.
          QCoreApplication::sendEvent(keyTarget_, event);
          return true;
        }
        break;
      default: break;
    }
    return QWidget::event(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.2f);
    painter.setPen(border);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  // Becomes null when the editor is destroyed, which event() checks before each use.
  QPointer<QWidget> keyTarget_;
};

}  // namespace

AutocompleteController::AutocompleteController(QObject* parent) : QObject(parent) {}

// The window belongs to the anchor's window rather than to this object, so it is deleted here. If
// its parent has destroyed it already, the guarded pointer is null and the delete does nothing.
AutocompleteController::~AutocompleteController() {
  removeClickFilter();
  delete window_.data();
}

void AutocompleteController::setAnchorView(QWidget* anchor) { anchor_ = anchor; }

// Leaves selected_ at -1 exactly when no row matches, and otherwise at a valid index into
// filtered_; the other methods rely on this. An empty query with a preferred key that stands third
// among the definitions selects row 2, and a preferred key that was filtered out leaves row 0.
void AutocompleteController::filter(const QString& query, const std::optional<std::string>& preferredKey) {
  filtered_.clear();
  const QString needle = query.toLower();
  for (const auto& definition : allDefinitions_) {
    if (needle.isEmpty() || QString::fromStdString(definition.key).contains(needle, Qt::CaseInsensitive) ||
        QString::fromStdString(definition.label).contains(needle, Qt::CaseInsensitive))
      filtered_.push_back(definition);
  }
  int row = filtered_.empty() ? -1 : 0;
  if (preferredKey) {
    for (std::size_t i = 0; i < filtered_.size(); ++i)
      if (filtered_[i].key == *preferredKey) {
        row = int(i);
        break;
      }
  }
  // Set before reload(), which takes the list's current row from it.
  selected_ = row;
  reload();
}

// Closing on an empty result also empties the definitions, so a later call finds nothing until
// setDefinitions has run again.
void AutocompleteController::update(const QString& query) {
  filter(query);
  if (filtered_.empty()) {
    close();
    return;
  }
  applySize();
}

void AutocompleteController::show(const QRect& anchorRect) {
  if (!anchor_) return;
  // Building comes first because applySize() does nothing without a window. A list already up
  // leaves after the resizing, so it keeps its position while the user types.
  build();
  applySize();
  if (isShown()) return;
  // QRect's bottom() is the last row of pixels inside, so the added 1 puts the window directly
  // below it: a rectangle at top 4 and 16 high has its bottom at 19, and the window starts at 20.
  window_->move(anchor_->mapToGlobal(anchorRect.bottomLeft() + QPoint(0, 1)));
  window_->show();
  installClickFilter();
  QPointer<AutocompleteController> self(this);
  // Posted to the event loop so that it runs after the window has been shown. By then the list may
  // have closed or the anchor may be gone, so each is checked again.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->scrollSelectionIntoView();
    if (!self->anchor_) return;
    // Some platforms activate every window shown, whatever its flags: give
    // the activation back to the editor's window, and the focus to the editor.
    if (QWidget* window = self->anchor_->window(); !window->isActiveWindow()) window->activateWindow();
    self->anchor_->setFocus(Qt::OtherFocusReason);
  });
}

// Can run inside one of the list's own signals, as when a double click commits, so the window is
// hidden now and deleted later. Clearing the pointer at once lets build() make a new window before
// the old one is destroyed. The callbacks stay set.
void AutocompleteController::close() {
  removeClickFilter();
  if (window_) {
    window_->hide();
    window_->deleteLater();
  }
  window_.clear();
  list_ = nullptr;
  filtered_.clear();
  allDefinitions_.clear();
  selected_ = -1;
}

bool AutocompleteController::isShown() const { return window_ && window_->isVisible(); }

// The selection stops at the first row instead of wrapping round, and -1, meaning no rows, stops
// here too. moveDown() stops likewise: with three rows, row 2 stays.
void AutocompleteController::moveUp() {
  if (selected_ <= 0) return;
  select(selected_ - 1);
  scrollSelectionIntoView();
  previewSelected();
}

void AutocompleteController::moveDown() {
  if (selected_ < 0 || selected_ + 1 >= int(filtered_.size())) return;
  select(selected_ + 1);
  scrollSelectionIntoView();
  previewSelected();
}

void AutocompleteController::previewSelected() {
  if (selected_ < 0 || selected_ >= int(filtered_.size())) return;
  // Hands over the element of filtered_ itself, not a copy as commitSelection() does, so a preview
  // handler must not filter or close the list while it still uses the definition.
  if (onPreview) onPreview(filtered_[std::size_t(selected_)]);
}

bool AutocompleteController::commitSelection() {
  if (selected_ < 0 || selected_ >= int(filtered_.size())) return false;
  // The handler closes the list, which empties `filtered_`.
  const TokenDefinition definition = filtered_[std::size_t(selected_)];
  if (onSelect) onSelect(definition);
  return true;
}

// Measures every definition and not just the filtered ones, so the column and the window keep
// their width while typing narrows the list.
int AutocompleteController::chipColumnWidth() const {
  if (allDefinitions_.empty()) return 0;
  const QFontMetricsF metrics(TokenTemplateFieldStyle::monospacedFont(style_.fontSize));
  qreal widest = 0;
  for (const auto& definition : allDefinitions_)
    widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("{") + QString::fromStdString(definition.key) +
                                                        QStringLiteral("}")));
  return int(std::ceil(widest));
}

int AutocompleteController::rowHeight() const { return int(std::ceil(lineHeight(style_))) + 12; }

QSize AutocompleteController::contentSize() const {
  // At least one row keeps the height above zero for an empty result. With rows 30 high, 3 matches
  // give 32 × 3 = 96, while 20 matches stop at 8 rows and give 256.
  const int rows = std::clamp(int(filtered_.size()), 1, kMaxVisibleRows);
  return {chipColumnWidth() + kLeading + kGap + kDescriptionWidth + kTrailing, (rowHeight() + kRowSpacing) * rows};
}

void AutocompleteController::build() {
  if (window_) return;
  QWidget* host = anchor_ ? anchor_->window() : nullptr;
  auto* window = new PopupWindow(host, anchor_);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new TokenList(window);
  list->setItemDelegate(new TokenRowDelegate(this, list));
  layout->addWidget(list);
  // Both pointers must be set before reload() at the end, which returns at once without a window
  // and would leave the new list empty.
  window_ = window;
  list_ = list;
  QObject::connect(list, &QListWidget::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid() || index.row() >= int(filtered_.size())) return;
    select(index.row());
    previewSelected();
  });
  QObject::connect(list, &QListWidget::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid() || index.row() >= int(filtered_.size())) return;
    select(index.row());
    commitSelection();
  });
  // There is always a selected row: a press below the rows keeps it.
  QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this] {
    // The user can clear the selection by pressing on empty space; select() puts it back with
    // signals blocked, so this handler is not entered again.
    if (list_ && list_->selectedItems().isEmpty() && selected_ >= 0) select(selected_);
  });
  reload();
}

void AutocompleteController::reload() {
  if (!window_) return;
  // Clearing and refilling change the selection; unblocked, those signals would reach the handler
  // that restores the row while the list is half filled.
  const QSignalBlocker blocker(list_);
  list_->clear();
  for (const auto& definition : filtered_) {
    // Constructing the item with the list as parent appends it and gives the list ownership.
    auto* item = new QListWidgetItem(list_);
    item->setData(keyRole, QString::fromStdString(definition.key));
    item->setData(descriptionRole, QString::fromStdString(definition.description));
    item->setData(sampleRole, QString::fromStdString(definition.sampleValue));
    item->setSizeHint(QSize(contentSize().width(), rowHeight() + kRowSpacing));
  }
  if (selected_ >= 0) list_->setCurrentRow(selected_);
}

// Does not check the range and does not preview: callers pass a valid row and call
// previewSelected() themselves where they want it.
void AutocompleteController::select(int row) {
  selected_ = row;
  if (!window_) return;
  const QSignalBlocker blocker(list_);
  list_->setCurrentRow(row);
}

void AutocompleteController::applySize() {
  if (!window_) return;
  list_->setVerticalScrollBarPolicy(filtered_.size() > std::size_t(kMaxVisibleRows) ? Qt::ScrollBarAlwaysOn
                                                                                    : Qt::ScrollBarAlwaysOff);
  window_->setFixedSize(contentSize());
}

// Up to eight rows fit the window whole, so a short list goes back to its top; a longer one
// scrolls as far as the selected row needs.
void AutocompleteController::scrollSelectionIntoView() {
  if (!window_) return;
  if (filtered_.size() <= std::size_t(kMaxVisibleRows) || selected_ < 0) {
    list_->scrollToTop();
    return;
  }
  list_->scrollToItem(list_->item(selected_));
}

// The flag pairs each installation with one removal, so repeated calls to show() or close() do no
// harm.
void AutocompleteController::installClickFilter() {
  if (filterInstalled_) return;
  qApp->installEventFilter(this);
  filterInstalled_ = true;
}

void AutocompleteController::removeClickFilter() {
  if (!filterInstalled_) return;
  qApp->removeEventFilter(this);
  filterInstalled_ = false;
}

// Sees the events of the whole application and returns false on every path, so a press that
// dismisses the list still reaches the widget it was meant for.
bool AutocompleteController::eventFilter(QObject* watched, QEvent* event) {
  // The list belongs to its editor: it goes when the editor or the editor's
  // window leaves the screen (the settings window closed, its pane changed).
  if (event->type() == QEvent::Hide && anchor_ && (watched == anchor_ || watched == anchor_->window())) {
    if (onDismissExternal)
      onDismissExternal();
    else
      close();
    return false;
  }
  if (event->type() != QEvent::MouseButtonPress) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;  // the window's copy of the press; its widget's follows
  // Presses in the list's own window are left alone, so that its click and double click handlers
  // can run.
  if (window_ && widget->window() == window_) return false;
  // Compares positions rather than widgets, because a press in the editor arrives at its viewport,
  // a child of the anchor. The window check rules out another window that lies over the editor.
  if (anchor_ && widget->window() == anchor_->window() &&
      anchor_->rect().contains(anchor_->mapFromGlobal(mouse->globalPosition().toPoint())))
    return false;
  if (onDismissExternal) onDismissExternal();
  return false;
}

}  // namespace pelora
