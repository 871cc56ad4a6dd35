/*
 * Paints the scopes from data handed over by setters, which ignore equal data and otherwise drop
 * the cached picture and ask for a repaint. The costly work waits for the paint: the histogram
 * composes its curves on a kept layer, and the image views keep a copy matched to the screen's
 * colours. Both image paint events go through the same drawImage, over which the colour plot then
 * draws its hexagon and hue targets.
 */
#include "ScopesFeature/ScopeViews.h"

#include <algorithm>
#include <array>

#include <QColor>
#include <QApplication>
#include <QImage>

#include <cstring>
#include <vector>

#include "DisplayColorMatching/MonitorProfiles.h"
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "PeloraStyles/Palette.h"

namespace pelora {

namespace {

// The curve through `values` in a canvas of `width` × `height`: empty with
// fewer than two values.
QPainterPath histogramCurve(const std::vector<double>& values, double width, double height) {
  QPainterPath path;
  const std::size_t n = values.size();
  if (n < 2) return path;
  // The first and last values sit on the canvas edges, so n values leave n - 1 gaps: 128 bins
  // across 254 px stand 2 px apart.
  const double step = width / static_cast<double>(n - 1);
  auto point = [&](std::size_t i) {
    // Widget y grows downwards, so a value is measured up from the bottom: at height 100, 0.25
    // lands at y 75. Negative values rest on the baseline; values above 1 are not capped and would
    // leave the canvas at the top.
    return QPointF(static_cast<double>(i) * step, height - height * std::max(values[i], 0.0));
  };
  path.moveTo(point(0));
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const QPointF p = point(i);
    const QPointF next = point(i + 1);
    // The first control point is also the starting point, so the curve opens with a straight line.
    // With points at x 0, 2 and 4 it runs straight to 1, bends around 2 to reach 3, and the
    // closing lineTo takes it straight to 4.
    path.quadTo(p, (p + next) / 2);
  }
  path.lineTo(point(n - 1));
  return path;
}

// A QImage over the pixels of `image` (shared, not copied); valid while
// `image` lives.
QImage qImage(const ScopeImage& image) {
  // Both formats read four bytes per pixel in the order red, green, blue, alpha; they differ only
  // in whether the colours already carry their alpha.
  const QImage::Format format =
      image.alphaMode == AlphaMode::premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
  // The row length is passed explicitly because the bitmap's rows may be longer than their pixels.
  return QImage(reinterpret_cast<const uchar*>(image.bitmap.data()), image.width(), image.height(),
                static_cast<qsizetype>(image.bitmap.rowBytes()), format);
}

// The position is a fraction of the inset rectangle, with y counted from the top.
struct Target {
  QPointF unit;
  QColor color;
};

const std::array<Target, 6>& targets() {
  // The order runs around the hexagon, and the outline joins neighbours in this order, so swapping
  // entries would make its sides cross. Complementary hues lie three entries apart, as red and
  // cyan do.
  static const std::array<Target, 6> kTargets{{
      {{0.5, 0}, Color::systemRed()},
      {{0, 0.25}, QColor::fromRgbF(1, 1, 0)},  // yellow
      {{0, 0.75}, Color::systemGreen()},
      {{0.5, 1}, QColor::fromRgbF(0, 1, 1)},  // cyan
      {{1, 0.75}, Color::systemBlue()},
      {{1, 0.25}, QColor::fromRgbF(1, 0, 1)},  // magenta
  }};
  return kTargets;
}

QColor withOpacity(QColor color, double opacity) {
  // Scales the alpha the colour already has: 0.5 at an opacity of 0.4 becomes 0.2.
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

}  // namespace

ScopesHistogramView::ScopesHistogramView(QWidget* parent) : QWidget(parent) {}

void ScopesHistogramView::setBins(std::vector<double> binsR, std::vector<double> binsG, std::vector<double> binsB) {
  if (binsR == binsR_ && binsG == binsG_ && binsB == binsB_) return;
  binsR_ = std::move(binsR);
  binsG_ = std::move(binsG);
  binsB_ = std::move(binsB);
  // The paint event compares only size and scale, so new bins of the same view size would go
  // unseen if the old layer stayed.
  layer_ = QImage();
  update();
}

void ScopesHistogramView::paintEvent(QPaintEvent*) {
  if (binsR_.empty()) return;
  // The fills screen-blend with one another, not with whatever lies behind
  // the view (a light panel would wash them out): the curves are composed
  // on a transparent layer of their own, which then goes over the
  // background as one.
  // The layer is kept until the bins or the size change: the view is painted
  // again whenever what lies behind it changes.
  const qreal scale = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * scale).toSize();
  // The scale is compared as well as the size: 200 px at scale 1 and 100 px at scale 2 need
  // equally large layers but different drawing.
  if (layer_.size() != pixels || layer_.devicePixelRatio() != scale) {
    layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // A layer that could not be made stays null, so the next paint tries again.
    if (layer_.isNull()) return;
    // Set before drawing, so that drawCurves can work in the widget's own coordinates whatever the
    // screen's scale.
    layer_.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, and the blending reads what is already there.
    layer_.fill(Qt::transparent);
    drawCurves(layer_);
  }
  QPainter(this).drawImage(QPointF(0, 0), layer_);
}

void ScopesHistogramView::drawCurves(QImage& layer) const {
  QPainter painter(&layer);
  painter.setRenderHint(QPainter::Antialiasing);
  const double width = this->width();
  const double height = this->height();
  const std::array<std::pair<const std::vector<double>*, QColor>, 3> channels{{
      {&binsR_, Color::systemRed()}, {&binsG_, Color::systemGreen()}, {&binsB_, Color::systemBlue()}}};

  // Screen blending lightens the overlaps of the fills towards white.
  painter.setCompositionMode(QPainter::CompositionMode_Screen);
  painter.setPen(Qt::NoPen);
  for (const auto& [bins, color] : channels) {
    QPainterPath area = histogramCurve(*bins, width, height);
    // The curve is empty here, and adding the lines below to an empty path would start them at the
    // origin and fill a triangle.
    if (bins->size() <= 1) continue;
    area.lineTo(width, height);
    area.lineTo(0, height);
    area.closeSubpath();
    area.setFillRule(Qt::WindingFill);
    painter.fillPath(area, withOpacity(color, 0.55));
  }
  // Outlines last and unblended, so each channel's stays visible.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setBrush(Qt::NoBrush);
  for (const auto& [bins, color] : channels) {
    painter.setPen(QPen(color, 1.25));
    painter.drawPath(histogramCurve(*bins, width, height));
  }
}

ScopesImageView::ScopesImageView(QWidget* parent) : QWidget(parent) {}

void ScopesImageView::setImage(std::optional<ScopeImage> image) {
  if (image == image_) return;
  image_ = std::move(image);
  // The matched copy is remembered by its match alone, so it has to go with the image it was made
  // from.
  matched_.reset();
  matchedWith_ = nullptr;
  update();
}

namespace {

// `image` converted from sRGB to the display's profile; alpha is kept, and
// a straight-alpha image is matched on its colours as they stand.
ScopeImage matchedScopeImage(const ScopeImage& image, const DisplayColorMatch& match) {
  Bitmap pixels(PixelFormat::rgba8, image.width(), image.height());
  std::vector<std::uint8_t> alphas;
  for (int y = 0; y < image.height(); ++y) {
    auto* target = reinterpret_cast<std::uint8_t*>(pixels.mutableData() + y * pixels.rowBytes());
    // Copied row by row, since the two bitmaps may pad their rows differently.
    std::memcpy(target, image.bitmap.data() + y * image.bitmap.rowBytes(), std::size_t(image.width()) * 4);
    if (image.alphaMode == AlphaMode::premultiplied) continue;
    for (int x = 0; x < image.width(); ++x) {
      // Alphas are set aside in row order and read back below in the same order; both loops have
      // to keep visiting the pixels alike.
      alphas.push_back(target[4 * x + 3]);
      target[4 * x + 3] = 255;
    }
  }
  match.apply(pixels.mutableView());
  if (image.alphaMode != AlphaMode::premultiplied) {
    std::size_t next = 0;
    for (int y = 0; y < image.height(); ++y) {
      auto* target = reinterpret_cast<std::uint8_t*>(pixels.mutableData() + y * pixels.rowBytes());
      for (int x = 0; x < image.width(); ++x) target[4 * x + 3] = alphas[next++];
    }
  }
  return {std::move(pixels), image.alphaMode};
}

}  // namespace

void ScopesImageView::drawImage(QPainter& painter) const {
  if (!image_ || image_->bitmap.isEmpty()) return;
  const ScopeImage* shown = &*image_;
  if (image_->bitmap.format() == PixelFormat::rgba8) {
    repaintWidgetsWhenMonitorProfilesChange<QApplication>();
    if (const auto match = rememberedDisplayColorMatch(screen())) {
      // Remade when the screen's match is another object than the one last used; the stored
      // pointer is only compared, never followed. Without a match the image is drawn as given.
      if (!matched_ || matchedWith_ != match.get()) {
        matched_ = matchedScopeImage(*image_, *match);
        matchedWith_ = match.get();
      }
      shown = &*matched_;
    }
  }
  // The caller may go on drawing with this painter, so its hints are put back afterwards.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The QImage borrows its pixels from image_ or matched_, both of which outlast the call.
  painter.drawImage(QRectF(0, 0, width(), height()), qImage(*shown));
  painter.restore();
}

void ScopesImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawImage(painter);
}

// The hexagon and targets are drawn even without an image, as drawImage then simply returns.
void ScopesColorWaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawImage(painter);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF inset = QRectF(0, 0, width(), height()).adjusted(10, 10, -10, -10);
  std::array<QPointF, 6> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const QPointF unit = targets()[i].unit;
    // In a view of 120 × 120 the inset rectangle is 100 × 100 from (10, 10), which puts yellow, at
    // (0, 0.25), on (10, 35).
    points[i] = QPointF(inset.left() + unit.x() * inset.width(), inset.top() + unit.y() * inset.height());
  }

  QPainterPath hexagon;
  hexagon.moveTo(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) hexagon.lineTo(points[i]);
  hexagon.closeSubpath();
  QPen graticule(withOpacity(Qt::white, 0.4), 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
  graticule.setMiterLimit(10);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(graticule);
  painter.drawPath(hexagon);

  const QPen ring(withOpacity(Qt::white, 0.6), 0.5);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // A circle of radius 4 centred on the corner, painted after the hexagon so that it covers the
    // joints.
    const QRectF square(points[i].x() - 4, points[i].y() - 4, 8, 8);
    // The pen still holds the graticule or the previous ring, which would otherwise outline the
    // fill too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(targets()[i].color);
    painter.drawEllipse(square);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ring);
    painter.drawEllipse(square);
  }
}

}  // namespace pelora
