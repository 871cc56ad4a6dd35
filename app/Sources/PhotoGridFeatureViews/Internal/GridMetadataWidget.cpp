/*
 * Fills, places and paints the band of details under a photo. The apply functions pass a changed
 * value on to the parts and, except for the colour, mark the layout stale; layout() then measures
 * the parts and gives their widths to metadataPlacements, which works from its arguments alone.
 * Painting and presses go by the frames layout() sets, so values are applied first, then the band
 * is laid out, then it is painted or pressed. A press reaches the stars or the file picker in that
 * part's own coordinates and comes back through the current actions.
 */
#include "PhotoGridFeatureViews/Internal/GridMetadataWidget.h"

#include <algorithm>

#include <QLocale>
#include <QPainter>

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

constexpr double gap = 15;
// The most that the lens, the date and the picker are each counted at while the line layout shares
// out its row. It is no upper limit: a part can end wider when the others leave room.
constexpr double lineShare = 80;

// Levels run from 0 (black) to 1 (white). The file picker takes the primary one, the other parts
// the secondary.
struct Grays {
  double primary;
  double secondary;
};

Grays grays(CanvasColor color) {
  switch (color) {
    case CanvasColor::black:
    case CanvasColor::darkGray: return {1.0, 0.8};
    case CanvasColor::middleGray: return {1.0, 0.9};
    case CanvasColor::white: return {0.08, 0.4};
  }
  // Reached only by a value outside the enumerators above; it gets the levels of the dark
  // canvases.
  return {1.0, 0.8};
}

QString text(const std::optional<std::string>& value) {
  return value ? QString::fromStdString(*value) : QString();
}

}  // namespace

const QString& sampleDateText() {
  static const QString text = [] {
    const CaptureDateTime sample{.year = 2004, .month = 11, .day = 29, .hour = 21, .minute = 33, .second = 9};
    const auto formatted = metadataText(sample);
    return formatted ? QString::fromStdString(*formatted) : QString();
  }();
  return text;
}

QString imageSizeText(std::int64_t width, std::int64_t height) {
  QLocale locale(QString::fromStdString(dependency<LocaleKey>().identifier));
  // Qt's "C" locale leaves group separators out by default; clearing the option groups thousands
  // there too.
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale.toString(static_cast<qlonglong>(width)) + QString::fromUtf8(" \u00d7 ") +
         locale.toString(static_cast<qlonglong>(height));
}

MetadataPlacements metadataPlacements(PhotoMetadataLayout layout, double w, double h, const MetadataMeasures& m) {
  MetadataPlacements p;
  switch (layout) {
    case PhotoMetadataLayout::minimal:
      p.picker = {0, 0, w};
      p.rating = {0, 18, m.stars};
      break;
    case PhotoMetadataLayout::stacked:
      p.picker = {0, 0, w};
      p.date = {0, 17, w};
      p.lens = {0, 34, w};
      p.imageSize = {0, 50, w};
      p.cameraSettings = {0, 68, m.cameraSettings};
      p.rating = {0, 88, m.stars};
      break;
    case PhotoMetadataLayout::compact: {
      // The file name and the lens share the top row with the centred
      // stars, each stopping 5 short of them.
      const double side = std::max((w - m.stars) / 2 - 5, 0.0);
      // With w 300 and stars 68 wide, side is 111: the picker covers 0 to 111, the stars 116 to
      // 184 and the lens 189 to 300. A band narrower than the stars gives both sides zero width
      // and the stars a negative x, which paint() clips.
      p.picker = {0, 0, side};
      p.rating = {(w - m.stars) / 2, 0, m.stars};
      p.lens = {w - side, 0, side};
      p.date = {0, 17, std::min(std::max(w - m.cameraSettings - 5, 0.0), m.date)};
      p.cameraSettings = {w - m.cameraSettings, 18, m.cameraSettings};
      p.imageSize = {0, 34, w};
      break;
    }
    case PhotoMetadataLayout::line: {
      // One row: what is left after the camera settings, the image size, the
      // stars and the five gaps goes to the picker first (up to 80, more
      // when the lens and date, counted at up to 80 each, leave room), then
      // the date, then the lens.
      const double t = (h - metadataRowHeight) / 2;
      // Example: w 600, settings 100, image size 80 and stars 68 leave 277. With a picker of 120,
      // a date of 110 and a lens of 150, the picker gets 277 - 80 - 80 = 117, the date 277 - 80 -
      // 117 = 80 and the lens the last 80. The parts then start at 0, 132, 227 (settings), 342
      // (lens), 437 (size) and 532 (stars).
      const double available = std::max(w - (m.cameraSettings + m.imageSize + m.stars + 5 * gap), 0.0);
      const double lensShare = std::min(m.lens, lineShare);
      const double picker = std::min(
          {available, m.picker, std::max(std::min(m.picker, lineShare), available - lensShare - std::min(m.date, lineShare))});
      // The lens's share is held back before the date is served; what the date does not use then
      // falls to the lens.
      const double date = std::min(std::max(available - lensShare - picker, 0.0), m.date);
      const double lens = std::min(std::max(available - picker - date, 0.0), m.lens);
      const double dateX = picker + gap;
      const double cameraX = dateX + date + gap;
      const double lensX = cameraX + m.cameraSettings + gap;
      const double sizeX = lensX + lens + gap;
      p.picker = {0, t, picker};
      p.date = {dateX, t, date};
      p.cameraSettings = {cameraX, t, m.cameraSettings};
      p.lens = {lensX, t, lens};
      // The image size shrinks only when the row cannot hold the fixed parts and gaps, that is,
      // when available was clamped to 0. The settings and the stars keep their full width even
      // then.
      p.imageSize = {sizeX, t, std::min(std::max(w - m.stars - gap - sizeX, 0.0), m.imageSize)};
      p.rating = {w - m.stars, t, m.stars};
      break;
    }
  }
  return p;
}

GridMetadataWidget::GridMetadataWidget() {
  // The parts report through the band's current actions, held weakly: a
  // press that lands after the band is gone does nothing.
  std::weak_ptr<Actions> actions = actions_;
  // The action is looked up at the press, so one set later takes effect without wiring the parts
  // again.
  ratingView.onRatingTapped = [actions](std::optional<Rating> rating) {
    if (auto held = actions.lock(); held && held->rating) held->rating(rating);
  };
  sourceFileView.onSelectionChanged = [actions](const SourceFileSelection& selection) {
    if (auto held = actions.lock(); held && held->sourceFile) held->sourceFile(selection);
  };
}

void GridMetadataWidget::applyCanvasColor(CanvasColor color) {
  // The held value starts empty, so the first call always gets past this check. No layout is asked
  // for below, because a colour changes no width.
  if (currentCanvasColor_ == color) return;
  currentCanvasColor_ = color;
  const Grays levels = grays(color);
  const QColor secondary = metadataGray(levels.secondary);
  sourceFileView.setColor(metadataGray(levels.primary));
  dateField.setColor(secondary);
  lensField.setColor(secondary);
  imageSizeField.setColor(secondary);
  cameraSettingsLayer.setForegroundColor(secondary);
  cameraSettingsLayer.setPillStrokeColor(metadataGray(levels.secondary, 0.2));
  ratingView.setColor(secondary);
}

void GridMetadataWidget::applyMetadata(const MetadataDetail& metadata) {
  if (currentMetadata_ == metadata) return;
  currentMetadata_ = metadata;

  const auto date = metadata.imageMetadata.field([](const ImageMetadata& m) { return m.captureDateTime; });
  // The date, the lens and the image size each have three states: loading shows a block as wide as
  // a sample text, loaded without a value shows nothing and has zero width, and loaded shows the
  // text.
  if (date.isLoading()) dateField.setRedacted(sampleDateText());
  else if (!date.value) dateField.setText({});
  else dateField.setText(text(metadataText(*date.value)));

  cameraSettingsLayer.update(metadata.imageMetadata);

  const auto lens = metadata.imageMetadata.field([](const ImageMetadata& m) { return m.lensModel; });
  if (lens.isLoading()) lensField.setRedacted("Some lens name");
  else lensField.setText(text(lens.value));

  const auto option = metadata.pipelineDocument.field([](const PipelineDocument& d) { return d.currentOption(); });
  if (option.isLoading()) {
    imageSizeField.setRedacted(QString::fromUtf8("1,000 \u00d7 1,000"));
  } else if (!option.value) {
    imageSizeField.setText({});
  } else {
    imageSizeField.setText(imageSizeText(option.value->orientedNativeSize.width(), option.value->orientedNativeSize.height()));
  }

  ratingView.update(metadata.rating);
  needsLayout_ = true;
}

void GridMetadataWidget::applySourceImages(const std::vector<SourceImage>& images) {
  if (currentSourceImages_ == images) return;
  currentSourceImages_ = images;
  sourceFileView.setImages(images);
  // The picker has already laid itself out in its old frame, but its new content width can move
  // the other parts, so the whole band must be placed again.
  needsLayout_ = true;
}

void GridMetadataWidget::applyLayout(PhotoMetadataLayout layout) {
  if (currentLayout_ == layout) return;
  currentLayout_ = layout;
  const bool minimal = layout == PhotoMetadataLayout::minimal;
  dateField.hidden = minimal;
  cameraSettingsLayer.hidden = minimal;
  lensField.hidden = minimal;
  imageSizeField.hidden = minimal;
  sourceFileView.hidden = false;
  ratingView.hidden = false;
  needsLayout_ = true;
}

void GridMetadataWidget::layout() {
  // Cleared even when there is no layout to place: applyLayout sets it again when the first one
  // arrives.
  needsLayout_ = false;
  if (!currentLayout_) return;
  const QSizeF star = RatingStarsView::starSize();
  // Five stars and the four gaps of 2 between them: 5 * 12 + 8 = 68.
  const MetadataMeasures measures{
      .stars = star.width() > 0 ? 5 * star.width() + 8 : 0,
      .cameraSettings = cameraSettingsLayer.totalSize().width(),
      .date = dateField.textSize().width(),
      .lens = lensField.textSize().width(),
      .imageSize = imageSizeField.textSize().width(),
      .picker = sourceFileView.contentSize().width(),
  };
  const MetadataPlacements p = metadataPlacements(*currentLayout_, frame.width(), frame.height(), measures);
  auto rect = [](const MetadataPartPlacement& placement) {
    return QRectF(placement.x, placement.t, placement.width, metadataRowHeight);
  };
  // The picker and the stars place their own contents from their frame's size, so each frame is
  // set before that part's layout() runs.
  sourceFileView.frame = rect(p.picker);
  sourceFileView.layout();
  ratingView.frame = rect(p.rating);
  ratingView.layout();
  // In the minimal layout these four are hidden and keep their former frames.
  if (*currentLayout_ != PhotoMetadataLayout::minimal) {
    dateField.frame = rect(p.date);
    cameraSettingsLayer.frame = rect(p.cameraSettings);
    lensField.frame = rect(p.lens);
    imageSizeField.frame = rect(p.imageSize);
    lensField.setRightAligned(*currentLayout_ == PhotoMetadataLayout::compact);
  }
}

bool GridMetadataWidget::hitTest(QPointF point) const {
  if (hidden) return false;
  if (!ratingView.hidden && ratingView.frame.contains(point) && !ratingView.isLoading() &&
      RatingStarsView::starSize().width() > 0) {
    return true;
  }
  return sourceFileView.hitTest(point - sourceFileView.frame.topLeft());
}

void GridMetadataWidget::mousePress(QPointF point, const std::function<QPoint(QPointF)>& toGlobal) {
  // The stars' frame takes the press even while the rating is loading, when the stars ignore it;
  // it does not fall through to the picker.
  if (!ratingView.hidden && ratingView.frame.contains(point)) {
    ratingView.mousePress(point - ratingView.frame.topLeft());
    return;
  }
  if (sourceFileView.hitTest(point - sourceFileView.frame.topLeft())) {
    // The menu opens under the picker, at its bottom-left corner.
    sourceFileView.showMenu(toGlobal ? toGlobal(sourceFileView.frame.bottomLeft()) : QPoint());
  }
}

void GridMetadataWidget::paint(QPainter& painter) const {
  if (hidden || frame.isEmpty()) return;
  painter.save();
  painter.translate(frame.topLeft());
  painter.setClipRect(QRectF(QPointF(0, 0), frame.size()));
  dateField.paint(painter);
  cameraSettingsLayer.paint(painter);
  lensField.paint(painter);
  imageSizeField.paint(painter);
  sourceFileView.paint(painter);
  ratingView.paint(painter);
  painter.restore();
}

}  // namespace pelora
