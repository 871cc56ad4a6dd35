/*
 * Measures and paints the status badge of a photo, and wraps it in a widget that animates it and
 * can write a sentence beneath. Status, unavailability and the unreadable flag are first turned
 * into one BadgeContent, which both the size function and the paint function use, so the two
 * agree. The widget keeps the last inputs and the animation state; setting a new status stores
 * them, starts or stops the timer and asks for a new layout and repaint. Each timer tick advances
 * the animation, and the paint event hands it to the shared paint function.
 */
#include "PhotoInfoFeatureViews/ImportItemStatusView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

// Applied on all four sides, so sizes grow by twice this value.
constexpr qreal kPadding = 8;
constexpr qreal kCornerRadius = 8;
constexpr qreal kProgressSide = 16;  // the small spinner and ring
constexpr qreal kMaxCaptionWidth = 120;  // a long volume name is cut, never wrapped
constexpr qreal kSentenceGap = 8;        // between the badge and the sentence under it
constexpr qreal kMaxSentenceWidth = 360;
constexpr qreal kSentenceMargin = 16;    // kept free on either side of the sentence

QFont sentenceFont() { return systemFont(12, QFont::Normal); }

// The sentence's box, wrapped within `width`.
QSizeF sentenceSize(const QString& sentence, qreal width) {
  // The height of 1e6 leaves room for any number of wrapped lines, so only the width limits the
  // text. Rounding up keeps the last fraction of a line from being cut.
  const QRectF bounds = QFontMetricsF(sentenceFont()).boundingRect(QRectF(0, 0, width, 1e6),
                                                                   Qt::AlignHCenter | Qt::TextWordWrap, sentence);
  return {std::ceil(bounds.width()), std::ceil(bounds.height())};
}

enum class Indicator { symbol, spinner, ring };

// What one badge holds, measured once for sizing and for painting.
struct BadgeContent {
  // These defaults describe a failure: a failed or unreadable photo keeps the warning symbol and
  // changes only the font and spacing.
  Indicator indicator = Indicator::symbol;
  Symbol symbol = Symbol::exclamationmarkTriangleFill;
  QFont symbolFont;
  QString caption;
  QFont captionFont;
  qreal spacing = 3;

  QSizeF indicatorSize() const {
    if (indicator == Indicator::symbol) return symbolSize(symbolFont);
    return {kProgressSide, kProgressSide};
  }
  qreal captionWidth() const {
    // The cap limits the badge's width; a longer caption is elided to it when painted.
    return std::min(kMaxCaptionWidth, std::ceil(QFontMetricsF(captionFont).horizontalAdvance(caption)));
  }
  QSizeF contentSize() const {
    const QSizeF indicator = indicatorSize();
    return {std::max(indicator.width(), captionWidth()),
            indicator.height() + spacing + QFontMetricsF(captionFont).height()};
  }
};

std::optional<BadgeContent> badgeContent(ImportItemStatus status,
                                         const std::optional<ItemUnavailability>& unavailability, bool unreadable) {
  // The caption decides whether there is a badge at all, so both functions must rank their inputs
  // alike: unavailability first, then the status.
  const auto caption = importItemStatusText(status, unavailability, unreadable);
  if (!caption) return std::nullopt;
  BadgeContent content;
  content.caption = *caption;
  content.symbolFont = systemFont(15, QFont::Medium);
  content.captionFont = systemFont(10, QFont::Normal);
  if (unavailability) {
    content.captionFont = systemFont(10, QFont::Medium);
    // A missing file gets the folder symbol; any other unavailability gets the drive symbol.
    content.symbol = std::holds_alternative<ItemUnavailability::FileMissing>(unavailability->value)
                         ? Symbol::folderBadgeQuestionmark
                         : Symbol::externaldriveBadgeXmark;
    return content;
  }
  switch (status) {
    case ImportItemStatus::notStarted:
    case ImportItemStatus::processingDeferred: content.indicator = Indicator::spinner; break;
    case ImportItemStatus::processing: content.indicator = Indicator::ring; break;
    case ImportItemStatus::processingFailed:
      content.symbolFont = systemFont(15, QFont::Normal);
      content.spacing = 5;
      break;
    // A processed photo reaches this case only with the unreadable flag set, since otherwise it
    // has no caption and the function has returned.
    case ImportItemStatus::processed:
      // Unreadable: the failure's symbol and spacing.
      content.symbolFont = systemFont(15, QFont::Normal);
      content.spacing = 5;
      break;
  }
  return content;
}

// Eight spokes whose brightness falls off behind the leading one.
void paintSpinner(QPainter& painter, const QRectF& box, int phase) {
  const QPointF centre = box.center();
  const qreal outer = box.width() / 2;
  const qreal inner = outer * 0.45;
  for (int spoke = 0; spoke < 8; ++spoke) {
    // Adding 8 keeps the remainder from going negative. With phase 2, spoke 5 is (2 - 5 + 8) % 8 =
    // 5 steps behind and gets an opacity of 1 - 0.55 = 0.45. The last one, 7 behind, would get
    // 0.23 and is raised to 0.25.
    const int behind = (phase - spoke + 8) % 8;
    QColor color = Qt::white;
    color.setAlphaF(std::max(0.25, 1.0 - behind * 0.11));
    // Subtracting a quarter turn puts spoke 0 at the top. As y grows downwards, higher spokes
    // follow clockwise.
    const qreal angle = spoke * M_PI / 4 - M_PI / 2;
    const QPointF direction(std::cos(angle), std::sin(angle));
    // The round cap reaches half the pen width past the line's end, which is why the line stops
    // 0.11 of the radius early. For a 16 wide box the pen is 1.76, the line ends at 7.12 and its
    // cap at 8, the edge of the box.
    painter.setPen(QPen(color, outer * 0.22, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + direction * inner, centre + direction * (outer - outer * 0.11));
  }
}

// A circular track with the done part drawn over it from twelve o'clock.
void paintRing(QPainter& painter, const QRectF& box, double progress, const QColor& color) {
  const qreal line = 2.5;
  // A stroke is centred on its path, so the circle is inset by half the line to stay inside the
  // box.
  const QRectF circle = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
  QColor track = color;
  track.setAlphaF(color.alphaF() * 0.2);
  painter.setPen(QPen(track, line));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(circle);
  // Progress may arrive outside 0 to 1; it is limited here. At zero only the track is drawn.
  const double fraction = std::clamp(progress, 0.0, 1.0);
  if (fraction <= 0) return;
  painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree from three o'clock, counter-clockwise. So 90 *
  // 16 is twelve o'clock and a negative span runs clockwise: a quarter done gives -1440.
  painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(fraction * 360 * 16)));
}

}  // namespace

std::optional<QString> importItemStatusText(ImportItemStatus status,
                                            const std::optional<ItemUnavailability>& unavailability, bool unreadable) {
  if (unavailability) {
    // An offline volume is shown by its name when that is known. Any other unavailability counts
    // as missing.
    if (const auto* offline = std::get_if<ItemUnavailability::VolumeOffline>(&unavailability->value))
      return offline->volume ? QString::fromStdString(*offline->volume) : QString("Offline");
    return QString("Missing");
  }
  switch (status) {
    case ImportItemStatus::notStarted:
    case ImportItemStatus::processingDeferred: return QString("Queued");
    case ImportItemStatus::processing: return QString("Processing");
    case ImportItemStatus::processingFailed: return QString("Failed to add");
    case ImportItemStatus::processed: return unreadable ? std::optional(QString("Unreadable")) : std::nullopt;
  }
  // Reached only by a status value that none of the cases names.
  return std::nullopt;
}

double nextRingProgress(double progress) {
  const double next = progress + 0.1;
  return next > 1 ? 0.1 : next;
}

QSizeF importItemStatusBadgeSize(ImportItemStatus status, const std::optional<ItemUnavailability>& unavailability,
                                 bool unreadable) {
  const auto content = badgeContent(status, unavailability, unreadable);
  // A default QSizeF is invalid, with both sides -1, and not 0 by 0; callers that add to it need
  // to know there is a badge.
  if (!content) return {};
  const QSizeF size = content->contentSize();
  return {size.width() + 2 * kPadding, size.height() + 2 * kPadding};
}

void paintImportItemStatus(QPainter& painter, const QRectF& rect, ImportItemStatus status,
                           const std::optional<ItemUnavailability>& unavailability,
                           ImportItemStatusAnimation animation, const QColor& foreground, bool unreadable) {
  const auto content = badgeContent(status, unavailability, unreadable);
  if (!content) return;
  const QSizeF inner = content->contentSize();
  const QSizeF outer(inner.width() + 2 * kPadding, inner.height() + 2 * kPadding);
  // Centred on the rectangle but not clipped or scaled to it, so a small rectangle lets the badge
  // reach past its edges.
  const QRectF badge(rect.center().x() - outer.width() / 2, rect.center().y() - outer.height() / 2, outer.width(),
                     outer.height());
  // The painter belongs to the caller, which may go on drawing with it; the hint, font and pen set
  // below are undone by the restore at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = foreground;
  fill.setAlphaF(foreground.alphaF() * 0.1);
  painter.fillPath(continuousRoundedRect(badge, kCornerRadius), fill);

  const QSizeF indicatorSize = content->indicatorSize();
  const QRectF indicator(badge.center().x() - indicatorSize.width() / 2, badge.top() + kPadding,
                         indicatorSize.width(), indicatorSize.height());
  switch (content->indicator) {
    case Indicator::symbol:
      paintSymbol(painter, content->symbol, indicator, foreground, content->symbolFont.weight());
      break;
    case Indicator::spinner: paintSpinner(painter, indicator, animation.spinnerPhase); break;
    case Indicator::ring: paintRing(painter, indicator, animation.progress, foreground); break;
  }
  const qreal captionWidth = content->captionWidth();
  const QFontMetricsF metrics(content->captionFont);
  const QRectF caption(badge.center().x() - captionWidth / 2, indicator.bottom() + content->spacing, captionWidth,
                       metrics.height());
  painter.setFont(content->captionFont);
  painter.setPen(foreground);
  // The extra half unit keeps rounding from eliding a caption that just fits.
  painter.drawText(caption, Qt::AlignCenter, metrics.elidedText(content->caption, Qt::ElideRight, captionWidth + 0.5));
  painter.restore();
}

// The timer is a child of the widget and is deleted with it. It is only set up here; updateTimer
// starts it.
ImportItemStatusView::ImportItemStatusView(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setObjectName("ImportItemStatusView");
  // The widget can cover a large area, so mouse events have to pass through to what lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette palette = this->palette();
  // The paint event takes its foreground from this palette entry, so changing the palette
  // recolours the badge and the sentence.
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  timer_->setInterval(100);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { step(); });
}

bool ImportItemStatusView::showsStatus() const { return !unavailability_ && status_ != ImportItemStatus::processed; }

bool ImportItemStatusView::showsUnreadable() const {
  return unreadable_ && !unavailability_ && status_ == ImportItemStatus::processed;
}

// At most one sentence applies, because an unreadable photo is processed and a failed one is not.
// Both give way to unavailability, whose badge stands alone.
std::optional<QString> ImportItemStatusView::sentence() const {
  if (showsUnreadable()) return QString::fromStdString(*unreadable_);
  if (failure_ && !unavailability_ && status_ == ImportItemStatus::processingFailed)
    return QString::fromStdString(*failure_);
  return std::nullopt;
}

bool ImportItemStatusView::isAnimating() const { return timer_->isActive(); }

void ImportItemStatusView::setStatus(ImportItemStatus status,
                                     const std::optional<ItemUnavailability>& unavailability,
                                     const std::optional<std::string>& unreadable,
                                     const std::optional<std::string>& failure) {
  // The same badge again (every change of the photo shown sets it) changes
  // nothing: the view spans the mode's area, so its update would repaint the
  // display and the panels beneath it.
  if (status == status_ && unavailability == unavailability_ && unreadable == unreadable_ && failure == failure_)
    return;
  status_ = status;
  unavailability_ = unavailability;
  unreadable_ = unreadable;
  failure_ = failure;
  // The ring's place lasts as long as the badge keeps showing a status.
  if (!showsStatus()) animation_ = {};
  // Must follow the assignments above, as both the timer's condition and the size hint read the
  // new fields.
  updateTimer();
  updateGeometry();
  update();
}

void ImportItemStatusView::step() {
  if (unavailability_) return;
  // The ring moves only while processing, but the spinner phase goes on in every animated status,
  // wrapping from 7 to 0.
  if (status_ == ImportItemStatus::processing) animation_.progress = nextRingProgress(animation_.progress);
  animation_.spinnerPhase = (animation_.spinnerPhase + 1) % 8;
  update();
}

void ImportItemStatusView::updateTimer() {
  const bool moves = isVisible() && !unavailability_ &&
                     (status_ == ImportItemStatus::processing || status_ == ImportItemStatus::notStarted ||
                      status_ == ImportItemStatus::processingDeferred);
  // Starting a running timer would begin its interval anew and delay the next tick, so it is left
  // alone when active.
  if (moves && !timer_->isActive()) timer_->start();
  if (!moves) timer_->stop();
}

// Visibility is part of the timer's condition, so both events evaluate it again; a hidden badge is
// not woken ten times a second.
void ImportItemStatusView::showEvent(QShowEvent*) { updateTimer(); }
void ImportItemStatusView::hideEvent(QHideEvent*) { updateTimer(); }

QSize ImportItemStatusView::sizeHint() const {
  QSizeF size = importItemStatusBadgeSize(status_, unavailability_, showsUnreadable());
  if (const auto text = sentence()) {
    // Measured at the widest allowed wrapping. A narrower widget wraps into more lines when
    // painted, so its text can be taller than this hint.
    const QSizeF written = sentenceSize(*text, kMaxSentenceWidth);
    size = {std::max(size.width(), written.width()), size.height() + kSentenceGap + written.height()};
  }
  return size.toSize();
}

void ImportItemStatusView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor foreground = palette().color(QPalette::WindowText);
  const auto text = sentence();
  if (!text) {
    paintImportItemStatus(painter, rect(), status_, unavailability_, animation_, foreground);
    return;
  }
  // The badge and the sentence under it, centred together.
  const QSizeF badge = importItemStatusBadgeSize(status_, unavailability_, true);
  // A widget 300 wide leaves 300 - 32 = 268 for the sentence, one 500 wide is held to 360, and one
  // narrower than the two margins gets 0 instead of a negative width.
  const qreal width = std::max<qreal>(0, std::min(kMaxSentenceWidth, rect().width() - 2 * kSentenceMargin));
  const QSizeF written = sentenceSize(*text, width);
  const qreal top = rect().center().y() - (badge.height() + kSentenceGap + written.height()) / 2;
  // The strip is as high as the badge, so centring inside it puts the badge's top at the computed
  // position.
  paintImportItemStatus(painter, QRectF(rect().left(), top, rect().width(), badge.height()), status_, unavailability_,
                        animation_, foreground, true);
  painter.setFont(sentenceFont());
  painter.setPen(foreground);
  // Font, width and wrapping must match sentenceSize, or the lines would break differently and
  // leave the measured box.
  painter.drawText(QRectF(rect().center().x() - width / 2, top + badge.height() + kSentenceGap, width, written.height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, *text);
}

}  // namespace pelora
