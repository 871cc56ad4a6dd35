/*
 * Supplies the shared drawing pieces: smooth-cornered paths and strokes, line-drawn symbols, a
 * spring easing, and the button behaviour that goes with them. Strokes are built on the rounded
 * path, and icons are built by running paintSymbol into pixmaps. The spring formula feeds an
 * easing curve, which drives a value stored by PressSpring and repaints its owner as it moves.
 * Helpers that change painter state save and restore it, so callers find their pen, brush and
 * hints as they left them.
 */
#include "PeloraStyles/Drawing.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelora {

namespace {
// How far a continuous corner reaches along each side, in radii.
constexpr qreal kCornerReach = 1.528665;
// Control-point position along the reach (0 = at the corner's end point, 1 =
// at the corner itself), chosen so the curve's midpoint matches the arc's.
constexpr qreal kControl = 1.0 - 0.178;
}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
  return continuousRoundedRect(rect, CornerRadii{radius, radius, radius, radius});
}

QPainterPath continuousRoundedRect(const QRectF& rect, const CornerRadii& radii) {
  QPainterPath path;
  // Besides giving an empty path for an empty rectangle, this keeps most positive, as std::clamp
  // requires its lower bound not to exceed the upper.
  if (rect.isEmpty()) return path;
  const qreal most = std::min(rect.width() / 2, rect.height() / 2);
  // Limiting the reach to half the shorter side keeps neighbouring corners from overlapping.
  // Radius 6 reaches about 9.17, but in a 100 by 12 rectangle it is cut to 6. A negative radius
  // becomes 0.
  auto reachOf = [&](qreal radius) { return std::clamp<qreal>(radius * kCornerReach, 0, most); };
  const qreal tl = reachOf(radii.topLeft), tr = reachOf(radii.topRight), br = reachOf(radii.bottomRight),
              bl = reachOf(radii.bottomLeft);
  if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
    path.addRect(rect);
    return path;
  }
  // The distance of a control point from its corner's end is kControl reach.
  const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  // Runs clockwise from where the top-left curve ends. A corner with zero reach skips its curve,
  // and the two straight edges meet in a sharp point.
  path.moveTo(l + tl, t);
  path.lineTo(r - tr, t);
  // With r = 100 and tr = 10 the curve leaves the top edge at x = 90 and its first control point
  // is at 98.22. The other three corners mirror this.
  if (tr > 0) path.cubicTo(r - tr + tr * kControl, t, r, t + tr - tr * kControl, r, t + tr);
  path.lineTo(r, b - br);
  if (br > 0) path.cubicTo(r, b - br + br * kControl, r - br + br * kControl, b, r - br, b);
  path.lineTo(l + bl, b);
  if (bl > 0) path.cubicTo(l + bl - bl * kControl, b, l, b - bl + bl * kControl, l, b - bl);
  path.lineTo(l, t + tl);
  if (tl > 0) path.cubicTo(l, t + tl - tl * kControl, l + tl - tl * kControl, t, l + tl, t);
  path.closeSubpath();
  return path;
}

namespace {
void strokeRounded(QPainter& painter, const QRectF& rect, qreal radius, qreal lineWidth, const QColor& color) {
  // The width test matters because Qt treats a pen of width 0 as a cosmetic one-pixel line, which
  // would show where no stroke was wanted.
  if (color.alpha() == 0 || lineWidth <= 0) return;
  // The miter join keeps corners sharp when the radius is 0.
  QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(continuousRoundedRect(rect, radius));
  painter.restore();
}
}  // namespace

// A pen is centred on its path, so the path is moved in by half the width and the radius shrinks
// to match. For radius 6 and width 1 the path is inset 0.5 with radius 5.5, and the stroke covers
// exactly the outermost unit inside rect. A radius below half the width becomes 0.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, qreal lineWidth, const QColor& color) {
  const qreal h = lineWidth / 2;
  strokeRounded(painter, rect.adjusted(h, h, -h, -h), std::max<qreal>(0, radius - h), lineWidth, color);
}

// Half the line falls outside rect, so a caller stroking its own widget bounds would lose that
// half to clipping.
void strokeOnEdge(QPainter& painter, const QRectF& rect, qreal radius, qreal lineWidth, const QColor& color) {
  strokeRounded(painter, rect, radius, lineWidth, color);
}

qreal displayScale(const QPainter& painter) {
  // The engine's device is the one pixels land on, also when a widget is
  // rendered into an image of another scale.
  const QPaintEngine* engine = painter.paintEngine();
  // Falls back to the painter's own device when there is no engine device, and to a scale of 1
  // when the painter has no device at all.
  const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
  return device ? device->devicePixelRatioF() : 1.0;
}

// One device pixel in logical units: 0.5 at a scale of 2. This assumes the painter carries no
// scaling transform of its own.
qreal hairline(const QPainter& painter) { return 1.0 / displayScale(painter); }

QFont systemFont(qreal pixelSize, QFont::Weight weight) {
  QFont font = QApplication::font();
  // Font pixel sizes are whole and must be positive, so 12.5 becomes 13 and anything that rounds
  // below 1 becomes 1.
  font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
  font.setWeight(weight);
  return font;
}

// Matching is exact and case-sensitive. An unknown or empty name gives nullopt, so a new symbol
// needs a line here as well as a case in paintSymbol.
std::optional<Symbol> symbolNamed(std::string_view name) {
  if (name == "arrow.counterclockwise") return Symbol::arrowCounterclockwise;
  if (name == "xmark") return Symbol::xmark;
  if (name == "checkmark") return Symbol::checkmark;
  if (name == "magnifyingglass.circle.fill") return Symbol::magnifyingglassCircleFill;
  if (name == "return") return Symbol::returnKey;
  if (name == "circle.fill") return Symbol::circleFill;
  if (name == "chevron.up.chevron.down") return Symbol::chevronUpChevronDown;
  if (name == "chevron.down") return Symbol::chevronDown;
  if (name == "chevron.right") return Symbol::chevronRight;
  if (name == "square.grid.3x3.fill") return Symbol::squareGrid3x3Fill;
  if (name == "slider.horizontal.3") return Symbol::sliderHorizontal3;
  if (name == "crop") return Symbol::crop;
  if (name == "square") return Symbol::square;
  if (name == "externaldrive.badge.xmark") return Symbol::externaldriveBadgeXmark;
  if (name == "folder.badge.questionmark") return Symbol::folderBadgeQuestionmark;
  if (name == "arrow.triangle.2.circlepath") return Symbol::arrowTriangle2Circlepath;
  if (name == "exclamationmark.triangle.fill") return Symbol::exclamationmarkTriangleFill;
  if (name == "square.and.arrow.up") return Symbol::squareAndArrowUp;
  if (name == "doc.on.doc") return Symbol::docOnDoc;
  return std::nullopt;
}

QSizeF symbolSize(const QFont& font) {
  // pixelSize() is -1 for a font set in points, so the point size is converted at 96 dpi. A 12 pt
  // font gives 16 pixels and an 18-unit symbol; a 13-pixel font gives 15.
  const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
  const qreal size = std::round(pixels * 1.15);
  return {size, size};
}

namespace {
qreal strokeFactor(QFont::Weight weight) {
  // Tested from heaviest down, so a weight between two steps takes the lower one and anything
  // above Bold stays at 0.14.
  if (weight >= QFont::Bold) return 0.14;
  if (weight >= QFont::DemiBold) return 0.12;
  if (weight >= QFont::Medium) return 0.105;
  return 0.09;
}
}  // namespace

// Shapes are laid out in a unit square, scaled to the shorter side of box and centred in it, with
// y growing downwards. Stroked symbols take their line width from weight: at s = 16 and normal
// weight it is 1.44. The magnifying glass, the square grid, the warning triangle and the dot are
// pure fills and ignore weight. Cases must leave by break, not return, or the final restore is
// skipped.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color, QFont::Weight weight) {
  const qreal s = std::min(box.width(), box.height());
  const QRectF sq(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  auto at = [&](qreal x, qreal y) { return QPointF(sq.left() + x * s, sq.top() + y * s); };
  QPen pen(color, s * strokeFactor(weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (symbol) {
    case Symbol::arrowCounterclockwise: {
      // An open circle whose end at the top carries a head pointing left.
      const QRectF circle(at(0.14, 0.16), at(0.86, 0.88));
      QPainterPath arc;
      // Qt measures angles counterclockwise from three o'clock, so the sweep of -290 runs
      // clockwise from 100 to 170 degrees and leaves a 70-degree gap at the upper left. Without
      // arcMoveTo, arcTo would add a line from the path's origin.
      arc.arcMoveTo(circle, 100);
      arc.arcTo(circle, 100, -290);
      painter.drawPath(arc);
      const QPointF tip = at(0.40, 0.17);
      QPainterPath head;
      head.moveTo(at(0.55, 0.03));
      head.lineTo(tip);
      head.lineTo(at(0.55, 0.31));
      painter.drawPath(head);
      break;
    }
    case Symbol::xmark:
      painter.drawLine(at(0.22, 0.22), at(0.78, 0.78));
      painter.drawLine(at(0.78, 0.22), at(0.22, 0.78));
      break;
    case Symbol::checkmark: {
      QPainterPath check;
      check.moveTo(at(0.16, 0.54));
      check.lineTo(at(0.40, 0.78));
      check.lineTo(at(0.84, 0.22));
      painter.drawPath(check);
      break;
    }
    case Symbol::magnifyingglassCircleFill: {
      // A filled disc with the glass cut out, so the background shows through.
      QPainterPath disc;
      disc.addEllipse(sq.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
      QPainterPath glass;
      glass.addEllipse(QRectF(at(0.27, 0.25), at(0.61, 0.59)));
      glass.moveTo(at(0.57, 0.55));
      glass.lineTo(at(0.73, 0.72));
      QPainterPathStroker stroker;
      stroker.setWidth(s * 0.085);
      stroker.setCapStyle(Qt::RoundCap);
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      // Only the stroked outline of the lens and its handle is subtracted, so the inside of the
      // lens keeps the disc's colour.
      painter.drawPath(disc.subtracted(stroker.createStroke(glass)));
      break;
    }
    case Symbol::returnKey: {
      QPainterPath line;
      line.moveTo(at(0.80, 0.20));
      line.lineTo(at(0.80, 0.62));
      line.lineTo(at(0.22, 0.62));
      painter.drawPath(line);
      QPainterPath head;
      head.moveTo(at(0.40, 0.44));
      head.lineTo(at(0.22, 0.62));
      head.lineTo(at(0.40, 0.80));
      painter.drawPath(head);
      break;
    }
    case Symbol::chevronUpChevronDown: {
      // Two narrow chevrons, one above the other, pointing apart.
      QPainterPath up;
      up.moveTo(at(0.30, 0.40));
      up.lineTo(at(0.50, 0.18));
      up.lineTo(at(0.70, 0.40));
      QPainterPath down;
      down.moveTo(at(0.30, 0.60));
      down.lineTo(at(0.50, 0.82));
      down.lineTo(at(0.70, 0.60));
      painter.drawPath(up);
      painter.drawPath(down);
      break;
    }
    case Symbol::chevronDown: {
      QPainterPath down;
      down.moveTo(at(0.22, 0.36));
      down.lineTo(at(0.50, 0.66));
      down.lineTo(at(0.78, 0.36));
      painter.drawPath(down);
      break;
    }
    case Symbol::chevronRight: {
      QPainterPath right;
      right.moveTo(at(0.36, 0.22));
      right.lineTo(at(0.66, 0.50));
      right.lineTo(at(0.36, 0.78));
      painter.drawPath(right);
      break;
    }
    case Symbol::squareGrid3x3Fill: {
      // Nine small rounded squares with narrow gutters.
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      // Origin comes to (1 - 0.78 - 0.12) / 2 = 0.05, so cells start at 0.05, 0.37 and 0.69 and
      // the last ends at 0.95, leaving equal margins.
      const qreal cell = 0.26, gap = 0.06, origin = (1 - 3 * cell - 2 * gap) / 2;
      for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
          const QPointF corner = at(origin + column * (cell + gap), origin + row * (cell + gap));
          painter.drawRoundedRect(QRectF(corner, QSizeF(cell * s, cell * s)), s * 0.04, s * 0.04);
        }
      break;
    }
    case Symbol::sliderHorizontal3: {
      // Three tracks, each with a knob at a different place.
      const qreal knobs[] = {0.66, 0.34, 0.58};
      for (int i = 0; i < 3; ++i) {
        const qreal y = 0.24 + i * 0.26;
        painter.drawLine(at(0.08, y), at(0.92, y));
        painter.save();
        painter.setBrush(color);
        const qreal r = 0.085 * s;
        // The pen outlines the knob too, so it looks larger than r: at normal weight 0.085 + 0.045
        // = 0.13 of the side.
        painter.drawEllipse(at(knobs[i], y), r, r);
        painter.restore();
      }
      break;
    }
    case Symbol::crop: {
      // Two interlocking corners, each running past the other.
      QPainterPath first;
      first.moveTo(at(0.28, 0.08));
      first.lineTo(at(0.28, 0.72));
      first.lineTo(at(0.92, 0.72));
      QPainterPath second;
      second.moveTo(at(0.08, 0.28));
      second.lineTo(at(0.72, 0.28));
      second.lineTo(at(0.72, 0.92));
      painter.drawPath(first);
      painter.drawPath(second);
      break;
    }
    case Symbol::square:
      painter.drawRoundedRect(QRectF(at(0.16, 0.16), at(0.84, 0.84)), s * 0.1, s * 0.1);
      break;
    case Symbol::docOnDoc:
      // A page, and a second one behind it, up and to the left.
      painter.drawRoundedRect(QRectF(at(0.34, 0.26), at(0.86, 0.92)), s * 0.06, s * 0.06);
      {
        // Left open on the sides facing the front page. It stops at x = 0.22 and y = 0.16, short
        // of that page's edges at 0.34 and 0.26.
        QPainterPath behind;
        behind.moveTo(at(0.22, 0.74));
        behind.lineTo(at(0.14, 0.74));
        behind.lineTo(at(0.14, 0.08));
        behind.lineTo(at(0.62, 0.08));
        behind.lineTo(at(0.62, 0.16));
        painter.drawPath(behind);
      }
      break;
    case Symbol::squareAndArrowUp: {
      // An open box, and an arrow rising out of it past its top.
      QPainterPath box;
      box.moveTo(at(0.34, 0.40));
      box.lineTo(at(0.18, 0.40));
      box.lineTo(at(0.18, 0.92));
      box.lineTo(at(0.82, 0.92));
      box.lineTo(at(0.82, 0.40));
      box.lineTo(at(0.66, 0.40));
      painter.drawPath(box);
      painter.drawLine(at(0.50, 0.06), at(0.50, 0.64));
      QPainterPath head;
      head.moveTo(at(0.32, 0.24));
      head.lineTo(at(0.50, 0.06));
      head.lineTo(at(0.68, 0.24));
      painter.drawPath(head);
      break;
    }
    case Symbol::externaldriveBadgeXmark: {
      // A drive's flat box with its light, and a cross above its right end.
      painter.drawRoundedRect(QRectF(at(0.06, 0.52), at(0.94, 0.88)), s * 0.08, s * 0.08);
      painter.drawLine(at(0.20, 0.70), at(0.26, 0.70));
      painter.drawLine(at(0.62, 0.10), at(0.88, 0.36));
      painter.drawLine(at(0.88, 0.10), at(0.62, 0.36));
      break;
    }
    case Symbol::folderBadgeQuestionmark: {
      // A folder with its tab, and a question mark beside its top.
      QPainterPath folder;
      folder.moveTo(at(0.06, 0.86));
      folder.lineTo(at(0.06, 0.30));
      folder.lineTo(at(0.30, 0.30));
      folder.lineTo(at(0.38, 0.38));
      folder.lineTo(at(0.60, 0.38));
      // A new subpath, so the folder's outline stays open at the upper right, where the question
      // mark goes.
      folder.moveTo(at(0.86, 0.62));
      folder.lineTo(at(0.86, 0.86));
      folder.lineTo(at(0.06, 0.86));
      painter.drawPath(folder);
      QPainterPath question;
      const QRectF hook(at(0.66, 0.06), at(0.90, 0.30));
      question.arcMoveTo(hook, 160);
      question.arcTo(hook, 160, -230);
      question.lineTo(at(0.78, 0.40));
      painter.drawPath(question);
      // A point drawn with a round-capped pen is a dot as wide as the line, so the dot grows with
      // the weight.
      painter.drawPoint(at(0.78, 0.50));
      break;
    }
    case Symbol::exclamationmarkTriangleFill: {
      // A filled triangle with rounded corners; the mark is cut out of it so
      // the background shows through.
      QPainterPath triangle;
      triangle.moveTo(at(0.50, 0.08));
      triangle.lineTo(at(0.95, 0.88));
      triangle.lineTo(at(0.05, 0.88));
      triangle.closeSubpath();
      QPainterPathStroker rounding;
      rounding.setWidth(s * 0.1);
      rounding.setJoinStyle(Qt::RoundJoin);
      // The 0.1 stroke adds 0.05 outside the triangle, so its base, drawn from 0.05 to 0.95, ends
      // up spanning the full width of the square.
      QPainterPath body = triangle.united(rounding.createStroke(triangle));
      QPainterPath mark;
      mark.addRoundedRect(QRectF(at(0.455, 0.32), at(0.545, 0.64)), s * 0.045, s * 0.045);
      mark.addEllipse(QRectF(at(0.445, 0.71), at(0.555, 0.82)));
      painter.fillPath(body.subtracted(mark), color);
      break;
    }
    case Symbol::arrowTriangle2Circlepath: {
      // Two half circles, each ending in a triangular head.
      const QRectF circle(at(0.14, 0.18), at(0.86, 0.82));
      for (int half = 0; half < 2; ++half) {
        const qreal start = half == 0 ? 20 : 200;
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        // The arcs cover 20 to 160 and 200 to 340 degrees, both counterclockwise, leaving
        // 40-degree gaps for the heads at left and right.
        arc.arcTo(circle, start, 140);
        painter.drawPath(arc);
        const QPointF end = arc.currentPosition();
        const qreal side = half == 0 ? -1 : 1;
        painter.save();
        painter.setBrush(color);
        QPolygonF head;
        // The first arc ends at the left while heading down, so side = -1 puts its tip 0.13 s
        // below the end point. The second ends at the right heading up, and its tip is above.
        head << end + QPointF(-0.12 * s, side * 0.0) << end + QPointF(0.12 * s, 0) << end + QPointF(0, side * -0.13 * s);
        painter.drawPolygon(head);
        painter.restore();
      }
      break;
    }
    case Symbol::circleFill:
      // A dot a little smaller than the box, as the font's filled circle sits
      // inside its line.
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawEllipse(sq.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
      break;
  }
  painter.restore();
}

bool animationsEnabled() { return QApplication::isEffectEnabled(Qt::UI_General); }

// Step response of an underdamped spring, rising from 0 at time 0 and able to pass 1 briefly
// before settling. It needs response above 0 and damping strictly between 0 and 1, because omegaD
// is a divisor.
qreal SpringEasing::value(qreal seconds) const {
  // Snaps to exactly 1 once the remainder is within 0.003, so the motion has a definite end.
  if (seconds >= settlingSeconds()) return 1;
  const qreal omega = 2 * std::numbers::pi / response;
  const qreal omegaD = omega * std::sqrt(1 - damping * damping);
  return 1 - std::exp(-damping * omega * seconds) *
                 (std::cos(omegaD * seconds) + damping * omega / omegaD * std::sin(omegaD * seconds));
}

qreal SpringEasing::settlingSeconds() const {
  // The envelope e^(-ζωt)(1 + ζω/ω_d) bounds what is left of the motion.
  const qreal omega = 2 * std::numbers::pi / response;
  const qreal omegaD = omega * std::sqrt(1 - damping * damping);
  // Solves the envelope for the time it falls to 0.003. With response 0.15 and damping 0.85, omega
  // is about 41.9 and omegaD about 22.1, which gives roughly 0.19 s.
  return std::log((1 + damping * omega / omegaD) / 0.003) / (damping * omega);
}

namespace {
// Sets both the animation's duration (220 ms) and the conversion from progress back to seconds, so
// the two cannot drift apart.
constexpr qreal kSpringSeconds = 0.22;

qreal springEasing(qreal progress) {
  // Guarantees the last frame lands on the target even if the spring's constants are changed so
  // that it settles later than the duration.
  if (progress >= 1) return 1;
  return SpringEasing{0.15, 0.85}.value(progress * kSpringSeconds);
}
}  // namespace

// The animation is a child of owner and is deleted with it. The lambdas capture this, so the
// PressSpring must stay at one address for as long as the owner can emit these signals or the
// animation can run.
PressSpring::PressSpring(QAbstractButton* owner) : owner_(owner), animation_(new QVariantAnimation(owner)) {
  QObject::connect(owner, &QAbstractButton::pressed, owner, [this] { setPressed(true); });
  QObject::connect(owner, &QAbstractButton::released, owner, [this] { setPressed(false); });
  QEasingCurve curve;
  // setCustomType takes a plain function pointer, which is why springEasing is a free function
  // with its constants built in.
  curve.setCustomType(springEasing);
  animation_->setEasingCurve(curve);
  animation_->setDuration(int(kSpringSeconds * 1000));
  QObject::connect(animation_, &QVariantAnimation::valueChanged, owner, [this](const QVariant& v) {
    // Overshoot in the curve passes through the interpolation, so value_ can go slightly above 1
    // on a press or below 0 on a release.
    value_ = v.toReal();
    owner_->update();
  });
}

void PressSpring::setPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  const qreal target = pressed ? 1 : 0;
  // Stopped before the branch below, since a motion still running would go on writing value_ over
  // the target set there.
  animation_->stop();
  if (!animationsEnabled()) {
    value_ = target;
    owner_->update();
    return;
  }
  // Starts from wherever the last motion got to.
  animation_->setStartValue(value_);
  animation_->setEndValue(target);
  animation_->start();
}

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  // Clicking the button leaves keyboard focus where it was, and tabbing passes it by.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::pressed, this, [this] { update(); });
  connect(this, &QAbstractButton::released, this, [this] { update(); });
}

void HoverButton::setAction(std::function<void()> action) {
  // An empty function is ignored, as calling one would throw. Each call adds a connection, so a
  // second action runs after the first and does not replace it.
  if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

bool HoverButton::event(QEvent* event) {
  switch (event->type()) {
    // With WA_Hover set, both the enter/leave and the hover variants can arrive for one crossing;
    // setHover ignores the repeat. Events still go on to QAbstractButton, which needs them for its
    // own handling.
    case QEvent::Enter:
    case QEvent::HoverEnter: setHover(true); break;
    case QEvent::Leave:
    case QEvent::HoverLeave: setHover(false); break;
    default: break;
  }
  return QAbstractButton::event(event);
}

void HoverButton::setHover(bool hover) {
  if (isHover_ == hover) return;
  isHover_ = hover;
  update();
}

// Renders four pixmaps: normal and disabled colours, at scales 1 and 2. For side 16 they measure
// 16 and 32 pixels. The colours are fixed at this point, so a palette change calls for a new icon.
QIcon symbolIcon(Symbol symbol, const QPalette& palette, int side) {
  QIcon icon;
  for (qreal scale : {1.0, 2.0}) {
    for (const auto& [mode, group] : {std::pair{QIcon::Normal, QPalette::Active}, {QIcon::Disabled, QPalette::Disabled}}) {
      QPixmap pixmap(QSize(side, side) * scale);
      // Set before the painter is opened, so drawing uses logical units and the same side by side
      // rectangle serves both scales.
      pixmap.setDevicePixelRatio(scale);
      // A new QPixmap holds undefined pixels, so it has to be cleared before a symbol with gaps is
      // drawn on it.
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      paintSymbol(painter, symbol, QRectF(0, 0, side, side), palette.color(group, QPalette::WindowText));
      // Finishes painting before the pixmap is handed to the icon, as a pixmap should not be
      // copied while a painter is active on it.
      painter.end();
      icon.addPixmap(pixmap, mode);
    }
  }
  return icon;
}

}  // namespace pelora
