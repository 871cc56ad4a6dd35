/*
 * Measures, places and paints the pieces of the metadata band: lines of text, outlined pills, the
 * five rating stars and the source file name with its menu. An owner fills a piece, gives it a
 * frame, lays it out where it has parts of its own, and paints it; values still loading appear as
 * faint blocks sized from sample texts. Text sizes, fonts and tinted images sit in static caches
 * shared by all pieces and used without locks, so everything here must run on one thread. Pieces
 * keep pointers to cached fonts and images, so those entries are never removed. Presses and menu
 * choices leave through callbacks.
 */
#include "PhotoGridFeatureViews/Internal/MetadataLayers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include "PeloraStyles/Drawing.h"
#include "FeatureStoreQt/WidgetBindings.h"

namespace pelora {

namespace {

// Drawn at twice their size, so they stay sharp on high-density screens.
constexpr double imageScale = 2;
// The share of the foreground colour's own opacity that a placeholder block keeps.
constexpr double redactionAlpha = 0.15;

// Counts the measurements that reach the font metrics; a size answered from a cache does not add
// to it.
int& measurements() {
  static int count = 0;
  return count;
}

// The width is the text's advance and the height is the font's line height, so an empty text
// measures zero wide but not zero high.
QSizeF measureText(const QFont& font, const QString& text) {
  ++measurements();
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

// Scales the colour's alpha instead of replacing it: a colour at 0.5 with an alpha of 0.15 ends at
// 0.075.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return color;
}

// The rounded outline of a block at `rect`. Every cell of a grid lays its
// blocks out at the same few rects, and a full repaint fills dozens of them:
// each outline is made once (with the polygon it fills, which the path keeps)
// instead of on every paint. Painting is on one thread; the few kept paths
// are dropped together if layouts ever produce many.
const QPainterPath& roundedBlockPath(const QRectF& rect) {
  struct Key {
    double x, y, width, height;
    bool operator<(const Key& other) const {
      return std::tie(x, y, width, height) < std::tie(other.x, other.y, other.width, other.height);
    }
  };
  thread_local std::map<Key, QPainterPath> paths;
  const Key key{rect.x(), rect.y(), rect.width(), rect.height()};
  if (auto found = paths.find(key); found != paths.end()) return found->second;
  // Clearing comes before the insertion, so the path returned below survives it. A later call may
  // drop that path, so callers use the reference at once and do not keep it.
  if (paths.size() >= 256) paths.clear();
  QPainterPath path;
  path.addRoundedRect(rect, 3, 3);
  return paths.emplace(key, std::move(path)).first->second;
}

void fillBlock(QPainter& painter, const QRectF& rect, const QColor& color) {
  // An empty block paints nothing, and returning here also keeps its rect out of the path cache.
  if (rect.isEmpty()) return;
  painter.fillPath(roundedBlockPath(rect), color);
}

// Sizes are in logical points: a 12 × 12 image gets 24 × 24 pixels and a device pixel ratio of 2,
// so painters on it still work in points. Fractions round up so that no edge is cut off.
QImage blankImage(QSizeF size) {
  QImage image(static_cast<int>(std::ceil(size.width() * imageScale)),
               static_cast<int>(std::ceil(size.height() * imageScale)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(imageScale);
  // A new QImage's pixels are uninitialized, so they must be cleared before anything is drawn over
  // them.
  image.fill(Qt::transparent);
  return image;
}

// A five-pointed star filling a 12 × 12 box, its points on a circle of 6.
QPainterPath starPath(const QRectF& box) {
  QPainterPath path;
  // The top point reaches a full radius above the centre, but the two lowest points reach only
  // about 0.81 of it below; moving the centre down by 0.4 evens out the margins.
  const QPointF centre = box.center() + QPointF(0, 0.4);
  const double outer = box.width() / 2;
  const double inner = outer * 0.45;
  // Ten corners 36 degrees apart, starting straight up: even ones are the points, odd ones the
  // notches between them.
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    if (i == 0) path.moveTo(point);
    else path.lineTo(point);
  }
  path.closeSubpath();
  return path;
}

// Drawn in black because only the coverage matters: tintedImage replaces the colour and keeps the
// alpha.
QImage starImage(bool filled) {
  QImage image = blankImage(RatingStarsView::starSize());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(QPointF(0, 0), RatingStarsView::starSize());
  if (filled) {
    painter.fillPath(starPath(box.adjusted(0.5, 0.5, -0.5, -0.5)), Qt::black);
  } else {
    // A pen of width 1 paints half a point outside the path, hence a larger inset here than for
    // the filled star.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(starPath(box.adjusted(1, 1, -1, -1)));
  }
  return image;
}

// The grapheme clusters of a text, so a shortened name never splits one.
std::vector<QString> graphemes(const QString& text) {
  std::vector<QString> clusters;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int start = 0;
  // The end of the text counts as a boundary too, so the last cluster is collected before the
  // finder returns -1. A letter followed by a combining accent comes out as one entry.
  while (finder.toNextBoundary() != -1) {
    const int end = finder.position();
    if (end > start) clusters.push_back(text.mid(start, end - start));
    start = end;
  }
  return clusters;
}

// A chosen menu item: a tag outside the images (the list changed while the
// menu was open) or no action does nothing.
void reportSelection(const std::vector<SourceImage>& images,
                     const std::function<void(const SourceFileSelection&)>& action, int tag) {
  if (tag < 0 || tag >= static_cast<int>(images.size()) || !action) return;
  action(SourceFileSelection{SourceFileSelection::image{images[static_cast<std::size_t>(tag)].projectImageId}});
}

}  // namespace

QColor metadataGray(double level, double alpha) {
  return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level),
                          static_cast<float>(alpha));
}

// The image serves as a mask. It is drawn first, and SourceIn then puts the colour only where the
// image has alpha, in proportion to it; in the other order the image's own colours would remain.
// The result keeps the pixel ratio, and a null image gives a null result.
QImage tintedImage(const QImage& image, const QColor& color) {
  if (image.isNull()) return {};
  QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
  result.setDevicePixelRatio(image.devicePixelRatio());
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.drawImage(QPointF(0, 0), image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
  return result;
}

// ---- MetadataTextLayer

MetadataTextLayer::MetadataTextLayer(bool monospaced, Truncation truncation)
    : resolvedFont_(&font(11, monospaced)), truncation_(truncation) {}

// Text layers hold a pointer to the font returned, so an entry is never replaced or removed once
// made.
const QFont& MetadataTextLayer::font(double size, bool monospaced) {
  struct Key {
    double size;
    bool monospaced;
    bool operator==(const Key& other) const { return size == other.size && monospaced == other.monospaced; }
  };
  struct Hash {
    std::size_t operator()(const Key& key) const {
      // +0 and -0 are one size.
      return std::hash<double>()(key.size == 0 ? 0.0 : key.size) * 2 + (key.monospaced ? 1 : 0);
    }
  };
  static std::unordered_map<Key, std::unique_ptr<QFont>, Hash> cache;
  auto& entry = cache[{size, monospaced}];
  if (!entry) {
    // The application font's digits are all of one width, so the
    // monospaced-digit form is the font itself.
    entry = std::make_unique<QFont>(systemFont(size));
  }
  return *entry;
}

const QFont& MetadataTextLayer::redactionFont() {
  static const QFont font = systemFont(11);
  return font;
}

QSizeF MetadataTextLayer::measuredSize(const QFont& font, const QString& text) {
  // By font, then by text; never evicted (a grid shows a bounded set of
  // texts: file names, dates, lenses and sizes of the photos it scrolls by).
  static std::unordered_map<QString, std::unordered_map<QString, QSizeF>> cache;
  auto& sizes = cache[font.key()];
  auto found = sizes.find(text);
  if (found != sizes.end()) return found->second;
  const QSizeF size = measureText(font, text);
  sizes.emplace(text, size);
  return size;
}

int MetadataTextLayer::measurementCount() { return measurements(); }

// Restores the full text even when it was measured before, since the shown string may have been
// shortened in the meantime.
void MetadataTextLayer::setText(const QString& text) {
  string_ = text;
  redacted_ = false;
  measure(text);
}

void MetadataTextLayer::setRedacted(const QString& placeholder) {
  // Forgetting the measured text does two jobs: the next setText measures again, even for the same
  // text, instead of keeping the placeholder's width, and SourceFilePickerView::fitText takes the
  // missing text as the sign of a placeholder.
  lastMeasuredText_.reset();
  string_.clear();
  redacted_ = true;
  redactedSize_ = QSizeF(measuredSize(redactionFont(), placeholder).width(), 11);
  textSize_ = redactedSize_;
}

void MetadataTextLayer::measure(const QString& text) {
  // The size still stands for an unchanged text, so even the cache lookup is skipped.
  if (lastMeasuredText_ == text) return;
  lastMeasuredText_ = text;
  textSize_ = measuredSize(*resolvedFont_, text);
}

// In a frame of 100 × 14 a placeholder 60 wide becomes a block 60 × 11 at y 1.5, with x 0, or x 40
// when right-aligned. A narrower frame narrows the block, and a negative width counts as zero.
QRectF MetadataTextLayer::redactedRect() const {
  const double width = std::min(frame.width(), redactedSize_.width());
  const double height = std::min(frame.height(), 11.0);
  const double x = rightAligned_ ? frame.width() - width : 0;
  return {x, (frame.height() - height) / 2, std::max(width, 0.0), std::max(height, 0.0)};
}

void MetadataTextLayer::paint(QPainter& painter) const {
  if (hidden || frame.isEmpty()) return;
  painter.save();
  painter.translate(frame.topLeft());
  const QRectF bounds(QPointF(0, 0), frame.size());
  painter.setClipRect(bounds);
  if (redacted_) {
    fillBlock(painter, redactedRect(), withAlpha(color_, redactionAlpha));
  } else if (!string_.isEmpty()) {
    painter.setFont(*resolvedFont_);
    painter.setPen(color_);
    const QFontMetricsF metrics(*resolvedFont_);
    // The text is shortened only for this painting; textSize_ stays the full width, which the
    // band's layout needs when more room comes.
    const QString shown =
        metrics.elidedText(string_, truncation_ == Truncation::middle ? Qt::ElideMiddle : Qt::ElideRight,
                           bounds.width());
    painter.drawText(bounds, (rightAligned_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
  }
  painter.restore();
}

// ---- PillLayer

const QFont& PillLayer::pillFont() {
  static const QFont font = [] {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(10);
    fixed.setWeight(QFont::Normal);
    return fixed;
  }();
  return font;
}

// The text alone is the key, because all pills share one font.
QSizeF PillLayer::measuredSize(const QString& text) {
  static std::unordered_map<QString, QSizeF> cache;
  auto found = cache.find(text);
  if (found != cache.end()) return found->second;
  const QSizeF size = measureText(pillFont(), text);
  cache.emplace(text, size);
  return size;
}

// No text hides the pill and empties its size, so layoutPills gives it neither width nor gap.
void PillLayer::setText(const std::optional<QString>& text) {
  if (!text) {
    hidden = true;
    text_.clear();
    pillSize_ = {};
    return;
  }
  hidden = false;
  text_ = *text;
  // Padding of 2 at the left and right and 1 above and below; paint() takes the same amounts off
  // the frame.
  pillSize_ = measuredSize(*text) + QSizeF(4, 2);
}

void PillLayer::paint(QPainter& painter) const {
  if (hidden || frame.isEmpty()) return;
  painter.save();
  strokeInside(painter, frame, 3, 1, pillStroke);
  painter.setFont(pillFont());
  painter.setPen(textColor);
  const QRectF textRect = frame.adjusted(2, 1, -2, -1);
  // The extra half point keeps rounding from eliding a text that just fits: a text 30 wide gets a
  // pill of 34, a text rect of 30 and a limit of 30.5.
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(pillFont()).elidedText(text_, Qt::ElideRight, textRect.width() + 0.5));
  painter.restore();
}

// ---- CameraSettingsLayer

CameraSettingsLayer::CameraSettingsLayer() {
  for (PillLayer& pill : pills_) pill.hidden = true;
}

// Pill sizes for a sample aperture, shutter speed and ISO, in the order of pills_ and with the
// padding setText adds, so the blocks stand about where the pills will. Measured once, on the
// first call.
const std::array<QSizeF, 3>& CameraSettingsLayer::redactionSizes() {
  static const std::array<QSizeF, 3> sizes = [] {
    const std::array<std::string, 3> texts = {ImageMetadata::Aperture(1).formatted(), ShutterSpeed(100).formatted(),
                                              ImageMetadata::ISO(100).formatted()};
    std::array<QSizeF, 3> result;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      result[i] = measureText(PillLayer::pillFont(), QString::fromStdString(texts[i])) + QSizeF(4, 2);
    }
    return result;
  }();
  return sizes;
}

// Shows either the placeholder blocks or the pills and hides the other set. Both ways end in a
// layout that renews totalSize_, from which the band takes the width to reserve.
void CameraSettingsLayer::update(const RequiredMetadata<ImageMetadata>& imageMetadata) {
  if (imageMetadata.isLoading()) {
    for (PillLayer& pill : pills_) pill.hidden = true;
    showRedacted();
    return;
  }
  for (Block& block : redactedLayers_) block.hidden = true;
  // Past the loading check the value is taken to be present; a single missing setting merely hides
  // its pill.
  const ImageMetadata& metadata = *imageMetadata.value;
  auto text = [](const auto& value) -> std::optional<QString> {
    if (!value) return std::nullopt;
    return QString::fromStdString(value->formatted());
  };
  pills_[0].setText(text(metadata.aperture));
  pills_[1].setText(text(metadata.shutterSpeed));
  pills_[2].setText(text(metadata.iso));
  layoutPills();
}

// Visible pills stand side by side with gaps of 2, centred in the row. With widths 30 and 40 and
// the middle pill hidden, they start at 0 and 32; x ends at 74, and taking off the last gap gives
// a total of 72. With no pill visible the total width is 0.
void CameraSettingsLayer::layoutPills() {
  double x = 0;
  for (PillLayer& pill : pills_) {
    if (pill.hidden) continue;
    const QSizeF size = pill.pillSize();
    pill.frame = QRectF(x, (metadataRowHeight - size.height()) / 2, size.width(), size.height());
    x += size.width() + 2;
  }
  totalSize_ = QSizeF(x > 0 ? x - 2 : 0, metadataRowHeight);
}

void CameraSettingsLayer::showRedacted() {
  const auto& sizes = redactionSizes();
  for (std::size_t i = 0; i < redactedLayers_.size(); ++i) {
    redactedLayers_[i].hidden = sizes[i].isEmpty();
  }
  layoutRedacted();
}

// Lines up the blocks by the same rule as layoutPills.
void CameraSettingsLayer::layoutRedacted() {
  const auto& sizes = redactionSizes();
  double x = 0;
  for (std::size_t i = 0; i < redactedLayers_.size(); ++i) {
    Block& block = redactedLayers_[i];
    if (block.hidden) continue;
    block.rect = QRectF(x, (metadataRowHeight - sizes[i].height()) / 2, sizes[i].width(), sizes[i].height());
    x += sizes[i].width() + 2;
  }
  totalSize_ = QSizeF(x > 0 ? x - 2 : 0, metadataRowHeight);
}

void CameraSettingsLayer::setForegroundColor(const QColor& color) {
  foregroundColor_ = color;
  applyForegroundColor();
}

void CameraSettingsLayer::applyForegroundColor() {
  // The placeholder blocks need no update, since paint() derives their colour from
  // foregroundColor_.
  for (PillLayer& pill : pills_) pill.textColor = foregroundColor_;
}

void CameraSettingsLayer::setPillStrokeColor(const QColor& color) {
  pillStrokeColor_ = color;
  // Hidden pills get the colour too, so one that appears with a later photo already has it.
  for (PillLayer& pill : pills_) pill.pillStroke = color;
}

void CameraSettingsLayer::paint(QPainter& painter) const {
  if (hidden || frame.isEmpty()) return;
  painter.save();
  painter.translate(frame.topLeft());
  painter.setClipRect(QRectF(QPointF(0, 0), frame.size()));
  painter.setRenderHint(QPainter::Antialiasing);
  if (isRedacted()) {
    for (const Block& block : redactedLayers_) {
      if (!block.hidden) fillBlock(painter, block.rect, withAlpha(foregroundColor_, redactionAlpha));
    }
  } else {
    for (const PillLayer& pill : pills_) pill.paint(painter);
  }
  painter.restore();
}

// ---- RatingStarsView

QSizeF RatingStarsView::starSize() { return {12, 12}; }

// The first image of the pair is the outline, the second the filled star. Views keep a pointer to
// the pair, so each is allocated on its own: its address stays put when the list grows.
const std::pair<QImage, QImage>& RatingStarsView::tintedStars(const QColor& color) {
  static const std::pair<QImage, QImage> plain{starImage(false), starImage(true)};
  // A handful of canvas colours: a list searched in order is enough.
  static std::vector<std::pair<QColor, std::unique_ptr<std::pair<QImage, QImage>>>> tinted;
  for (const auto& [key, images] : tinted) {
    if (key == color) return *images;
  }
  tinted.emplace_back(color, std::make_unique<std::pair<QImage, QImage>>(tintedImage(plain.first, color),
                                                                         tintedImage(plain.second, color)));
  return *tinted.back().second;
}

RatingStarsView::RatingStarsView() : stars_(&tintedStars(Qt::white)) {}

QSizeF RatingStarsView::intrinsicContentSize() const {
  const QSizeF star = starSize();
  if (star.width() <= 0) return {};
  return {5 * star.width() + 8, star.height()};
}

// redactedHidden_ also records whether the rating is known: presses, recolouring and painting all
// go by it. A known rating may still be no rating, which leaves currentRating_ empty and the five
// stars as faint outlines.
void RatingStarsView::update(const RequiredMetadata<XMPRating>& rating) {
  const double s = starSize().width();
  if (rating.isLoading()) {
    currentRating_.reset();
    for (Star& star : starLayers_) star.hidden = true;
    redactedHidden_ = false;
    redactedRect_ = QRectF(0, (frame.height() - 11) / 2, s > 0 ? 5 * s + 8 : 0, 11);
    return;
  }
  currentRating_ = starRating(*rating.value);
  redactedHidden_ = true;
  applyStars();
}

void RatingStarsView::applyStars() {
  // Fetched anew each time because setColor only stores the colour while the rating is loading.
  stars_ = &tintedStars(color_);
  for (std::size_t i = 0; i < starLayers_.size(); ++i) {
    Star& star = starLayers_[i];
    star.hidden = false;
    // A rating of 3 fills the stars with index 0, 1 and 2; the rest are outlines at 0.3 opacity.
    star.filled = currentRating_ && static_cast<int>(i) <= static_cast<int>(rawValue(*currentRating_)) - 1;
    star.opacity = star.filled ? 1.0 : 0.3;
  }
}

void RatingStarsView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  // While loading, the block picks up the new colour when painted, and applyStars would bring the
  // hidden stars back too early.
  if (redactedHidden_) applyStars();
}

void RatingStarsView::layout() {
  const QSizeF star = starSize();
  if (star.width() > 0) {
    for (std::size_t i = 0; i < starLayers_.size(); ++i) {
      // Stars start 14 apart, at 0, 14, 28, 42 and 56, so the last one ends at 68. In a row 14
      // high they sit at y 2, one below the centred position.
      starLayers_[i].rect = QRectF((star.width() + 2) * static_cast<double>(i),
                                   (frame.height() - star.height()) / 2 + 1, star.width(), star.height());
    }
  }
  if (!redactedHidden_) {
    redactedRect_ = QRectF(0, (frame.height() - 11) / 2, star.width() > 0 ? 5 * star.width() + 8 : 0, 11);
  }
}

// The point is in this view's coordinates. Each star owns its 12 points and the gap of 2 after it:
// x 30 gives 30 / 14 = 2.14, index 2, a rating of 3. Pressing the star that equals the current
// rating reports no rating, which clears it.
void RatingStarsView::mousePress(QPointF point) {
  const double s = starSize().width();
  if (!redactedHidden_ || s <= 0) return;
  const double position = point.x() / (s + 2);
  // Checked before the cast, which truncates toward zero and would turn -0.5 into the first star.
  if (position < 0) return;
  const int index = static_cast<int>(position);
  if (index > 4) return;
  // The index is 0 to 4 here, so the raw value asked for is 1 to 5.
  const Rating tapped = *ratingFromRawValue(index + 1);
  if (!onRatingTapped) return;
  onRatingTapped(currentRating_ == tapped ? std::nullopt : std::optional<Rating>(tapped));
}

void RatingStarsView::paint(QPainter& painter) const {
  if (hidden || frame.isEmpty()) return;
  painter.save();
  painter.translate(frame.topLeft());
  painter.setClipRect(QRectF(QPointF(0, 0), frame.size()));
  if (!redactedHidden_) {
    painter.setRenderHint(QPainter::Antialiasing);
    fillBlock(painter, redactedRect_, withAlpha(color_, redactionAlpha));
  } else {
    for (const Star& star : starLayers_) {
      if (star.hidden) continue;
      painter.setOpacity(star.opacity);
      painter.drawImage(star.rect, star.filled ? stars_->second : stars_->first);
    }
  }
  painter.restore();
}

// ---- SourceFilePickerView

QSizeF SourceFilePickerView::chevronSize() { return symbolSize(systemFont(8, QFont::Medium)); }

// Views keep a pointer to the image, so each one is allocated separately and keeps its address as
// the list grows.
const QImage& SourceFilePickerView::tintedChevron(const QColor& color) {
  static std::vector<std::pair<QColor, std::unique_ptr<QImage>>> tinted;
  for (const auto& [key, image] : tinted) {
    if (key == color) return *image;
  }
  QImage image = blankImage(chevronSize());
  {
    // The inner block ends the painter before the image is moved into the list; a painter must not
    // be active on an image that moves away.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, Symbol::chevronDown, QRectF(QPointF(0, 0), chevronSize()), color, QFont::Medium);
  }
  tinted.emplace_back(color, std::make_unique<QImage>(std::move(image)));
  return *tinted.back().second;
}

SourceFilePickerView::SourceFilePickerView() : textLayer_(false, MetadataTextLayer::Truncation::middle) {}

// An empty list counts as still loading and shows a block as wide as a sample name. The picker
// takes presses only with a primary image and at least one other to choose. contentSize_ is the
// width it would like, chevron included, whatever its frame is now.
void SourceFilePickerView::setImages(std::vector<SourceImage> images) {
  images_ = std::move(images);
  double chevronAddition = 0;
  if (images_.empty()) {
    textLayer_.setRedacted("ABC1234.RAW");
    isInteractive_ = false;
  } else {
    const auto primary = std::find_if(images_.begin(), images_.end(), [](const SourceImage& i) { return i.isPrimary; });
    textLayer_.setText(primary != images_.end() ? QString::fromStdString(primary->fileName) : QString("Unknown File"));
    isInteractive_ = primary != images_.end() && images_.size() > 1;
    if (isInteractive_) {
      chevron_ = &tintedChevron(color_);
      chevronAddition = chevronSize().width() + 2;
    }
  }
  contentSize_ = QSizeF(textLayer_.textSize().width() + chevronAddition, metadataRowHeight);
  // The text layer now holds the full new name, so it must be fitted to the present frame again.
  layout();
}

void SourceFilePickerView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  textLayer_.setColor(color);
  // Without a chevron there is nothing to recolour: setImages fetches one in the current colour
  // when the picker first becomes interactive.
  if (chevron_) chevron_ = &tintedChevron(color);
}

// The chevron's width and a gap of 2 are set aside first and the text is fitted into the rest. The
// chevron follows the end of the text, not the frame's right edge, and is hidden when the frame is
// too narrow even for it and its gap.
void SourceFilePickerView::layout() {
  const double c = isInteractive_ ? chevronSize().width() + 2 : 0;
  const double textWidth = fitText(std::max(frame.width() - c, 0.0));
  chevronHidden_ = !(isInteractive_ && frame.width() >= c);
  textLayer_.frame = QRectF(0, 0, textWidth, frame.height());
  const QSizeF chevron = chevronSize();
  chevronRect_ = QRectF(textWidth + 2, (frame.height() - chevron.height()) / 2, chevron.width(), chevron.height());
}

// Sets the longest form of the name that fits `width`, cut in the middle, and returns the width it
// takes. It starts from the last measured text, not from the shown string, which an earlier call
// may have shortened. A placeholder has no such text, so its width is merely capped.
double SourceFilePickerView::fitText(double width) {
  const double fullWidth = textLayer_.textSize().width();
  if (!textLayer_.lastMeasuredText()) return std::min(width, fullWidth);
  const QString& text = *textLayer_.lastMeasuredText();
  if (width >= fullWidth) {
    // Brings back the full name after a narrower layout had shortened it.
    textLayer_.setString(text);
    return fullWidth;
  }
  const std::vector<QString> clusters = graphemes(text);
  const int n = static_cast<int>(clusters.size());
  const QFontMetricsF metrics(textLayer_.resolvedFont());
  auto join = [&](int from, int to) {
    QString part;
    for (int i = from; i < to; ++i) part += clusters[static_cast<std::size_t>(i)];
    return part;
  };
  QString best;
  int lo = 0;
  // The full text is known not to fit, so the search runs over keeping 0 to n - 1 clusters.
  int hi = n - 1;
  while (lo <= hi) {
    // mid is the number of clusters kept: q, half of it rounded down, from the end and the rest
    // from the start. For "ABC1234.RAW" the first try has mid 5 and q 2, giving "ABC…AW"; if that
    // fits, mid 8 and q 4 give "ABC1….RAW". A fit moves the search to longer forms, a miss to
    // shorter ones.
    const int mid = (lo + hi) / 2;
    const int q = (lo + hi) / 4;
    const QString candidate = join(0, std::min(n, mid - q)) + QChar(0x2026) + join(n - q, n);
    if (width >= metrics.horizontalAdvance(candidate)) {
      best = candidate;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  textLayer_.setString(best);
  // Rounded up so that MetadataTextLayer::paint, given this width, finds the text fitting and does
  // not elide it a second time. The string is empty and the width 0 when not even the ellipsis
  // fits.
  return best.isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(best));
}

// The point is relative to the picker's own top-left corner, so the owner subtracts the frame's
// origin first.
bool SourceFilePickerView::hitTest(QPointF point) const {
  return !hidden && isInteractive_ && QRectF(QPointF(0, 0), frame.size()).contains(point);
}

std::unique_ptr<QMenu> SourceFilePickerView::makeMenu() {
  auto menu = std::make_unique<QMenu>();
  // The items keep what they report, so a cell that scrolls away while its
  // menu is open leaves nothing dangling.
  auto images = std::make_shared<const std::vector<SourceImage>>(images_);
  for (std::size_t i = 0; i < images_.size(); ++i) {
    QAction* item = menu->addAction(menuEntryText(images_[i].menuTitle()));
    item->setCheckable(true);
    item->setChecked(images_[i].isPrimary);
    item->setData(static_cast<int>(i));
    // The menu is the connection's context object, so the connection ends with it. The tag is an
    // index into the copied list, not into images_, which may change while the menu is open.
    QObject::connect(item, &QAction::triggered, menu.get(),
                     [images, action = onSelectionChanged, tag = static_cast<int>(i)] {
                       reportSelection(*images, action, tag);
                     });
  }
  return menu;
}

void SourceFilePickerView::showMenu(QPoint globalBottomLeft) {
  if (!isInteractive_) return;
  QMenu* menu = makeMenu().release();
  // The menu has no parent and popup() returns at once, so it has to delete itself on closing;
  // nothing else owns it after the release above.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalBottomLeft);
}

// Looks the tag up in the images held now, unlike the menu's items, which use the list copied when
// the menu was made.
void SourceFilePickerView::imageSelected(int tag) { reportSelection(images_, onSelectionChanged, tag); }

void SourceFilePickerView::paint(QPainter& painter) const {
  if (hidden || frame.isEmpty()) return;
  painter.save();
  painter.translate(frame.topLeft());
  painter.setClipRect(QRectF(QPointF(0, 0), frame.size()));
  painter.setRenderHint(QPainter::Antialiasing);
  textLayer_.paint(painter);
  if (!chevronHidden_ && chevron_) painter.drawImage(chevronRect_, *chevron_);
  painter.restore();
}

}  // namespace pelora
