#include "OnboardingBackdropGenerator/OnboardingBackdrops.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pelora::testing {

namespace {

// A small deterministic generator (xorshift), so the pictures are the same
// whatever the standard library's distributions do.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
  }
  double between(double low, double high) { return low + (high - low) * next(); }

 private:
  std::uint64_t state_;
};

QColor rgb(int r, int g, int b, int a = 255) { return QColor(r, g, b, a); }

// A ridge line across the picture: a path along the top of noise-displaced
// points, closed along the bottom edge.
QPainterPath ridge(double width, double height, double base, double amplitude, int steps, Random& random,
                   double roughness) {
  QPainterPath path;
  path.moveTo(0, height);
  double y = base;
  for (int i = 0; i <= steps; ++i) {
    const double x = width * i / steps;
    y += random.between(-roughness, roughness) * amplitude;
    y = std::clamp(y, base - amplitude, base + amplitude);
    path.lineTo(x, y);
  }
  path.lineTo(width, height);
  path.closeSubpath();
  return path;
}

// Fine grain over the whole picture, as film would have it.
void grain(QImage& image, Random& random, int strength) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int n = static_cast<int>(random.between(-strength, strength));
      const QRgb p = line[x];
      line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                     std::clamp(qBlue(p) + n, 0, 255));
    }
  }
}

// One branch and its children: thinner and shorter at each level, bending
// a little at random, with a tuft of foliage at every tip.
void branch(QPainter& painter, QPointF from, double angle, double length, double thickness, int depth,
            Random& random, std::vector<QPointF>& tips) {
  const QPointF to(from.x() + std::cos(angle) * length, from.y() - std::sin(angle) * length);
  QPen pen(rgb(14, 12, 12), thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  QPainterPath path(from);
  const QPointF bend((from.x() + to.x()) / 2 + random.between(-0.08, 0.08) * length,
                     (from.y() + to.y()) / 2 + random.between(-0.08, 0.08) * length);
  path.quadTo(bend, to);
  painter.drawPath(path);
  if (depth == 0) {
    tips.push_back(to);
    return;
  }
  const int children = depth > 4 ? 2 : 3;
  for (int i = 0; i < children; ++i) {
    const double spread = random.between(0.25, 0.75) * (i % 2 == 0 ? 1 : -1);
    branch(painter, to, angle + spread + random.between(-0.15, 0.15), length * random.between(0.62, 0.78),
           thickness * 0.68, depth - 1, random, tips);
  }
}

}  // namespace

QImage paintTreeBackdrop(QSize size) {
  const double w = size.width(), h = size.height();
  QImage image(size, QImage::Format_RGB32);
  Random random(0x7265657472ull);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  // Dusk: deep blue above, a band of warm light low over the hills.
  QLinearGradient sky(0, 0, 0, h * 0.75);
  sky.setColorAt(0.0, rgb(18, 30, 52));
  sky.setColorAt(0.45, rgb(52, 74, 104));
  sky.setColorAt(0.78, rgb(168, 126, 96));
  sky.setColorAt(1.0, rgb(226, 170, 112));
  painter.fillRect(QRectF(0, 0, w, h), sky);
  QRadialGradient glow(QPointF(w * 0.62, h * 0.72), w * 0.45);
  glow.setColorAt(0, rgb(255, 214, 150, 150));
  glow.setColorAt(1, rgb(255, 214, 150, 0));
  painter.fillRect(QRectF(0, 0, w, h), glow);

  // A few early stars high up.
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 90; ++i) {
    const QPointF star(random.between(0, w), random.between(0, h * 0.35));
    painter.setBrush(rgb(230, 235, 255, static_cast<int>(random.between(40, 160))));
    const double r = random.between(0.6, 1.6);
    painter.drawEllipse(star, r, r);
  }

  // Far hills, bluish with the haze, then the near hill the tree stands on.
  painter.setBrush(rgb(60, 66, 86));
  painter.drawPath(ridge(w, h, h * 0.7, h * 0.05, 60, random, 0.25));
  painter.setBrush(rgb(38, 40, 52));
  painter.drawPath(ridge(w, h, h * 0.78, h * 0.03, 40, random, 0.3));
  QPainterPath hill;
  hill.moveTo(0, h);
  hill.lineTo(0, h * 0.86);
  hill.cubicTo(QPointF(w * 0.25, h * 0.84), QPointF(w * 0.38, h * 0.74), QPointF(w * 0.5, h * 0.75));
  hill.cubicTo(QPointF(w * 0.66, h * 0.76), QPointF(w * 0.8, h * 0.86), QPointF(w, h * 0.88));
  hill.lineTo(w, h);
  hill.closeSubpath();
  painter.setBrush(rgb(16, 15, 16));
  painter.drawPath(hill);

  // The tree: a trunk, branches to seven levels, dark foliage at the tips.
  std::vector<QPointF> tips;
  const QPointF root(w * 0.5, h * 0.755);
  branch(painter, root, M_PI / 2 + 0.04, h * 0.16, h * 0.028, 7, random, tips);
  painter.setPen(Qt::NoPen);
  for (const QPointF& tip : tips) {
    for (int i = 0; i < 3; ++i) {
      painter.setBrush(rgb(12, 14, 12, static_cast<int>(random.between(150, 230))));
      const double r = random.between(h * 0.008, h * 0.022);
      painter.drawEllipse(QPointF(tip.x() + random.between(-r, r), tip.y() + random.between(-r, r)), r * 1.4, r);
    }
  }

  // Ground mist in the valley.
  QLinearGradient mist(0, h * 0.7, 0, h);
  mist.setColorAt(0, rgb(200, 190, 180, 0));
  mist.setColorAt(0.5, rgb(190, 180, 172, 36));
  mist.setColorAt(1, rgb(20, 20, 24, 0));
  painter.fillRect(QRectF(0, h * 0.7, w, h * 0.3), mist);
  painter.end();
  grain(image, random, 5);
  return image;
}

QImage paintMoabBackdrop(QSize size) {
  const double w = size.width(), h = size.height();
  QImage image(size, QImage::Format_RGB32);
  Random random(0x6d6f6162ull);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  // Sundown over the desert: violet above, orange at the horizon.
  QLinearGradient sky(0, 0, 0, h * 0.7);
  sky.setColorAt(0.0, rgb(44, 36, 74));
  sky.setColorAt(0.4, rgb(132, 78, 96));
  sky.setColorAt(0.75, rgb(232, 132, 74));
  sky.setColorAt(1.0, rgb(250, 196, 116));
  painter.fillRect(QRectF(0, 0, w, h), sky);
  QRadialGradient sun(QPointF(w * 0.3, h * 0.64), h * 0.5);
  sun.setColorAt(0, rgb(255, 236, 180, 200));
  sun.setColorAt(0.12, rgb(255, 210, 140, 120));
  sun.setColorAt(1, rgb(255, 200, 120, 0));
  painter.fillRect(QRectF(0, 0, w, h), sun);

  // Mesas: flat tops falling away in steps, hazier with distance.
  painter.setPen(Qt::NoPen);
  const QColor mesaColors[] = {rgb(150, 92, 86), rgb(122, 66, 56), rgb(94, 46, 38)};
  for (int layer = 0; layer < 3; ++layer) {
    const double top = h * (0.56 + 0.05 * layer);
    QPainterPath mesas;
    mesas.moveTo(0, h);
    double x = 0;
    double y = top + random.between(0, h * 0.04);
    mesas.lineTo(0, y);
    while (x < w) {
      const double flat = random.between(w * 0.05, w * 0.16);
      mesas.lineTo(x + flat, y);
      x += flat;
      const double drop = random.between(-h * 0.05, h * 0.05);
      const double slope = random.between(w * 0.01, w * 0.03);
      y = std::clamp(y + drop, top - h * 0.05, top + h * 0.06);
      mesas.lineTo(x + slope, y);
      x += slope;
    }
    mesas.lineTo(w, h);
    mesas.closeSubpath();
    painter.setBrush(mesaColors[layer]);
    painter.drawPath(mesas);
  }

  // The desert floor.
  QLinearGradient floor(0, h * 0.72, 0, h);
  floor.setColorAt(0, rgb(150, 78, 46));
  floor.setColorAt(1, rgb(70, 32, 22));
  painter.setBrush(floor);
  painter.drawRect(QRectF(0, h * 0.74, w, h * 0.26));

  // The arch: a thick band of sandstone bowed over the sun's side, its legs
  // widening into the rock it stands on.
  QPainterPath arch;
  const double left = w * 0.5, right = w * 0.9, foot = h * 0.86;
  arch.moveTo(left - w * 0.1, foot);
  arch.cubicTo(QPointF(left - w * 0.06, h * 0.62), QPointF(left - w * 0.05, h * 0.3), QPointF((left + right) / 2, h * 0.29));
  arch.cubicTo(QPointF(right + w * 0.04, h * 0.3), QPointF(right + w * 0.05, h * 0.62), QPointF(right + w * 0.1, foot));
  arch.lineTo(right - w * 0.015, foot);
  arch.cubicTo(QPointF(right - w * 0.01, h * 0.66), QPointF(right - w * 0.05, h * 0.46), QPointF((left + right) / 2, h * 0.46));
  arch.cubicTo(QPointF(left + w * 0.05, h * 0.46), QPointF(left + w * 0.02, h * 0.66), QPointF(left + w * 0.025, foot));
  arch.closeSubpath();
  QLinearGradient stone(left, h * 0.3, right, foot);
  stone.setColorAt(0, rgb(214, 112, 58));
  stone.setColorAt(0.5, rgb(170, 72, 40));
  stone.setColorAt(1, rgb(96, 40, 26));
  painter.setBrush(stone);
  painter.drawPath(arch);
  // Its strata: faint darker bands lying level through the rock.
  painter.save();
  painter.setClipPath(arch);
  for (double y = h * 0.3; y < foot; y += random.between(h * 0.012, h * 0.03)) {
    painter.setBrush(rgb(90, 36, 22, static_cast<int>(random.between(25, 70))));
    painter.drawRect(QRectF(0, y, w, random.between(2, 6)));
  }
  // The side away from the sun in shadow.
  QLinearGradient shade(left, 0, right + w * 0.1, 0);
  shade.setColorAt(0, rgb(0, 0, 0, 0));
  shade.setColorAt(1, rgb(30, 8, 4, 110));
  painter.fillRect(QRectF(0, 0, w, h), shade);
  painter.restore();

  // A ledge of rock across the foreground, in the evening shadow.
  painter.setBrush(rgb(52, 24, 18));
  painter.drawPath(ridge(w, h, h * 0.93, h * 0.025, 30, random, 0.35));
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    painter.setBrush(rgb(70, 32, 22, static_cast<int>(random.between(120, 200))));
    const double r = random.between(h * 0.006, h * 0.014);
    painter.drawEllipse(QPointF(random.between(0, w), random.between(h * 0.8, h * 0.88)), r * 2.4, r);
  }
  painter.end();
  grain(image, random, 4);
  return image;
}

}  // namespace pelora::testing
