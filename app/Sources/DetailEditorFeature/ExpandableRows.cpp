/*
 * Draws rows that open and close, and turns clicks on them into requests to the owner. A click
 * calls the write or toggle callback and changes no expansion flag here; the look follows when the
 * owner calls setExpanded. ExpandableRow watches its header through an event filter, makes and
 * deletes the detail in setExpanded, and paints one background under both. The detail's colour
 * scheme is derived from the row's chicklet style, so it is set again on polish and on a new
 * parent, and compared at each paint.
 */
#include "DetailEditorFeature/ExpandableRows.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "DetailEditorFeature/DetailEditorStyle.h"
#include "DetailEditorFeature/PanelSymbols.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace style = detail_editor_style;

// ---------------------------------------------------------------- chevron

ExpansionButton::ExpansionButton(bool isLeading, bool isExpanded, FlagWrite write, QWidget* parent)
    : QAbstractButton(parent), isLeading_(isLeading), isExpanded_(isExpanded), write_(std::move(write)) {
  setFocusPolicy(Qt::NoFocus);
  setFont(systemFont(style::expansionGlyphSize, QFont::Medium));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (write_) write_(!isExpanded_);
  });
}

void ExpansionButton::setExpanded(bool isExpanded) {
  if (isExpanded_ == isExpanded) return;
  isExpanded_ = isExpanded;
  update();
}

// Both symbols end up pointing down: the right chevron by a clockwise quarter turn, the left one
// by a counterclockwise one.
double ExpansionButton::turn() const {
  if (!isExpanded_) return 0;
  return isLeading_ ? 90 : -90;
}

QSize ExpansionButton::sizeHint() const {
  const QSizeF size = symbolSize(font());
  return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void ExpansionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(rect());
  // Moves the origin to the centre, turns, and moves it back, so the symbol turns in place and not
  // about the top left corner.
  painter.translate(box.center());
  painter.rotate(turn());
  painter.translate(-box.center());
  paintPanelSymbol(painter, isLeading_ ? "chevron.right" : "chevron.left", box,
                   styleEnvironment(this).foreground(HierarchicalLevel::primary), QFont::Medium);
}

// ---------------------------------------------------------------- parent row content

ParentRowContent::ParentRowContent(bool isLeading, bool isExpanded, FlagWrite write, QWidget* content,
                                   QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(style::parentRowSpacing);
  button_ = new ExpansionButton(isLeading, isExpanded, std::move(write), this);
  if (isLeading) {
    row->addWidget(button_, 0, Qt::AlignVCenter);
    row->addWidget(content, 0, Qt::AlignVCenter);
    row->addStretch(1);
  } else {
    row->addWidget(content, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// ---------------------------------------------------------------- expandable row

ExpandableRow::ExpandableRow(bool isExpanded, FlagWrite write, QWidget* header, DetailFactory makeDetail,
                             QWidget* parent)
    : QWidget(parent), write_(std::move(write)), header_(header), makeDetail_(std::move(makeDetail)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  header_->setParent(this);
  stack->addWidget(header_);
  header_->installEventFilter(this);
  // As high as header and detail, never stretched.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  setChickletShape(header_, ChickletShapeType::roundedRect);
  // Goes through setExpanded to build the detail of a row that starts open; for a closed one the
  // call returns at once, as isExpanded_ starts false.
  setExpanded(isExpanded);
}

void ExpandableRow::setExpanded(bool isExpanded) {
  // The second test compares the detail with the flag: when the factory gave null, a repeated
  // setExpanded(true) does not stop here and asks the factory again.
  if (isExpanded == isExpanded_ && (detail_ != nullptr) == isExpanded) return;
  isExpanded_ = isExpanded;
  setChickletShape(header_, isExpanded ? ChickletShapeType::topRoundedRect : ChickletShapeType::roundedRect);
  if (isExpanded && !detail_ && makeDetail_) {
    detail_ = makeDetail_();
    if (detail_) {
      detail_->setParent(this);
      applyDetailScheme();
      static_cast<QVBoxLayout*>(layout())->addWidget(detail_);
      // setParent hides a widget, so the detail has to be shown explicitly.
      detail_->show();
    }
  } else if (!isExpanded && detail_) {
    // Built afresh at every opening.
    delete detail_;
    detail_ = nullptr;
  }
  // The header stays drawn above the detail.
  header_->raise();
  update();
}

void ExpandableRow::applyDetailScheme() {
  if (!detail_) return;
  const bool secondary = chickletStyle(this).kind == ChickletStyle::Kind::secondary;
  environment::setPeloraEditorColorScheme(detail_,
                                          secondary ? PeloraEditorColorScheme::mid : PeloraEditorColorScheme::dark);
  peloraEditorForegroundStyles(detail_);
}

bool ExpandableRow::event(QEvent* event) {
  // The detail's levels resolve where the row stands: again once it is there.
  if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) applyDetailScheme();
  return QWidget::event(event);
}

bool ExpandableRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_) {
    // Clicks the header's own controls take never reach it.
    if (event->type() == QEvent::MouseButtonPress) {
      // A press of another button clears the flag, so a left press followed by a right one before
      // the release gives no tap.
      pressedOnHeader_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The release must lie within the header: with a header 200 wide, letting go at x = 210
      // drops the click.
      const bool tap = pressedOnHeader_ && mouse->button() == Qt::LeftButton &&
                       header_->rect().contains(mouse->position().toPoint());
      pressedOnHeader_ = false;
      if (tap && write_) write_(!isExpanded_);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ExpandableRow::paintEvent(QPaintEvent*) {
  // The detail follows the row's style: the scheme is set again when the
  // style changed since it opened.
  if (detail_) {
    const bool secondary = chickletStyle(this).kind == ChickletStyle::Kind::secondary;
    const auto wanted = secondary ? PeloraEditorColorScheme::mid : PeloraEditorColorScheme::dark;
    // Applied just on a difference, so an ordinary paint leaves the detail untouched.
    if (styleEnvironment(detail_).peloraEditorColorScheme != wanted) applyDetailScheme();
  }
  QPainter painter(this);
  // One background behind header and detail, its outer corners rounded.
  paintChickletBackground(painter, ChickletShape::uniform(style::chickletCornerRadius).path(QRectF(rect())),
                          chickletStyle(this));
}

// ---------------------------------------------------------------- modifiers

namespace {
// The event filter behind installParentRowToggle. It is a child of the row and so is destroyed
// with it, and eventFilter relies on that parent being a widget.
class ParentRowToggle : public QObject {
 public:
  ParentRowToggle(QWidget* row, std::function<void()> toggle) : QObject(row), toggle_(std::move(toggle)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* row = static_cast<QWidget*>(parent());
    if (watched == row && event->type() == QEvent::MouseButtonPress)
      pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (watched == row && event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressed_ && mouse->button() == Qt::LeftButton && row->rect().contains(mouse->position().toPoint()) &&
          toggle_)
        toggle_();
      pressed_ = false;
    }
    // Lets the event through, so the row's own handling of presses and releases still happens.
    return false;
  }

 private:
  std::function<void()> toggle_;
  bool pressed_ = false;
};
}  // namespace

// Call it once per row: a second filter would call its toggle for the same click, and two
// negations can cancel out.
void installParentRowToggle(QWidget* row, std::function<void()> toggle) {
  row->installEventFilter(new ParentRowToggle(row, std::move(toggle)));
}

void setChildRowInset(QWidget* row, bool isInset) {
  QMargins margins = row->contentsMargins();
  // Replaces the left margin instead of adding to it, so repeated calls do not accumulate; the
  // other three sides stay.
  margins.setLeft(isInset ? style::childRowInset : 0);
  row->setContentsMargins(margins);
}

}  // namespace pelora
