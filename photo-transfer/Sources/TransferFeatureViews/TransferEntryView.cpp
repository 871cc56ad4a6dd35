/*
 * Reads a FileDelivery once, in the constructor, into a status, texts and a thumbnail URL;
 * measuring and painting then work from those fields alone. height() and paint() walk the same
 * sequence of lines and gaps independently, so a change to a gap or font size in one has to be
 * made in the other, or rows overlap or leave holes. The picture itself is not held here:
 * thumbnail_ says which copy to show, and the caller hands the image to paint().
 */
#include "TransferFeatureViews/TransferEntryView.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/SymbolDrawing.h"
#include "TransferFeature/CopyProblemTexts.h"
#include "TransferFeatureViews/Internal/ThumbnailView.h"

namespace pelora {

namespace {

using Verdict = FileDelivery::Verdict;
using Outcome = DestinationCopyResult::Outcome;

// ExistingUnconfirmed does not count as a problem, so such a destination is listed without a
// warning, and revealedCopy() accepts it as well.
bool isProblem(const Outcome& outcome) {
  return std::holds_alternative<Outcome::Failed>(outcome.value) ||
         std::holds_alternative<Outcome::DifferentFile>(outcome.value);
}

// The discs of the status symbols, with their marks cut out.
void drawDisc(QPainter& painter, const QPainterPath& mark) {
  // The disc is centred on (8, 8) with radius 7, so it spans 1 to 15 each way; the marks below use
  // the same coordinates and must stay inside that range.
  symbolFill(painter);
  painter.drawPath(symbolCircle({8, 8}, 7));
  symbolCut(painter, mark);
}
// Turns an open line into the closed outline of its stroke, because the mark is cut out of the
// disc as an area and a bare line encloses none.
QPainterPath stroked(const QPainterPath& path, qreal width) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(path);
}
void drawCheckmarkDisc(QPainter& painter) {
  QPainterPath mark;
  mark.moveTo(4.8, 8.3);
  mark.lineTo(7.1, 10.6);
  mark.lineTo(11.3, 5.6);
  drawDisc(painter, stroked(mark, 1.8));
}
void drawEqualDisc(QPainter& painter) {
  QPainterPath mark;
  mark.moveTo(5, 6.6);
  mark.lineTo(11, 6.6);
  mark.moveTo(5, 9.6);
  mark.lineTo(11, 9.6);
  drawDisc(painter, stroked(mark, 1.6));
}
void drawXmarkDisc(QPainter& painter) {
  QPainterPath mark;
  mark.moveTo(5.3, 5.3);
  mark.lineTo(10.7, 10.7);
  mark.moveTo(10.7, 5.3);
  mark.lineTo(5.3, 10.7);
  drawDisc(painter, stroked(mark, 1.8));
}

QFont rowFont(qreal size) {
  QFont font = systemFont(size);
  // The system face's digits are of equal width already, so counts and
  // hashes line up from row to row.
  return font;
}

// Shared by height() and paint(), which keeps the measured row and the drawn one in step.
qreal lineHeight(qreal size) { return QFontMetricsF(rowFont(size)).height(); }

}  // namespace

TransferEntryView::TransferEntryView(const FileDelivery& entry, bool isSourceRemoved)
    : fileName_(entry.file.fileName()), hash_(entry.shortHash()) {
  // The cases are positions in the verdict's list of alternatives, so reordering that list changes
  // the status shown without a compile error. An index past 2 counts as failed.
  switch (entry.verdict.value.index()) {
    case 0: status_ = Status::copied; break;
    case 1: status_ = Status::skipped; break;
    case 2: status_ = Status::incomplete; break;
    default: status_ = Status::failed; break;
  }
  for (const auto& destination : entry.destinations) {
    const auto root = URL::fromString(destination.root.rawValue());
    // A root that does not parse as a URL is shown by its raw text. Otherwise a root whose last
    // component is "Photos" and a copy path of "2024/a.jpg" give "Photos/2024/a.jpg".
    const std::string rootName = root ? root->lastPathComponent() : destination.root.rawValue();
    DestinationLine line;
    line.location = rootName + "/" + destination.url.path();
    line.isProblem = isProblem(destination.outcome);
    if (line.isProblem) line.outcomeText = shortText(destination.outcome, rootName);
    lines_.push_back(std::move(line));
  }
  // A verdict without an error leaves failure_ empty even when isSourceRemoved is set; the flag
  // just replaces the error's own text.
  if (const auto* error = entry.verdict.error())
    failure_ = isSourceRemoved ? std::string("The source was removed") : shortText(*error);
  // The photo's own copy: where another file kept the path, the copy went
  // beside it.
  thumbnail_ = revealedCopy(entry);
  // With no copy in place, the first destination still supplies a URL, so the row keeps a
  // placeholder square. Without destinations there is none, and the square stays blank.
  if (!thumbnail_ && !entry.destinations.empty()) thumbnail_ = URL::fromString(entry.destinations.front().id());
}

// The taller of thumbnail and text decides. With line heights of 15 and 12, one destination gives
// 15 + 2 + 12 = 29, so the thumbnail's 40 wins and the row is 44; two give 43 and a row of 47.
qreal TransferEntryView::height() const {
  qreal text = lineHeight(12);
  for (std::size_t i = 0; i < lines_.size(); ++i) text += 2 + lineHeight(10);
  if (failure_) text += 2 + lineHeight(12);
  return inset + std::max(thumbnailSide, text) + inset;
}

QRectF TransferEntryView::thumbnailRect(const QRectF& rect) {
  return {rect.left(), rect.top() + inset, thumbnailSide, thumbnailSide};
}

void TransferEntryView::paint(QPainter& painter, const QRectF& rect, const TransferStyles& styles,
                              const QColor& secondary, const QImage* thumbnail) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF square = thumbnailRect(rect);
  if (thumbnail_) {
    // A null image is treated like a missing one, so the faint placeholder stands in until there
    // is a picture to draw.
    if (thumbnail && !thumbnail->isNull()) {
      const QRectF target = ThumbnailView::fitted(QSizeF(thumbnail->size()), square);
      // The inner save and restore confine the clip to the picture; without them the text to its
      // right would be clipped away.
      painter.save();
      painter.setClipPath(continuousRoundedRect(target, 4));
      painter.drawImage(target, *thumbnail);
      painter.restore();
    } else {
      QColor faint = styles.foregroundPrimary;
      faint.setAlphaF(0.03f);
      painter.fillPath(continuousRoundedRect(square, 4), faint);
    }
  }

  const qreal left = square.right() + spacing;
  const qreal width = std::max<qreal>(0, rect.right() - left);
  qreal y = rect.top() + inset;

  // The first line: status, name, and the short hash at the trailing edge.
  const QFont main = rowFont(12);
  const qreal mainHeight = lineHeight(12);
  // These defaults are the look of a copied file, which is why that case below changes nothing.
  SymbolDrawing symbol = drawCheckmarkDisc;
  QColor symbolColor = styles.tint;
  switch (status_) {
    case Status::copied: break;
    case Status::skipped:
      symbol = drawEqualDisc;
      symbolColor = secondary;
      break;
    case Status::incomplete:
      symbol = drawWarningSymbol;
      symbolColor = styles.warning;
      break;
    case Status::failed:
      symbol = drawXmarkDisc;
      symbolColor = styles.warning;
      break;
  }
  const qreal symbolSide = std::min<qreal>(12, mainHeight);
  paintSymbolDrawing(painter, symbol, QRectF(left, y + (mainHeight - symbolSide) / 2, symbolSide, symbolSide),
                     symbolColor, 1.5, SymbolLayer::ownLayer);
  qreal nameLeft = left + symbolSide + 5;
  qreal nameRight = left + width;
  // The hash takes its full width first and the name gets what remains. In a width of 300 with a
  // 12-point symbol and a hash 80 wide, the name runs from 17 to 215, so it has 198 before it is
  // cut in the middle.
  if (hash_) {
    const QFont small = rowFont(11);
    const QString hash = QString::fromStdString(*hash_);
    const qreal hashWidth = QFontMetricsF(small).horizontalAdvance(hash);
    painter.setFont(small);
    painter.setPen(secondary);
    painter.drawText(QRectF(nameRight - hashWidth, y, hashWidth, mainHeight), Qt::AlignRight | Qt::AlignVCenter, hash);
    nameRight -= hashWidth + 5;
  }
  painter.setFont(main);
  painter.setPen(styles.foregroundPrimary);
  const QRectF nameRect(nameLeft, y, std::max<qreal>(0, nameRight - nameLeft), mainHeight);
  painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(main).elidedText(QString::fromStdString(fileName_), Qt::ElideMiddle, nameRect.width()));
  y += mainHeight;

  // A line per destination, 10 points: the warning, the location cut at its
  // head, the outcome cut at its tail.
  const QFont small = rowFont(10);
  const QFontMetricsF smallMetrics(small);
  const qreal smallHeight = lineHeight(10);
  painter.setFont(small);
  for (const auto& line : lines_) {
    y += 2;
    qreal x = left;
    if (line.isProblem) {
      paintSymbolDrawing(painter, drawWarningSymbol, QRectF(x, y + (smallHeight - 11) / 2, 11, 11), styles.warning,
                         1.5, SymbolLayer::ownLayer);
      x += 11 + 6;
    }
    const QString location = QString::fromStdString(line.location);
    const QString outcome = QString::fromStdString(line.outcomeText);
    const qreal available = std::max<qreal>(0, left + width - x);
    // This only reserves room for the outcome, at most half the line. With 200 available and an
    // outcome 150 wide, 100 is reserved and the location may use 94. If the location needs just
    // 60, the outcome is drawn in the remaining 134.
    const qreal outcomeWidth =
        line.isProblem ? std::min(smallMetrics.horizontalAdvance(outcome), available / 2) : 0;
    const qreal locationWidth =
        std::min(smallMetrics.horizontalAdvance(location), available - outcomeWidth - (line.isProblem ? 6 : 0));
    painter.setPen(secondary);
    painter.drawText(QRectF(x, y, locationWidth, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     smallMetrics.elidedText(location, Qt::ElideLeft, locationWidth));
    if (line.isProblem) {
      painter.setPen(styles.foregroundPrimary);
      const qreal outcomeLeft = x + locationWidth + 6;
      painter.drawText(QRectF(outcomeLeft, y, available - locationWidth - 6, smallHeight),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       smallMetrics.elidedText(outcome, Qt::ElideRight, available - locationWidth - 6));
    }
    y += smallHeight;
  }

  // The reason a file failed, in the warning colour.
  if (failure_) {
    y += 2;
    paintSymbolDrawing(painter, drawWarningSymbol, QRectF(left, y + (mainHeight - 12) / 2, 12, 12), styles.warning,
                       1.5, SymbolLayer::ownLayer);
    painter.setFont(main);
    painter.setPen(styles.warning);
    // The offset of 17 is the 12-point symbol plus a gap of 5, which lines the reason up with the
    // file name above.
    const QRectF textRect(left + 17, y, std::max<qreal>(0, width - 17), mainHeight);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(main).elidedText(QString::fromStdString(*failure_), Qt::ElideMiddle, textRect.width()));
  }
  painter.restore();
}

// The order of the destinations decides: the first match ends the search, and later copies are not
// looked at.
std::optional<URL> revealedCopy(const FileDelivery& delivery) {
  for (const auto& destination : delivery.destinations) {
    const auto& outcome = destination.outcome.value;
    if (std::holds_alternative<Outcome::Created>(outcome) || std::holds_alternative<Outcome::AlreadyPresent>(outcome) ||
        std::holds_alternative<Outcome::ExistingUnconfirmed>(outcome))
      return URL::fromString(destination.id());
  }
  return std::nullopt;
}

}  // namespace pelora
