/*
 * Samples functions and waveforms into painter paths and strokes them, and draws a photo behind
 * other content. The gamma and sigmoid views only hand closures with colours to CurvePlotView,
 * which does their painting. Each widget takes its data at construction and recomputes its
 * geometry from the current size at every paint, so a resize needs no extra handling.
 */
#include "PhotographyCoreViews/CurveViews.h"

#include <QPainter>
#include <QPainterPath>

#include "PhotographyCore/CurvePath.h"

namespace pelora {

CurvePlotView::CurvePlotView(std::vector<Curve> curves, int points, QWidget* parent)
    : QWidget(parent), curves_(std::move(curves)), points_(points) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The curves cover just part of the widget, so Qt must not assume that the paint event fills
  // every pixel.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CurvePlotView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const auto& curve : curves_) {
    const auto points = curvePath(width(), height(), points_, curve.f);
    if (points.empty()) continue;
    QPainterPath path(QPointF(points[0][0], points[0][1]));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i][0], points[i][1]);
    // A default QColor() is invalid. Resolving it here rather than at construction lets a palette
    // change show at the next paint.
    painter.setPen(QPen(curve.colour.isValid() ? curve.colour : palette().color(QPalette::WindowText), 1));
    painter.drawPath(path);
  }
}

GammaView::GammaView(GammaInput input, int points, QWidget* parent)
    : CurvePlotView({{[input](double x) { return input.value(x); }, QColor()}}, points, parent) {}

// The arguments are derived once, when the closure is made, and each sample reuses them.
LogisticalSigmoidCustomView::LogisticalSigmoidCustomView(LogisticalSigmoidCustomInput input, int points,
                                                         QWidget* parent)
    : CurvePlotView({{[args = sigmoid::customArguments(input)](double x) { return sigmoid::customValue(args, x); },
                      QColor()}},
                    points, parent) {}

LogisticalSigmoidFlongView::LogisticalSigmoidFlongView(LogisticalSigmoidFlongInput input, int points,
                                                       QWidget* parent)
    : CurvePlotView({{[a = input.amount](double x) { return sigmoid::flongLogisticValue(a, x); }, QColor(Qt::red)},
                     {[a = input.amount](double x) { return sigmoid::flongPowerValue(a, x); }, QColor(Qt::blue)}},
                    points, parent) {}

RGBWaveform8View::RGBWaveform8View(RGBWaveform8 waveform, QWidget* parent)
    : QWidget(parent), waveform_(std::move(waveform)) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void RGBWaveform8View::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Lighten keeps the larger value per channel, so where an opaque red line crosses a green one
  // the pixel turns yellow (255, 255, 0), whichever was drawn first.
  painter.setCompositionMode(QPainter::CompositionMode_Lighten);
  const std::pair<const Waveform8*, QColor> lines[] = {
      {&waveform_.r, Qt::red}, {&waveform_.g, Qt::green}, {&waveform_.b, Qt::blue}};
  for (const auto& [wave, colour] : lines) {
    const auto points = wave->path({static_cast<double>(width()), static_cast<double>(height())});
    if (points.empty()) continue;
    QPainterPath path(QPointF(points[0][0], points[0][1]));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i][0], points[i][1]);
    painter.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
  }
}

PreviewBackgroundImage::PreviewBackgroundImage(const std::filesystem::path& url, QWidget* parent)
    : QWidget(parent), image_(QString::fromStdString(url.string()), "JPEG") {}

void PreviewBackgroundImage::paintEvent(QPaintEvent*) {
  // A photo that failed to load leaves a null image, and the widget then paints nothing.
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The photo is scaled to cover the widget, so the offsets below are zero or negative. A 400x300
  // photo in a 200x200 widget becomes 266x200 at x = -33, losing 33 pixels on each side.
  const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                     scaled.height());
  painter.drawImage(target, image_);
}

}  // namespace pelora
