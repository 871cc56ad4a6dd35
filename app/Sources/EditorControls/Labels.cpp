#include "EditorControls/Labels.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "EditorControls/NumberFormat.h"

namespace pelora {

namespace {

// The label's size: its text's, widened to the sizing text.
QSize sizeWith(const QSize& base, const QLabel& label, const QString& sizing) {
  const QMargins margins = label.contentsMargins();
  const int sizingWidth = label.fontMetrics().horizontalAdvance(sizing) + margins.left() + margins.right() +
                          2 * label.margin();
  return {std::max(base.width(), sizingWidth), base.height()};
}

}  // namespace

NumberLabel::NumberLabel(double value, Qt::Alignment alignment, QWidget* parent) : QLabel(parent), value_(value) {
  setAlignment(alignment);
  setTextFormat(Qt::PlainText);
}

void NumberLabel::setValue(double value) {
  value_ = value;
  refresh();
}

QSize NumberLabel::sizeHint() const { return sizeWith(QLabel::sizeHint(), *this, sizing()); }
QSize NumberLabel::minimumSizeHint() const { return sizeWith(QLabel::minimumSizeHint(), *this, sizing()); }

void NumberLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) {
    refresh();
    updateGeometry();
  }
  QLabel::changeEvent(event);
}

FloatLabel::FloatLabel(double value, int fractionLength, Qt::Alignment alignment, QWidget* parent)
    : NumberLabel(value, alignment, parent), fractionLength_(std::max(fractionLength, 0)) {
  refresh();
}

void FloatLabel::setFractionLength(int fractionLength) {
  fractionLength_ = std::max(fractionLength, 0);
  refresh();
  updateGeometry();
}

QString FloatLabel::shownText(double value, int fractionLength) {
  // One whole unit of the last digit, not half: a value that would round up
  // to the first unit still reads as zero, and zero never carries a sign.
  // A value short of the unit by rounding errors alone (0.3 - 0.1 - 0.1 at
  // one digit, as arrow steps make it) is the unit and shows as such.
  const double unit = 1 / std::pow(10.0, fractionLength);
  const double shown = std::abs(value) < unit * (1 - 1e-9) ? 0.0 : value;
  return formatNumber(shown, fractionLength);
}

QString FloatLabel::sizingText(int fractionLength) { return formatNumber(-1, fractionLength); }

void FloatLabel::refresh() {
  setText(shownText(value_, fractionLength_));
  setToolTip(formatNumber(value_, fractionLength_));
}

KelvinLabel::KelvinLabel(double value, Qt::Alignment alignment, QWidget* parent)
    : NumberLabel(value, alignment, parent) {
  refresh();
}

QString KelvinLabel::shownText(double value) {
  const double h = std::abs(value) < 0.1 ? 0.0 : value;
  // Negative values never take the thousands form.
  if (std::abs(h) < 100) return formatNumber(h, 1);
  const QString k = QCoreApplication::translate("KelvinLabel", "K");
  if (h >= 10000) return formatNumber(h / 1000, 0) + k;
  if (h >= 1000) return formatNumber(h / 1000, 1) + k;
  return formatNumber(h, 0);
}

QString KelvinLabel::toolTipText(double value) { return formatNumber(value, 0) + QStringLiteral(" kelvin"); }

QString KelvinLabel::sizingText() { return formatNumber(-1, 2); }

void KelvinLabel::refresh() {
  setText(shownText(value_));
  setToolTip(toolTipText(value_));
}

}  // namespace pelora
