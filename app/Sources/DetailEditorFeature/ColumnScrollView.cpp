/*
 * Shows a document widget of hand-set height in a scroll area and keeps its own fractional scroll
 * position beside the bar's whole-number one. Layout requests, viewport resizes and window state
 * changes lead to updateContentSize, which measures the content and decides whether the position
 * is held. applyGeometry then writes document size and bar value together. The waiting time and
 * the glide are stored as due instants on the given clock, and runDueTimers works them off through
 * settle and stepSettle until none is left.
 */
#include "DetailEditorFeature/ColumnScrollView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QEvent>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pelora {

namespace {

constexpr Clock::Duration settleDelay =
    std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(ColumnScrollView::settleDelaySeconds));
// Integer division makes this 16,666,666 ns.
constexpr Clock::Duration tickInterval = std::chrono::nanoseconds(1'000'000'000 / 60);

}  // namespace

ColumnScrollView::ColumnScrollView(Padding contentPadding, QWidget* header, QWidget* content,
                                   std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), padding_(contentPadding), clock_(std::move(clock)), header_(header), content_(content) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (header_) {
    headerHolder_ = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerHolder_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addWidget(header_);
    layout->addWidget(headerHolder_);
  }

  scrollArea_ = new QScrollArea(this);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // applyGeometry sets the document's size, which during a hold is taller than the content asks
  // for; the scroll area must not resize it.
  scrollArea_->setWidgetResizable(false);
  scrollArea_->setAutoFillBackground(false);
  scrollArea_->viewport()->setAutoFillBackground(false);
  // Only the rows paint: the gaps between and below them show the photo.
  QPalette clear = scrollArea_->palette();
  // QScrollArea::setWidget switches on background filling for the widget it takes, so the colours
  // it would fill with have to be transparent.
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  scrollArea_->setPalette(clear);
  layout->addWidget(scrollArea_, 1);

  document_ = new QWidget;
  document_->setAutoFillBackground(false);
  documentLayout_ = new QVBoxLayout(document_);
  documentLayout_->setSpacing(0);
  documentLayout_->setContentsMargins(padding_.left, padding_.top, padding_.right, padding_.bottom);
  documentLayout_->addWidget(content_);
  // Takes up the extra height during a hold, so the rows stay at the top instead of being
  // stretched.
  documentLayout_->addStretch(0);
  scrollArea_->setWidget(document_);

  document_->installEventFilter(this);
  content_->installEventFilter(this);
  scrollArea_->viewport()->installEventFilter(this);

  connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Set while applyGeometry writes the bar. Without this check the rounded value would come back
    // and replace the exact offset, for example 40 for 40.4, and the glide would lose its
    // fractions.
    if (settingValue_) return;
    offset_ = value;
    occupiedChanged();
  });

  timer_ = new QTimer(this);
  // This timer just polls; the clock decides what is due, so a late timeout costs no glide steps.
  timer_->setInterval(std::chrono::milliseconds(16));
  connect(timer_, &QTimer::timeout, this, [this] { runDueTimers(); });
}

ColumnScrollView::~ColumnScrollView() {
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

int ColumnScrollView::viewportHeight() const { return scrollArea_->viewport()->height(); }

double ColumnScrollView::validOffset() const {
  // Content of 900 in a viewport of 600 allows 0 to 300. Shorter content gives 0, which also keeps
  // clamp's upper bound from falling below its lower one.
  const double maximum = std::max(0, contentHeight_ - viewportHeight());
  return std::clamp(offset_, 0.0, maximum);
}

// Limits the offset by the real content height even during a hold; the pending settle then finds
// nothing to glide and ends the hold.
void ColumnScrollView::scrollTo(double offset) {
  offset_ = offset;
  offset_ = validOffset();
  applyGeometry();
}

void ColumnScrollView::updateContentSize() {
  // Brings the content's layout up to date first, so the height read below includes rows just
  // shown or hidden.
  if (QLayout* layout = content_->layout()) layout->activate();
  const int width = scrollArea_->viewport()->width();
  // Read from the content itself: the scroll area's own layout caches the
  // size its child asked for before.
  const int inner = width - padding_.left - padding_.right;
  const int wanted = content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
  const QMargins margins = documentLayout_->contentsMargins();
  const int height = margins.top() + std::max(0, wanted) + margins.bottom();
  if (width <= 0 || height <= 0) return;
  // Leaves a running hold or glide undisturbed when a layout request changes nothing.
  if (width == contentWidth_ && height == contentHeight_) return;
  // The first measurement, with the old height still 0, is no shrink. Any other change that isn't
  // one, even of the width alone, ends the hold.
  const bool shrinks = contentHeight_ > 0 && height < contentHeight_;
  nextTick_.reset();
  contentWidth_ = width;
  contentHeight_ = height;
  if (shrinks) {
    held_ = true;
    // A further shrink starts the wait again: after shrinks at 1.0 s and 1.1 s, the settle is due
    // at 1.3 s.
    pendingSettle_ = Clock::later(clock_->now(), settleDelay);
  } else {
    held_ = false;
    pendingSettle_.reset();
  }
  applyGeometry();
  armTimer();
}

void ColumnScrollView::applyGeometry() {
  // While held, the scrolled area is kept tall enough for the held position,
  // so Qt does not pull the rows back to the new end.
  int height = contentHeight_;
  // With offset 500, viewport 600 and content cut to 800, the document stays 1100 tall, so the bar
  // can still stand at 500 although the valid maximum is 200.
  if (held_) height = std::max(height, static_cast<int>(std::ceil(offset_)) + viewportHeight());
  if (!held_) offset_ = validOffset();
  settingValue_ = true;
  document_->resize(contentWidth_, height);
  documentLayout_->activate();
  // Must follow the resize: the bar's range comes from the document's height, and setValue limits
  // the value to that range.
  scrollArea_->verticalScrollBar()->setValue(static_cast<int>(std::lround(offset_)));
  settingValue_ = false;
  occupiedChanged();
}

void ColumnScrollView::runDueTimers() {
  const Clock::Instant now = clock_->now();
  if (pendingSettle_ && *pendingSettle_ <= now) {
    // The glide is timed from the due instant, not from now, so a late call doesn't shift its
    // ticks.
    const Clock::Instant at = *pendingSettle_;
    pendingSettle_.reset();
    settle(at);
  }
  // Makes up for missed ticks: a call 50 ms after the settle was due runs three steps.
  while (nextTick_ && *nextTick_ <= now) {
    const Clock::Instant next = Clock::later(*nextTick_, tickInterval);
    stepSettle();
    // stepSettle clears nextTick_ when the glide ends; setting it regardless would start it again.
    if (nextTick_) nextTick_ = next;
  }
  if (!pendingSettle_ && !nextTick_) timer_->stop();
}

void ColumnScrollView::settle(Clock::Instant at) {
  nextTick_.reset();
  // If the remaining content still reaches the held position, or nearly so, the hold ends here
  // without a glide.
  if (std::abs(validOffset() - offset_) > settleTolerance) {
    nextTick_ = Clock::later(at, tickInterval);
  } else {
    held_ = false;
    applyGeometry();
  }
}

void ColumnScrollView::stepSettle() {
  const double target = validOffset();
  if (std::abs(offset_ - target) <= settleTolerance) {
    held_ = false;
    offset_ = target;
    nextTick_.reset();
    applyGeometry();
    return;
  }
  // From 500 towards 200 the steps give 464, then 432.32. The distance shrinks by a fraction and
  // would not reach zero by itself, hence the snap to the target above.
  const double next = offset_ + settleFactor * (target - offset_);
  if (!std::isfinite(next)) {
    held_ = false;
    nextTick_.reset();
    applyGeometry();
    return;
  }
  offset_ = next;
  applyGeometry();
}

// Called after a size change; the ticks that settle adds later need no call, since runDueTimers
// keeps the timer going while either instant is set.
void ColumnScrollView::armTimer() {
  if ((pendingSettle_ || nextTick_) && !timer_->isActive()) timer_->start();
}

void ColumnScrollView::updateTopOffset() {
  const QWidget* top = window();
  const int offset = top && top->isWindow() && (top->windowState() & Qt::WindowFullScreen) ? fullScreenTopOffset : 0;
  // Linux has no title-bar safe area above the content, so the offset is the
  // full-screen one alone.
  if (offset == topOffset_) return;
  topOffset_ = offset;
  // With a header the extra space stays fixed above it. Without one it becomes part of the
  // document, scrolls with the rows and counts in the height that updateContentSize computes.
  if (headerHolder_) {
    headerHolder_->layout()->setContentsMargins(0, topOffset_, 0, 0);
    headerHolder_->layout()->activate();
  } else {
    documentLayout_->setContentsMargins(padding_.left, padding_.top + topOffset_, padding_.right, padding_.bottom);
  }
  updateContentSize();
}

// Run on show, since the view may have been placed in another window; the filter moves from the
// old window to the new one.
void ColumnScrollView::watchWindow() {
  QWidget* top = window();
  if (top == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = top;
  if (top && top != this) top->installEventFilter(this);
  updateTopOffset();
}

void ColumnScrollView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchWindow();
  updateContentSize();
}

void ColumnScrollView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  occupiedChanged();
}

bool ColumnScrollView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_) {
    if (event->type() == QEvent::WindowStateChange) updateTopOffset();
  } else if (watched == document_ || watched == content_) {
    // The content's own layout handles the request after this filter; the
    // new height is read once it has.
    if (event->type() == QEvent::LayoutRequest && !sizeUpdateQueued_) {
      // Merges a burst of requests into one measurement. The flag is cleared before measuring, so
      // a request raised by that work can queue another.
      sizeUpdateQueued_ = true;
      QMetaObject::invokeMethod(this, [this] {
        sizeUpdateQueued_ = false;
        updateContentSize();
      }, Qt::QueuedConnection);
    }
  } else if (watched == scrollArea_->viewport()) {
    if (event->type() == QEvent::Resize) {
      updateContentSize();
      // Needed even when updateContentSize returns early: a change of the viewport's height alone
      // alters the valid offsets and the height a hold needs.
      applyGeometry();
    }
  }
  return QWidget::eventFilter(watched, event);
}

QRegion ColumnScrollView::occupiedRegion() const {
  QRegion region;
  if (headerHolder_) region += headerHolder_->geometry();
  const QWidget* viewport = scrollArea_->viewport();
  const QRect visible(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
  // Rows end at the content's height; below it the photo takes the clicks.
  const int end = document_->mapTo(this, QPoint(0, contentHeight_)).y();
  QRect rows = visible;
  // QRect's bottom is inclusive, so rows ending at y = 400 have 399 as their last line. Rows
  // scrolled out of view leave an invalid rectangle, which is not added.
  rows.setBottom(std::min(visible.bottom(), end - 1));
  if (rows.isValid()) region += rows;
  return region;
}

void ColumnScrollView::occupiedChanged() {
  if (onOccupiedChanged_) onOccupiedChanged_();
}

}  // namespace pelora
