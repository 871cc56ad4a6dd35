/*
 * Draws the toolbar's status area: a summary that steps between selection, import and export when
 * clicked, and a menu button that opens a popover with the details. ToolbarPanelStatusView holds
 * the current status and the chosen preference, and hands them down to the summary, the menu
 * button and, once it has been made, the popover. Clicks travel the other way: the summary and
 * menu call back into the status view, while cancel and retry buttons in the popover call closures
 * with the session's id. Much of the text and the badges are painted by hand, so size hints and
 * paint code must measure with the same fonts and gaps. Colours are mostly looked up at paint time
 * from the style environment, so a hover change needs just a repaint.
 */
#include "ToolbarPanelFeatureViews/StatusPanel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "ToolbarPanelFeatureViews/ToolbarPanelStyles.h"

namespace pelora {

namespace {

constexpr qreal kSummaryPoints = 10;
constexpr int kSummaryProgressWidth = 50;
constexpr int kSummarySpacing = 10;
constexpr int kSummaryTrailingPadding = 5;
constexpr int kMenuSpacing = 5;
// Lies outside the badge's filled background, to its left; kBadgePaddingX and kBadgePaddingY lie
// inside it.
constexpr int kBadgeLeadingPadding = 5;
constexpr qreal kBadgePoints = 9;
constexpr qreal kBadgeSymbolPoints = 8;
constexpr qreal kBadgeSpacing = 5;
constexpr qreal kBadgePaddingX = 4;
constexpr qreal kBadgePaddingY = 2;
constexpr qreal kSpinnerSize = 10;  // the mini control size
constexpr int kPopoverWidth = 200;
constexpr int kPopoverPadding = 16;
constexpr int kSessionProgressWidth = 80;

// Multiplies the alpha the colour already has instead of replacing it, so fades compound: a colour
// faded to 0.7 and then by 0.3 ends at 0.21.
QColor fadedStatusColor(QColor color, qreal opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

QFont monospacedDigits(QFont font) {
  // The system fonts on Linux draw their digits at one width already; this
  // Qt has no switch for the tabular-figures feature.
  return font;
}

// A line of text painted in a colour chosen when drawn.
class TextView : public QWidget {
 public:
  using Colour = std::function<QColor(const StyleEnvironment&)>;
  // The colour may be empty at first, as SummaryView passes it, but one must be set before the
  // first paint: calling an empty std::function throws.
  TextView(QFont font, Colour colour, QWidget* parent) : QWidget(parent), font_(std::move(font)), colour_(colour) {
    // Lets clicks and hover fall through to the button underneath; otherwise the text would cover
    // most of SummaryView's click area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    // Painted text only: assistive tools read it through its name.
    setAccessibleName(text);
    // The size hint follows the text, so the layout has to be told as well; a repaint alone would
    // leave the new text in the old width.
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }
  void setColour(Colour colour) {
    colour_ = std::move(colour);
    update();
  }
  // Rounds up, since a fractional advance such as 41.2 cut to 41 could clip the last glyph.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font_);
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
  }
  // Equal to the size hint, so a layout short of room does not squeeze the text below its full
  // width.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font_);
    // The colour is worked out at each paint, which is why hover changes need no new setColour.
    painter.setPen(colour_(styleEnvironment(this)));
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QFont font_;
  Colour colour_;
  QString text_;
};

// The summary: one of the three, stepped by a single click anywhere on it.
class SummaryView : public HoverButton {
 public:
  SummaryView(std::function<void()> onClick, QWidget* parent) : HoverButton(parent) {
    setObjectName("SummaryView");
    setAction(std::move(onClick));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSummarySpacing);
    text_ = new TextView(monospacedDigits(systemFont(kSummaryPoints)), {}, this);
    text_->setObjectName("summaryText");
    progressLeading_ = new StatusProgressView(Qt::AlignLeft | Qt::AlignVCenter, this);
    progressTrailing_ = new StatusProgressView(Qt::AlignRight | Qt::AlignVCenter, this);
    // Both have the same fixed width and differ in which edge the spinner clings to. At most one
    // is visible at a time, and the layout gives a hidden one no room.
    for (auto* progress : {progressLeading_, progressTrailing_}) progress->setFixedWidth(kSummaryProgressWidth);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addWidget(progressTrailing_, 0, Qt::AlignVCenter);
    row->addWidget(progressLeading_, 0, Qt::AlignVCenter);
  }

  // Picks the first case that applies: waiting edits, then the selection, then an empty import or
  // export list, then running work. Both progress views are hidden up front, so each early return
  // leaves none showing from an earlier call.
  void show(const ToolbarPanelStatus& status, ToolbarStatusPanelPreference preference) {
    using P = ToolbarStatusPanelPreference;
    progressLeading_->setVisible(false);
    progressTrailing_->setVisible(false);
    // Reads isHover() when painted, not when show() runs, so the same function gives primary under
    // the pointer and secondary elsewhere.
    auto hoverStyle = [this](const StyleEnvironment& env) {
      return env.foreground(isHover() ? HierarchicalLevel::primary : HierarchicalLevel::secondary);
    };
    auto tint = [](const StyleEnvironment& env) { return env.tint(); };
    // Edits that wait to be written come before any summary: the
    // photographer learns that they are not saved yet, and why.
    setToolTip(status.edits.waiting ? QString::fromStdString(*status.edits.waiting) : QString());
    if (status.edits.waiting) {
      text_->setText(editsWaitingSummary(status.edits));
      text_->setColour([](const StyleEnvironment&) { return QColor(Color::warningOrange()); });
      return;
    }
    if (preference == P::selection) {
      const SelectionSummary summary = selectionSummary(status.selection);
      text_->setText(summary.text);
      // The two lambdas have different types, so each is converted to Colour to give the
      // conditional one common type.
      text_->setColour(summary.tone == SummaryTone::tint ? TextView::Colour(tint) : TextView::Colour(hoverStyle));
      return;
    }
    const bool exporting = preference == P::exporting;
    const bool empty = exporting ? status.exporting.sessions.empty() : status.importing.sessions.empty();
    if (empty) {
      text_->setText(exporting ? QStringLiteral("No Exports") : QStringLiteral("No Additions"));
      text_->setColour(hoverStyle);
      return;
    }
    text_->setText(exporting ? exportingSummary(status.exporting) : importingSummary(status.importing));
    text_->setColour(tint);
    // Replaces the tint set just above. Exports skip this test, even if an import is waiting at
    // the same time.
    if (!exporting && status.importing.isWaiting()) {
      // Nothing moves until the system allows it: no spinner.
      text_->setColour([](const StyleEnvironment&) { return QColor(Color::warningOrange()); });
      return;
    }
    // Exports keep their spinner at the trailing edge, imports at the leading.
    StatusProgressView* progress = exporting ? progressTrailing_ : progressLeading_;
    // The progress goes in before the view is shown. Only a value above 0 and below 1 gives a bar;
    // 0 gives the spinner, and 1 leaves an empty space of the fixed width.
    progress->setProgress(exporting ? status.exporting.overallProgress() : status.importing.overallProgress());
    progress->setVisible(true);
  }

  TextView* text() const { return text_; }

 protected:
  // Left empty on purpose: the child widgets do all the drawing, and the base class's own button
  // painting must not appear behind them.
  void paintEvent(QPaintEvent*) override {}
  // The label's text is a child; it follows the hover flag too.
  bool event(QEvent* event) override {
    const bool result = HoverButton::event(event);
    const QEvent::Type type = event->type();
    // The text is a separate widget, so a repaint of the button's own state is not enough to count
    // on; this schedules one for the text, whose colour function then reads the hover flag.
    if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::HoverEnter || type == QEvent::HoverLeave)
      text_->update();
    return result;
  }

 private:
  TextView* text_;
  StatusProgressView* progressLeading_;
  StatusProgressView* progressTrailing_;
};

// One count in the menu button with its symbol, valid only for counts of 1 or more as badges()
// builds it.
struct Badge {
  std::int64_t count;
  Symbol symbol;
  bool warning;  // orange, else the primary level
};

// Gives zero to three badges in a fixed order: offline volumes, missing files, pending migrations.
// When showsMigrationStatus() says no, the list is empty whatever the counts are. Measuring and
// painting both call this, so they agree on what is shown.
std::vector<Badge> badges(const ProjectInfo& info) {
  std::vector<Badge> result;
  if (!showsMigrationStatus(info)) return result;
  if (info.volumeOfflineItemCount >= 1) result.push_back({info.volumeOfflineItemCount, Symbol::externaldriveBadgeXmark, true});
  if (info.fileMissingItemCount >= 1) result.push_back({info.fileMissingItemCount, Symbol::folderBadgeQuestionmark, true});
  if (info.pendingMigrationCount >= 1)
    result.push_back({info.pendingMigrationCount, Symbol::arrowTriangle2Circlepath, false});
  return result;
}

// The button that opens the popover: the badges, when any, and the chevron.
class MenuView : public HoverButton {
 public:
  MenuView(std::function<void()> onClick, QWidget* parent) : HoverButton(parent) {
    setObjectName("MenuView");
    setAction(std::move(onClick));
  }
  // An equal project returns early; otherwise both the geometry and the picture are refreshed,
  // since badges can appear, vanish or grow wider.
  void setProject(const ProjectInfo& project) {
    if (project_ == project) return;
    project_ = project;
    updateGeometry();
    update();
  }
  // Measures the background around all badges, or returns a null rectangle when there are none,
  // which callers test for. With number widths 10 and 15 and a symbol 9 wide, the badges take 21
  // and 26, plus 5 between them and 4 at each end: 60 in all, from x = 5 to 65. The gaps must
  // match the steps in paintEvent, or the contents drift out of the background.
  QRectF badgeRect() const {
    const std::vector<Badge> shown = badges(project_);
    if (shown.empty()) return {};
    const QFontMetricsF metrics(badgeFont());
    const QSizeF symbol = symbolSize(systemFont(kBadgeSymbolPoints, QFont::Medium));
    qreal width = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) width += kBadgeSpacing;
      width += metrics.horizontalAdvance(formattedCount(shown[i].count)) + 2 + symbol.width();
    }
    const qreal height = std::max(metrics.height(), symbol.height()) + 2 * kBadgePaddingY;
    // A local variable named height hides the method here, hence this->height() for the widget's
    // own.
    return {qreal(kBadgeLeadingPadding), (this->height() - height) / 2, width + 2 * kBadgePaddingX, height};
  }
  // Follows the badges after a gap, so a background ending at 65 puts the chevron at 70; without
  // badges it starts at 4.
  QRectF chevronRect() const {
    const QSizeF chevron = toolbarChevronSize();
    const QRectF badge = badgeRect();
    const qreal x = badge.isNull() ? 4 : badge.right() + kMenuSpacing;
    return {x, (height() - chevron.height()) / 2, chevron.width(), chevron.height()};
  }
  // Uses only the right edge and height of badgeRect(), which do not depend on the widget's
  // current size; its y does. The trailing 4 mirrors the leading 4 of a button without badges, and
  // the 8 added to the chevron's height sets the least height when no badge is taller.
  QSize sizeHint() const override {
    const QRectF badge = badgeRect();
    const QSizeF chevron = toolbarChevronSize();
    const qreal width = (badge.isNull() ? 4 : badge.right() + kMenuSpacing) + chevron.width() + 4;
    return {int(std::ceil(width)), int(std::ceil(std::max(badge.height(), chevron.height() + 8)))};
  }

 protected:
  // Answers tooltip requests itself so that the migration text appears over the badges and not
  // over the chevron. Without badges the rectangle is null and contains no point, so any open tip
  // is hidden. Returning true keeps the base class from handling the request too.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      if (badgeRect().contains(help->pos()))
        QToolTip::showText(help->globalPos(), migrationStatusTooltip(project_), this);
      else
        QToolTip::hideText();
      return true;
    }
    return HoverButton::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    const StyleEnvironment env = styleEnvironment(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<Badge> shown = badges(project_);
    if (!shown.empty()) {
      const QRectF row = badgeRect();
      painter.setPen(Qt::NoPen);
      painter.fillPath(continuousRoundedRect(row, 4),
                       fadedStatusColor(env.foreground(HierarchicalLevel::secondary), 0.15));
      const QFont font = badgeFont();
      const QFontMetricsF metrics(font);
      // Font, symbol size and order of steps repeat those in badgeRect(); change both together.
      const QSizeF symbol = symbolSize(systemFont(kBadgeSymbolPoints, QFont::Medium));
      qreal x = row.left() + kBadgePaddingX;
      painter.setFont(font);
      for (const Badge& badge : shown) {
        const QColor colour = badge.warning ? QColor(Color::warningOrange()) : env.foreground(HierarchicalLevel::primary);
        const QString number = formattedCount(badge.count);
        const qreal advance = metrics.horizontalAdvance(number);
        painter.setPen(colour);
        // One wider than the measured advance, so rounding does not clip the last digit. The extra
        // does not move x, which advances by the number plus a gap of 2.
        painter.drawText(QRectF(x, row.top(), advance + 1, row.height()), Qt::AlignVCenter | Qt::AlignLeft, number);
        x += advance + 2;
        paintSymbol(painter, badge.symbol, QRectF(QPointF(x, row.center().y() - symbol.height() / 2), symbol), colour,
                    QFont::Medium);
        x += symbol.width() + kBadgeSpacing;
      }
    }
    // Drawn with or without badges, so the button has something to click even when there is
    // nothing to report.
    paintToolbarChevronIcon(painter, chevronRect(), env, isHover());
  }

 private:
  static QFont badgeFont() { return monospacedDigits(systemFont(kBadgePoints, QFont::Medium)); }
  ProjectInfo project_;
};

// A plain round-ended cross button of a session row.
class CancelButton : public HoverButton {
 public:
  CancelButton(std::function<void()> onCancel, QWidget* parent) : HoverButton(parent) {
    setObjectName("cancelButton");
    setAction(std::move(onCancel));
  }
  QSize sizeHint() const override { return {12, 12}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintSymbol(painter, Symbol::xmark, QRectF(rect()), styleEnvironment(this).tint());
  }
};

// Makes a label owned by the parent. Without a style, as for the popover's section headers, no
// foreground style is set on it here.
QLabel* label(const QString& text, qreal points, QWidget* parent, std::optional<ShapeStyle> style = std::nullopt) {
  auto* result = new QLabel(text, parent);
  result->setFont(monospacedDigits(systemFont(points)));
  if (style) environment::setForegroundStyles(result, *style);
  return result;
}

// Builds the row of a running session: progress at the left, count and cross pushed right by the
// stretch. The progress view keeps its fixed width even when it paints nothing, as at progress 1,
// so the row does not shift.
QWidget* sessionRow(double progress, std::int64_t count, std::function<void()> onCancel, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("sessionRow");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* bar = new StatusProgressView(Qt::AlignLeft | Qt::AlignVCenter, row);
  bar->setObjectName("sessionProgress");
  bar->setFixedWidth(kSessionProgressWidth);
  bar->setProgress(progress);
  layout->addWidget(bar);
  layout->addStretch(1);
  auto* size = label(formattedCount(count), 10, row, ShapeStyle(PeloraEditorColorSchemeTint));
  size->setObjectName("sessionCount");
  layout->addWidget(size);
  layout->addWidget(new CancelButton(std::move(onCancel), row));
  return row;
}

// "Try Again" of an import that waits: its text in the tint, without chrome.
class RetryButton : public HoverButton {
 public:
  RetryButton(std::function<void()> onRetry, QWidget* parent) : HoverButton(parent) {
    setObjectName("retryButton");
    // The text is set first because the accessible name, the size hint and the painting all read
    // it back through text().
    setText(QStringLiteral("Try Again"));
    setAccessibleName(text());
    setAction(std::move(onRetry));
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(systemFont(10));
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QFont font = systemFont(10);
    // The underline is the only sign of hover; sizeHint() measures without it, as it does not
    // change the advance.
    font.setUnderline(isHover());
    painter.setFont(font);
    painter.setPen(styleEnvironment(this).tint());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
};

// An import that waits after the system's refusal, or for room on a full
// disk: the reason in orange, that it goes on by itself (and what makes it
// go on), then "Try Again", its size and the cancel button.
QWidget* waitingSessionRow(const QString& reason, bool forRoom, std::int64_t count, std::function<void()> onRetry,
                           std::function<void()> onCancel, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName("waitingSessionRow");
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  const ShapeStyle warning = [](const StyleEnvironment&) { return QColor(Color::warningOrange()); };
  auto* why = label(reason, 10, block, warning);
  why->setObjectName("waitingReason");
  // Wraps because a reason can be longer than the popover is wide; the label then grows in height.
  why->setWordWrap(true);
  column->addWidget(why);
  auto* advice = label(waitingAdvice(forRoom), 10, block, ShapeStyle(PeloraEditorColorSchemeForegroundSecondary));
  advice->setObjectName("advice");
  advice->setWordWrap(true);
  column->addWidget(advice);
  // Made without a parent: addLayout() below hands it to the column. The widgets put in it name
  // the block as their parent, so they are owned from the start.
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new RetryButton(std::move(onRetry), block));
  row->addStretch(1);
  auto* size = label(formattedCount(count), 10, block, ShapeStyle(PeloraEditorColorSchemeTint));
  size->setObjectName("sessionCount");
  row->addWidget(size);
  row->addWidget(new CancelButton(std::move(onCancel), block));
  column->addLayout(row);
  return block;
}

// A warning line of the project summary: its text, a gap, its symbol.
class WarningRow : public QWidget {
 public:
  WarningRow(const QString& text, Symbol symbol, bool warning, QWidget* parent)
      : QWidget(parent), text_(text), symbol_(symbol), warning_(warning) {
    setObjectName("warningRow");
    // There is no layout or size hint to give this painted widget a height, so without a minimum
    // the column could collapse it to nothing.
    setMinimumHeight(int(std::ceil(QFontMetricsF(systemFont(10)).height())));
  }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const StyleEnvironment env = styleEnvironment(this);
    const QColor colour = warning_ ? QColor(Color::warningOrange()) : env.foreground(HierarchicalLevel::primary);
    QPainter painter(this);
    painter.setFont(systemFont(10));
    painter.setPen(colour);
    const QSizeF symbol = symbolSize(systemFont(10));
    // The text stops 4 short of the symbol. In a row 168 wide with a symbol 12 wide, it gets 152
    // and the symbol starts at 156.
    painter.drawText(QRectF(rect()).adjusted(0, 0, -symbol.width() - 4, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    paintSymbol(painter, symbol_, QRectF(QPointF(width() - symbol.width(), (height() - symbol.height()) / 2), symbol),
                colour);
  }

 private:
  QString text_;
  Symbol symbol_;
  bool warning_;
};

// Puts grey advice under a row. The callers create the row without a parent, and the block takes
// ownership of it here.
QWidget* adviceBlock(QWidget* row, const QString& advice, QWidget* parent) {
  auto* block = new QWidget(parent);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  row->setParent(block);
  column->addWidget(row);
  auto* text = label(advice, 10, block, ShapeStyle(PeloraEditorColorSchemeForegroundSecondary));
  text->setObjectName("advice");
  text->setWordWrap(true);
  column->addWidget(text);
  return block;
}

}  // namespace

// --- StatusProgressView

StatusProgressView::StatusProgressView(Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), alignment_(alignment), slide_(new QVariantAnimation(this)), spin_(new QVariantAnimation(this)) {
  // Sets up two animations, both owned by the view. One slides the drawn bar from its old value to
  // the new one in 350 ms; the other loops without end, once a second, and its value serves only
  // to pick the spinner's phase.
  setObjectName("StatusProgressView");
  slide_->setEasingCurve(QEasingCurve::Linear);
  slide_->setDuration(350);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shownProgress_ = value.toDouble();
    update();
  });
  spin_->setStartValue(0.0);
  spin_->setEndValue(1.0);
  spin_->setDuration(1000);
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Tests the value as it was given, not the sliding one. So 0 or a negative value means the
// spinner, 0.4 the bar, and 1 neither. NaN fails every comparison, so it shows neither as well.
bool StatusProgressView::showsSpinner() const { return hasProgress_ && progress_ <= 0; }
bool StatusProgressView::showsBar() const { return hasProgress_ && progress_ > 0 && progress_ < 1; }

// Keeps the raw value in progress_, which decides what is drawn, and a clamped one in
// shownProgress_, which sets the bar's length.
void StatusProgressView::setProgress(double progress) {
  const bool first = !hasProgress_;
  // NaN never equals itself, so two NaNs are matched separately; otherwise each repeated NaN would
  // count as a change.
  if (!first && (progress == progress_ || (std::isnan(progress) && std::isnan(progress_)))) return;
  progress_ = progress;
  hasProgress_ = true;
  const double target = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
  // Stopped before shownProgress_ is touched, so a slide still under way cannot overwrite the new
  // value.
  slide_->stop();
  // The first value is shown at once, since there is no earlier one to slide from; the same goes
  // when animations are off.
  if (first || !animationsEnabled()) {
    shownProgress_ = target;
  } else {
    // Starts from what is on screen, not from the last target. If a slide from 0.2 to 0.5 has
    // reached 0.3 when 0.8 arrives, the bar goes on from 0.3 without a jump.
    slide_->setStartValue(shownProgress_);
    slide_->setEndValue(target);
    slide_->start();
  }
  // The spinner only turns while shown, and never under reduced motion.
  if (showsSpinner() && animationsEnabled()) {
    if (spin_->state() != QAbstractAnimation::Running) spin_->start();
  } else {
    spin_->stop();
  }
  update();
}

QSize StatusProgressView::sizeHint() const { return {kSessionProgressWidth, int(kSpinnerSize)}; }

void StatusProgressView::paintEvent(QPaintEvent*) {
  // Judged by progress_, so the bar disappears as soon as 1 is set, without waiting for the slide
  // to finish.
  if (!hasProgress_ || std::isnan(progress_) || progress_ >= 1) return;
  const StyleEnvironment env = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (progress_ > 0) {
    const QRectF track(0, (height() - 2) / 2.0, width(), 2);
    painter.fillRect(track, fadedStatusColor(env.foreground(HierarchicalLevel::secondary), 0.5));
    // The filled part is a share of the view's width: 0.25 of 80 gives 20.
    painter.fillRect(QRectF(track.topLeft(), QSizeF(shownProgress_ * width(), 2)), env.tint());
    return;
  }
  // An indeterminate spinner: eight spokes fading round, at opacity 0.7.
  qreal x = (width() - kSpinnerSize) / 2;
  // Without either flag the spinner stays centred. In a view 50 wide, left gives x = 0, centre 20
  // and right 40.
  if (alignment_ & Qt::AlignLeft) x = 0;
  if (alignment_ & Qt::AlignRight) x = width() - kSpinnerSize;
  const QPointF centre(x + kSpinnerSize / 2, height() / 2.0);
  // Turns the looping 0 to 1 into a whole step, so 0.4 gives 3. When the animation is not running
  // the phase is 0, and a still spinner is drawn.
  const int phase = spin_->state() == QAbstractAnimation::Running ? int(spin_->currentValue().toDouble() * 8) : 0;
  const QColor colour = fadedStatusColor(env.foreground(HierarchicalLevel::primary), 0.7);
  for (int spoke = 0; spoke < 8; ++spoke) {
    const qreal angle = (spoke * 45.0) * M_PI / 180.0;
    // Spoke 0 points up and the rest follow clockwise, as y grows downwards: spoke 2, at 90
    // degrees, points right.
    const QPointF direction(std::sin(angle), -std::cos(angle));
    // Adding 8 keeps the remainder from going negative: spoke 0 at phase 3 gives 5. A phase of 8
    // gives the same picture as 0.
    const int age = (spoke - phase + 8) % 8;
    painter.setPen(QPen(fadedStatusColor(colour, 1.0 - age * 0.1), 1.3, Qt::SolidLine, Qt::RoundCap));
    // Each spoke runs from 2.2 to 4.8 away from the centre, which leaves the middle open.
    painter.drawLine(centre + direction * (kSpinnerSize * 0.22), centre + direction * (kSpinnerSize * 0.48));
  }
}

// --- ToolbarPanelPopoverView

ToolbarPanelPopoverView::ToolbarPanelPopoverView(std::function<void(UUID)> onCancelExport,
                                                 std::function<void(std::int64_t)> onCancelImport, QWidget* parent)
    : QWidget(parent, Qt::Popup),
      onCancelExport_(std::move(onCancelExport)),
      onCancelImport_(std::move(onCancelImport)) {
  setObjectName("ToolbarPanelPopoverView");
  setFixedWidth(kPopoverWidth);
  peloraEditorColorScheme(this, PeloraEditorColorScheme::dark);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
  column_->setSpacing(20);
  // The layout fixes the popover to its own size hint, so the height follows the sections as they
  // come and go. The width comes from the contents too: the project summary's fixed 168 plus 16 on
  // each side makes 200.
  column_->setSizeConstraint(QLayout::SetFixedSize);
}

// An equal status is skipped to avoid rebuilding all the rows. built_ is needed because the first
// status may equal the default one, and the popover would then stay empty.
void ToolbarPanelPopoverView::setStatus(const ToolbarPanelStatus& status) {
  if (built_ && status_ == status) return;
  status_ = status;
  built_ = true;
  rebuild();
}

// Runs for every way the popover is hidden, including a click outside it, which closes a popup
// window without any call from here.
void ToolbarPanelPopoverView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (onClose_) onClose_();
}

void ToolbarPanelPopoverView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), PeloraEditorColorSchemeBackground(styleEnvironment(this)));
}

void ToolbarPanelPopoverView::rebuild() {
  // takeAt() passes ownership of the item to this loop, so it is deleted here. The widgets wait
  // for deleteLater(): if a click on a row's button leads to a new status, deleting the row at
  // once would destroy the button while it still handles that click.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // Adds a titled box to the column and returns the layout inside it. The layout belongs to the
  // box, so callers reach the box through parentWidget() to name it.
  auto section = [this](const QString& header) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* title = label(header, 11, box);
    title->setObjectName("header");
    layout->addWidget(title);
    column_->addWidget(box);
    return layout;
  };
  const int innerWidth = kPopoverWidth - 2 * kPopoverPadding;

  // Project.
  QVBoxLayout* project = section(QStringLiteral("Project"));
  auto* summary = new QWidget(this);
  summary->setObjectName("ProjectSummaryView");
  summary->setFixedWidth(innerWidth);
  auto* lines = new QVBoxLayout(summary);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(15);
  const ProjectInfo& info = status_.project;
  auto* count = label(projectPhotoCountText(info), 10, summary,
                      info.totalCount == 0 ? ShapeStyle(PeloraEditorColorSchemeForegroundSecondary)
                                           : ShapeStyle(PeloraEditorColorSchemeTint));
  count->setObjectName("photoCount");
  lines->addWidget(count);
  // These three rows depend on the counts alone. Unlike badges(), they do not ask
  // showsMigrationStatus(), so the popover can list a count for which the menu button shows no
  // badge.
  if (info.volumeOfflineItemCount >= 1)
    lines->addWidget(adviceBlock(
        new WarningRow(volumeOfflineText(info.volumeOfflineItemCount), Symbol::externaldriveBadgeXmark, true, nullptr),
        reconnectAdvice(), summary));
  if (info.fileMissingItemCount >= 1)
    lines->addWidget(adviceBlock(
        new WarningRow(fileMissingText(info.fileMissingItemCount), Symbol::folderBadgeQuestionmark, true, nullptr),
        movedFilesAdvice(), summary));
  if (info.pendingMigrationCount >= 1)
    lines->addWidget(adviceBlock(new WarningRow(pendingMigrationsText(info.pendingMigrationCount),
                                                Symbol::arrowTriangle2Circlepath, false, nullptr),
                                 migrationExplanation(info), summary));
  // The summary was made as a child of the popover; adding it here moves it into the section's
  // box, so it is deleted along with that box at the next rebuild.
  project->addWidget(summary);

  // Edits that wait to be written, with why: before the work that runs.
  if (status_.edits.waiting) {
    QVBoxLayout* edits = section(QStringLiteral("Edits Not Saved Yet"));
    edits->parentWidget()->setObjectName("waitingEditsSection");
    auto* why = label(QString::fromStdString(*status_.edits.waiting), 10, this,
                      [](const StyleEnvironment&) { return QColor(Color::warningOrange()); });
    why->setObjectName("waitingEdits");
    why->setWordWrap(true);
    edits->addWidget(why);
  }

  // Imports come before exports.
  if (!status_.importing.sessions.empty()) {
    QVBoxLayout* imports = section(QStringLiteral("Adding Images"));
    imports->parentWidget()->setObjectName("importsSection");
    for (const auto& session : status_.importing.sessions) {
      // Captures the id by value, because the loop's session reference is gone by the time of a
      // click and status_ may have been replaced. The callback itself is read from the member at
      // that time, and an empty one makes the click do nothing.
      auto cancel = [this, id = session.id] {
        if (onCancelImport_) onCancelImport_(id);
      };
      if (session.waitingReason) {
        imports->addWidget(waitingSessionRow(
            QString::fromStdString(*session.waitingReason), session.waitsForRoom, session.totalCount,
            [this, id = session.id] {
              // Looked up on the click, so a retry callback set after the rows were built still
              // takes effect.
              if (onRetryImport_) onRetryImport_(id);
            },
            cancel, this));
      } else {
        imports->addWidget(sessionRow(session.progress, session.totalCount, cancel, this));
      }
    }
  }
  if (!status_.exporting.sessions.empty()) {
    QVBoxLayout* exports = section(QStringLiteral("Exporting Images"));
    exports->parentWidget()->setObjectName("exportsSection");
    for (const auto& session : status_.exporting.sessions)
      exports->addWidget(sessionRow(session.progress, session.totalCount,
                                    [this, id = session.id] {
                                      if (onCancelExport_) onCancelExport_(id);
                                    },
                                    this));
  }
  // Applies the new layout now instead of at the next event, so that presentPopover() can read the
  // final width straight after setStatus().
  column_->activate();
  adjustSize();
}

// --- ToolbarPanelStatusView

ToolbarPanelStatusView::ToolbarPanelStatusView(std::function<void(UUID)> onCancelExport,
                                               std::function<void(std::int64_t)> onCancelImport, QWidget* parent)
    : QWidget(parent), onCancelExport_(std::move(onCancelExport)), onCancelImport_(std::move(onCancelImport)) {
  setObjectName("ToolbarPanelStatusView");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  summary_ = new SummaryView([this] { stepPreference(); }, this);
  menu_ = new MenuView([this] { presentPopover(); }, this);
  row->addWidget(summary_, 0, Qt::AlignVCenter);
  row->addSpacing(kSummaryTrailingPadding);
  row->addWidget(menu_, 0, Qt::AlignVCenter);
  // Shows the default status before the first real one arrives. This also gives the summary text a
  // colour function, which it must have before it is painted. The cast holds because summary_ is
  // given a SummaryView just above.
  static_cast<SummaryView*>(summary_)->show(status_, preference_);
}

void ToolbarPanelStatusView::setStatus(const ToolbarPanelStatus& status) {
  // Compares the old status with the new one, so it must run before status_ is overwritten. The
  // first status has no predecessor and picks the initial preference instead.
  preference_ = hasStatus_ ? updatedPreference(preference_, status_, status) : initialPreference(status);
  hasStatus_ = true;
  status_ = status;
  static_cast<SummaryView*>(summary_)->show(status_, preference_);
  static_cast<MenuView*>(menu_)->setProject(status_.project);
  // A popover that was opened before is kept up to date even while hidden.
  if (popover_) popover_->setStatus(status_);
}

// Kept here for a popover still to be made, and passed on at once to one that exists.
void ToolbarPanelStatusView::setOnRetryImport(std::function<void(std::int64_t)> onRetryImport) {
  onRetryImport_ = std::move(onRetryImport);
  if (popover_) popover_->setOnRetryImport(onRetryImport_);
}

// The preference steps even while waiting edits hold the summary; the text stays the same then,
// and the stepped choice shows once the edits no longer wait.
void ToolbarPanelStatusView::stepPreference() {
  preference_ = steppedPreference(preference_);
  static_cast<SummaryView*>(summary_)->show(status_, preference_);
}

void ToolbarPanelStatusView::presentPopover() {
  // Made on the first click and reused after that, owned by this view.
  if (!popover_) {
    popover_ = new ToolbarPanelPopoverView(onCancelExport_, onCancelImport_, this);
    popover_->setOnRetryImport(onRetryImport_);
  }
  // The status goes in before the popover is placed, since filling it settles the width that
  // centring depends on.
  popover_->setStatus(status_);
  const QPoint anchor = menu_->mapToGlobal(QPoint(menu_->width() / 2, menu_->height()));
  // Centres the popover under the menu button with a gap of 6. If the button's middle is at 500 on
  // screen and the popover is 200 wide, its left edge lands at 400.
  popover_->move(anchor.x() - popover_->width() / 2, anchor.y() + 6);
  popover_->show();
}

}  // namespace pelora
