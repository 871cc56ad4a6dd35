/*
 * Shows each balance adjustment as a read-out, an up key, a down key and a short name, and reports
 * presses through callbacks without changing a value itself. New values enter through
 * BalanceButtonPanel::setContent, which hands them to each pair, and the pair passes them to its
 * read-out and lights its keys. The read-out keeps the text it showed before, so that paintEvent
 * can animate from the old one to the new as `progress_` runs from 0 to 1. Key labels take a
 * separate path: relabel sets them at the start and after each change of keyboard layout.
 */
#include "PhotoEditorFeatureViews/BalanceButtonPanel.h"

#include <QLocale>

#include <QAction>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "AppCommand/KeyboardLayoutModel.h"
#include "EditorControls/Labels.h"
#include "PeloraStyles/Drawing.h"
#include "PhotoEditorFeature/BalanceKeyMap.h"
#include "PhotoEditorFeatureViews/Chiclets.h"

namespace pelora {

namespace {

// Made on first use and then kept. sizeHint measures with the same font that paintEvent draws
// with, so the text fits its box.
const QFont& readoutFont() {
  static const QFont font = chicletFont(10);
  return font;
}

// How far the read-out's texts travel as one leaves and the other enters.
constexpr qreal kSwitchOffset = 2;

// Temperature and tint alone have a kelvin form, and only when the context is in kelvin. Other
// adjustments keep the plain number whatever the context.
bool showsKelvin(BalanceID id, const BalanceContext& context) {
  return context.isKelvin() && (id == BalanceID::temperature || id == BalanceID::tint);
}

// A short name that resets its adjustment on a double click.
class BalanceNameLabel : public ChicletHeaderLabel {
 public:
  BalanceNameLabel(const QString& text, std::function<void()> onDoubleClick, QWidget* parent)
      : ChicletHeaderLabel(text, 11, /*animated=*/true, parent), onDoubleClick_(std::move(onDoubleClick)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  // The event is accepted even when nothing is reset, so a double click on the name does not go on
  // to the parent widget.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && isEnabled() && onDoubleClick_) onDoubleClick_();
    event->accept();
  }

 private:
  std::function<void()> onDoubleClick_;
};

}  // namespace

// --- Read-out

BalanceValueView::BalanceValueView(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QEasingCurve curve;
  curve.setCustomType(readoutSpring);
  animation_->setEasingCurve(curve);
  animation_->setDuration(readoutSpringMilliseconds());
  // The animated value is the progress itself, not the adjustment. The texts and the direction of
  // travel are kept in members.
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toReal();
    update();
  });
  // The spring's last value need not be exactly 1, so the end is pinned here and the text comes to
  // rest in place. Qt does not send this signal when stop() cuts a run short.
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    progress_ = 1;
    update();
  });
}

QString BalanceValueView::textFor(BalanceID id, const BalanceContext& context, double shownValue) {
  return showsKelvin(id, context) ? KelvinLabel::shownText(shownValue) : FloatLabel::shownText(shownValue, 2);
}

void BalanceValueView::setValue(BalanceID id, const BalanceContext& context, double shownValue) {
  const QString text = textFor(id, context, shownValue);
  const bool kelvin = showsKelvin(id, context);
  const bool first = !hasValue_;
  // A change too small to alter the text starts no animation, and a roll already under way goes on
  // undisturbed. A change of form counts even if the text is the same.
  if (!first && text == text_ && kelvin == isKelvin_) return;
  // The old text and form must be saved before they are replaced below, as paintEvent draws them
  // leaving.
  previousText_ = text_;
  previousIsKelvin_ = isKelvin_;
  // Compared while `value_` still holds the old value. From 1.0 to 1.2 counts as rising, from 1.2
  // to 1.0 as falling.
  rising_ = first || shownValue >= value_;
  text_ = text;
  isKelvin_ = kelvin;
  value_ = shownValue;
  hasValue_ = true;
  // The size is fixed to sizeHint, which follows the text's width, so the layout has to ask for it
  // again.
  updateGeometry();
  // A roll still running is cut off, and the new one starts from the text that was entering, not
  // from the one before it.
  animation_->stop();
  // The first value has no old text to roll from, so it appears at rest, as do all values when
  // animations are off.
  if (first || !animationsEnabled()) {
    progress_ = 1;
    update();
    return;
  }
  progress_ = 0;
  animation_->start();
}

void BalanceValueView::setActive(bool isActive) {
  if (isActive_ == isActive) return;
  isActive_ = isActive;
  update();
}

QColor BalanceValueView::color() const { return chicletHeaderForeground(isActive_, isEnabled()); }

void BalanceValueView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The colour depends on isEnabled(), so the text is drawn again when that changes.
  if (event->type() == QEvent::EnabledChange) update();
}

QSize BalanceValueView::sizeHint() const {
  const QFontMetricsF metrics(readoutFont());
  return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

void BalanceValueView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(readoutFont());
  const QRectF box = rect();
  auto drawAt = [&](const QString& text, qreal dy, qreal opacity) {
    if (opacity <= 0) return;
    painter.save();
    painter.setOpacity(std::clamp<qreal>(opacity, 0, 1));
    painter.setPen(color());
    painter.drawText(box.translated(0, dy), Qt::AlignCenter, text);
    painter.restore();
  };
  const qreal p = progress_;
  // At rest, or where the curve runs past 1, the whole text is drawn in place and the old one is
  // left out.
  if (p >= 1) {
    drawAt(text_, 0, 1);
    return;
  }
  if (previousIsKelvin_ != isKelvin_) {
    // The old form leaves upwards and the new one rises into place.
    drawAt(previousText_, -kSwitchOffset * p, 1 - p);
    drawAt(text_, kSwitchOffset * (1 - p), p);
    return;
  }
  // Rolls the digits that changed, matched from the right (the digits all
  // have one width): the old digit leaves and the new one enters, upwards
  // for a larger value and downwards for a smaller one.
  const QFontMetricsF metrics(readoutFont());
  // Qt's y axis points down, so a positive travel starts the new digit below its place and moves
  // it up, while the old one leaves above. A falling value turns the sign, and with it both
  // movements.
  const qreal travel = metrics.height() * 0.6 * (rising_ ? 1 : -1);
  // Draws the characters from `from` up to `to` where they stand in the whole centred text: the
  // offset is the width of the text before them. Drawing at a point takes a baseline, so that is
  // worked out to centre the line vertically.
  auto drawAligned = [&](const QString& text, int from, int to, qreal dy, qreal opacity) {
    const qreal width = metrics.horizontalAdvance(text);
    const qreal left = box.center().x() - width / 2;
    painter.save();
    painter.setOpacity(std::clamp<qreal>(opacity, 0, 1));
    painter.setPen(color());
    const qreal x = left + metrics.horizontalAdvance(text.left(from));
    const qreal baseline = box.center().y() - metrics.height() / 2 + metrics.ascent() + dy;
    painter.drawText(QPointF(x, baseline), text.mid(from, to - from));
    painter.restore();
  };
  const int n = int(text_.size()), m = int(previousText_.size());
  for (int i = 0; i < n; ++i) {
    const int fromRight = n - 1 - i;
    // From "9.75" to "10.25", i = 3 ('2') has fromRight 1 and j = 2 ('7'), so it rolls. The '.'
    // and the last '5' match and stand still. The '1' has j = -1, no partner, and enters as new.
    const int j = m - 1 - fromRight;
    const bool same = j >= 0 && previousText_[j] == text_[i];
    if (same)
      drawAligned(text_, i, i + 1, 0, 1);
    else
      drawAligned(text_, i, i + 1, travel * (1 - p), p);
  }
  // The second pass draws only old characters that leave, since the first has drawn the matching
  // ones. In the same example these are '9' and '7'. When the old text is longer, its leading
  // characters have a negative i and leave too.
  for (int j = 0; j < m; ++j) {
    const int fromRight = m - 1 - j;
    const int i = n - 1 - fromRight;
    const bool same = i >= 0 && text_[i] == previousText_[j];
    if (!same) drawAligned(previousText_, j, j + 1, -travel * p, 1 - p);
  }
}

// --- Pair

BalanceButtonPair::Texts BalanceButtonPair::texts(BalanceID id) {
  switch (id) {
    case BalanceID::exposure: return {"Exp", "Increase Exposure", "Decrease Exposure", "Reset Exposure"};
    case BalanceID::temperature: return {"Temp", "Warmer", "Cooler", "Reset Temperature"};
    case BalanceID::tint: return {"Tint", "Add Magenta", "Add Green", "Reset Tint"};
    case BalanceID::contrast: return {"Cont", "Increase Contrast", "Decrease Contrast", "Reset Contrast"};
    case BalanceID::shadows: return {"Shad", "Lift Shadows", "Lower Shadows", "Reset Shadows"};
    case BalanceID::highlights: return {"High", "Lift Highlights", "Lower Highlights", "Reset Highlights"};
    case BalanceID::saturation: return {"Sat", "Increase Saturation", "Decrease Saturation", "Reset Saturation"};
  }
  // Reached only by a value outside the listed ids. The switch has no default, so a compiler can
  // warn when a new id is left out.
  return {};
}

double BalanceButtonPair::shownValue(BalanceID id, const BalanceValues& values, const BalanceContext&) {
  return values.value(id);
}

// The tooltip gives up to six significant digits without trailing zeros: a contrast of 0.125 reads
// "Contrast 0.125" in an English locale. The empty result for the other three leaves the read-out
// without a tooltip.
QString BalanceButtonPair::valueHelp(BalanceID id, const BalanceValues& values) {
  const char* name = nullptr;
  switch (id) {
    case BalanceID::contrast: name = "Contrast"; break;
    case BalanceID::highlights: name = "Highlights"; break;
    case BalanceID::saturation: name = "Saturation"; break;
    case BalanceID::shadows: name = "Shadows"; break;
    case BalanceID::exposure:
    case BalanceID::temperature:
    case BalanceID::tint: return {};
  }
  return QStringLiteral("%1 %2").arg(QString::fromUtf8(name), QLocale().toString(values.value(id), 'g', 6));
}

BalanceButtonPair::BalanceButtonPair(BalanceID id, std::function<void(BalanceID, BalanceDirection)> onStep,
                                     std::function<void(BalanceID)> onReset, QWidget* parent)
    : QWidget(parent), id_(id), texts_(texts(id)) {
  setObjectName(QStringLiteral("BalanceButtonPair"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  value_ = new BalanceValueView(this);
  column->addWidget(value_, 0, Qt::AlignHCenter);
  column->addSpacing(4);

  up_ = new BalanceChicletButton(BalanceChicletButton::Position::top, QString(), this);
  down_ = new BalanceChicletButton(BalanceChicletButton::Position::bottom, QString(), this);
  for (BalanceChicletButton* key : {up_, down_}) {
    // Qt's own delay and interval for a held button.
    key->setAutoRepeat(true);
    const BalanceDirection direction =
        key == up_ ? BalanceDirection::up : BalanceDirection::down;
    // The callback, id and direction are captured by value, since the button calls this long after
    // the constructor's arguments are gone. A held key calls it again for each repeat.
    key->onClick([onStep, id, direction] {
      if (onStep) onStep(id, direction);
    });
  }
  column->addWidget(up_, 0, Qt::AlignHCenter);
  column->addSpacing(1);
  column->addWidget(down_, 0, Qt::AlignHCenter);
  column->addSpacing(5);

  // A double click on the name and the menu's reset action below both end in the same `onReset`
  // with this pair's id.
  name_ = new BalanceNameLabel(
      texts_.label,
      [onReset, id] {
        if (onReset) onReset(id);
      },
      this);
  column->addWidget(name_, 0, Qt::AlignHCenter);

  reset_ = new QAction(texts_.resetLabel, this);
  connect(reset_, &QAction::triggered, this, [onReset, id] {
    if (onReset) onReset(id);
  });
  addAction(reset_);
  // With this policy Qt builds the context menu from the widget's own actions, so the addAction
  // above is what puts the reset in it.
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void BalanceButtonPair::setValues(const BalanceValues& values, const BalanceContext& context) {
  // One comparison drives all the highlights: above the reference lights the up key, below it the
  // down key, and equal lights neither key and leaves the read-out and the name inactive too.
  const BalanceRelativeValue relative = values.relativeValue(id_, context);
  const bool changed = relative != BalanceRelativeValue::eq;
  value_->setValue(id_, context, shownValue(id_, values, context));
  value_->setToolTip(valueHelp(id_, values));
  value_->setActive(changed);
  name_->setActive(changed);
  up_->setActive(relative == BalanceRelativeValue::gt);
  down_->setActive(relative == BalanceRelativeValue::lt);
}

void BalanceButtonPair::setKeyLabels(const QString& up, const QString& down) {
  up_->setText(up);
  down_->setText(down);
  up_->setToolTip(texts_.upTooltip + QLatin1Char(' ') + up);
  down_->setToolTip(texts_.downTooltip + QLatin1Char(' ') + down);
}

// --- Panel

BalanceButtonPanel::BalanceButtonPanel(BalanceValues values, BalanceContext context, BalanceConfigs configs,
                                       Callbacks callbacks, QWidget* parent)
    : BalanceButtonPanel(std::move(values), std::move(context), std::move(configs), std::move(callbacks),
                         KeyboardLayoutModel::shared(), parent) {}

BalanceButtonPanel::BalanceButtonPanel(BalanceValues values, BalanceContext context, BalanceConfigs configs,
                                       Callbacks callbacks, KeyboardLayoutModel& keyboard, QWidget* parent)
    : QWidget(parent),
      values_(std::move(values)),
      context_(std::move(context)),
      configs_(std::move(configs)),
      callbacks_(std::move(callbacks)),
      keyboard_(keyboard) {
  setObjectName("BalanceButtonPanel");
  // Its spacers spread the three groups across the width.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  // The pairs call through the panel, which looks up `callbacks_` at each press. They are its
  // children and are destroyed with it, so `this` outlives their use of it.
  auto onStep = [this](BalanceID id, BalanceDirection direction) {
    if (callbacks_.onStep) callbacks_.onStep(id, direction);
  };
  auto onReset = [this](BalanceID id) {
    if (callbacks_.onReset) callbacks_.onReset(id);
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Four pairs, then two, then one, with the spare width between the groups.
    if (i == 4 || i == 6) row->addStretch(1);
    pairs_[i] = new BalanceButtonPair(order[i], onStep, onReset, this);
    row->addWidget(pairs_[i], 0, Qt::AlignBottom);
  }
  // Labels and values can be set only now that the loop has made all the pairs. Observing the
  // layout comes last, so a change finds a complete panel.
  relabel();
  // The members are passed by value, so setContent moves copies back into them and nothing is
  // moved onto itself.
  setContent(values_, context_, configs_);
  layoutChanges_ = keyboard_.observe([this] { relabel(); });
}

BalanceButtonPanel::~BalanceButtonPanel() = default;

void BalanceButtonPanel::setContent(BalanceValues values, BalanceContext context, BalanceConfigs configs) {
  values_ = std::move(values);
  context_ = std::move(context);
  configs_ = std::move(configs);
  for (BalanceButtonPair* pair : pairs_) pair->setValues(values_, context_);
}

// The pairs are few, so a plain search will do. An id that none of them holds gives a null
// pointer, which the caller has to expect.
BalanceButtonPair* BalanceButtonPanel::pair(BalanceID id) const {
  for (BalanceButtonPair* pair : pairs_)
    if (pair->id() == id) return pair;
  return nullptr;
}

void BalanceButtonPanel::relabel() {
  const KeyboardLayout& layout = keyboard_.layout();
  for (BalanceButtonPair* pair : pairs_) {
    auto label = [&](BalanceDirection direction) {
      // A direction without a key in this layout gets an empty label, which also replaces the
      // label of the layout before.
      return QString::fromStdString(BalanceKeyMap::keyLabel(pair->id(), direction, layout).value_or(std::string()));
    };
    pair->setKeyLabels(label(BalanceDirection::up), label(BalanceDirection::down));
  }
}

}  // namespace pelora
