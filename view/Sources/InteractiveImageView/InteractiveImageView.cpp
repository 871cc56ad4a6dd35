/*
 * Stacks a drawing widget, a gesture widget and a spinner, and connects them to the model through
 * observations. A new canvas or zoom is written to the interaction; its observer recomputes the
 * layouts, and the regular layout goes on to the gesture widget. Canvas and preference reach the
 * model only after the first show, which supplies both. The spinner runs apart from this, driven
 * by the service's waiting flag.
 */
#include "InteractiveImageView/InteractiveImageView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {

namespace {

// The spinner: 16 points across, on a circle padded by 5 points, kept
// 16 points from the view's top-left corner.
constexpr int spinnerSide = 16;
constexpr int spinnerPadding = 5;
constexpr int indicatorMargin = 16;
constexpr double circleOpacity = 0.7;
constexpr int spinnerTicks = 8;
constexpr int spinnerTurnMilliseconds = 800;
// The indicator fades after a delay, so quick images never flash it.
constexpr int fadeDelayMilliseconds = 500;
constexpr int fadeMilliseconds = 350;

}  // namespace

// A small indeterminate spinner of our own on a translucent circle.
class InteractiveImageView::LoadingIndicator final : public QWidget {
 public:
  explicit LoadingIndicator(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    // The indicator lies above the gesture surface, so clicks and drags have to pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const int side = spinnerSide + 2 * spinnerPadding;
    setFixedSize(side, side);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(spinnerTurnMilliseconds);
    // Loops until stop() is called.
    turn_->setLoopCount(-1);
    QObject::connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      // Turns the progress into a tick number, so there are eight repaints per turn, one every 100
      // ms. The end value 1.0 would give 8, which the remainder brings back to 0.
      const int step = static_cast<int>(value.toDouble() * spinnerTicks) % spinnerTicks;
      if (step != step_) {
        step_ = step;
        update();
      }
    });
    // Starts hidden, with the animation stopped.
    setOpacity(0);
  }

  double opacity() const { return opacity_; }
  void setOpacity(double opacity) {
    opacity_ = opacity;
    const bool shown = opacity > 0;
    setVisible(shown);
    // The spinner turns only while it can be seen.
    if (shown && turn_->state() != QAbstractAnimation::Running) turn_->start();
    if (!shown) turn_->stop();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the circle's own alpha: at opacity 0.5 the circle is drawn at 0.35.
    painter.setOpacity(opacity_);
    const QRectF bounds = QRectF(rect());
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(circleOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(bounds);
    // Puts the origin at the centre, so each tick is just a direction times a radius.
    painter.translate(bounds.center());
    const QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < spinnerTicks; ++i) {
      // The newest tick is darkest; the others fade behind it.
      const int age = (step_ - i + spinnerTicks) % spinnerTicks;
      QColor color = ink;
      // With step_ at 2, tick 2 has age 0 and alpha 1.0, tick 1 has age 1 and alpha 0.9, and tick
      // 3 has age 7 and alpha 0.3.
      color.setAlphaF(1.0 - 0.8 * age / spinnerTicks);
      QPen pen(color, 1.75, Qt::SolidLine, Qt::RoundCap);
      painter.setPen(pen);
      const double angle = 2 * std::numbers::pi * i / spinnerTicks;
      // Tick 0 points up, since y grows downwards, and the ticks go on clockwise.
      const QPointF direction(std::sin(angle), -std::cos(angle));
      // Runs from 4 to 7 points from the centre; the round cap adds 0.875 and stays inside the
      // radius of 8.
      painter.drawLine(direction * (spinnerSide * 0.25), direction * (spinnerSide * 0.5 - 1));
    }
  }

 private:
  QVariantAnimation* turn_;
  double opacity_ = 0;
  int step_ = 0;
};

InteractiveImageView::InteractiveImageView(std::shared_ptr<InteractiveImageModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  InteractiveImageModel* m = model_.get();
  // Creation order is stacking order for sibling widgets: display, gestures, spinner.
  displayView_ = new DisplayImageView(m->drawer, this);
  interactionView_ = new ImageInteractionView(
      {[m] { return m->interaction.get(); }, [m](ImageInteraction value) { m->interaction.set(std::move(value)); }},
      {[m] { return m->imageScalePreference.get(); },
       [this, m](ImageScalePreference value) {
         m->imageScalePreference.set(value);
         // The click's zoom lands at once; the subscription sees it as done.
         applyPreference();
       }},
      this);
  loading_ = new LoadingIndicator(this);
  loading_->move(indicatorMargin, indicatorMargin);
  loadingAnimation_ = new QVariantAnimation(this);
  loadingAnimation_->setStartValue(0.0);
  loadingAnimation_->setEndValue(1.0);
  loadingAnimation_->setDuration(fadeDelayMilliseconds + fadeMilliseconds);

  // The layouts are recomputed before the gesture surface is told, so it does not work with those
  // of the previous interaction.
  tokens_.push_back(m->interaction.observe([this] {
    // The gestures and the layouts both follow the interaction.
    model_->updateLayouts();
    interactionView_->interactionDidChange();
  }));
  tokens_.push_back(m->currentRegularLayout.observe(
      [this] { interactionView_->setLayout(model_->currentRegularLayout.get()); }));
  tokens_.push_back(m->drawer->service->isWaitingForOutputImage.observe([this] { waitingDidChange(); }));
  // Changes before the first show are skipped here, because showEvent() reads the preference as it
  // is then.
  preferenceSubscription_ = m->imageScalePreference.observe([this](const ImageScalePreference&) {
    if (appeared_) applyPreference();
  });
}

// The callbacks capture this and use the child widgets, so the observations end while all of those
// still exist.
InteractiveImageView::~InteractiveImageView() {
  preferenceSubscription_.reset();
  tokens_.clear();
}

void InteractiveImageView::setSafeAreaInsets(QMargins insets) {
  if (insets == safeAreaInsets_) return;
  safeAreaInsets_ = insets;
  updateCanvas();
}

void InteractiveImageView::backingPropertiesDidChange() {
  displayView_->backingPropertiesDidChange();
  updateCanvas();
}

double InteractiveImageView::loadingOpacity() const { return loading_->opacity(); }

void InteractiveImageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show counts. Showing the view again does not apply the preference, so a zoom
  // set directly on the interaction survives hiding.
  if (appeared_) return;
  // Must be set before updateCanvas(), which does nothing until then.
  appeared_ = true;
  updateCanvas();
  applyPreference();
}

void InteractiveImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  displayView_->setGeometry(rect());
  interactionView_->setGeometry(rect());
  loading_->raise();
  updateCanvas();
}

bool InteractiveImageView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Another screen can have another pixel ratio at the same widget size, in which case no resize
  // would report it.
  if (event->type() == QEvent::ScreenChangeInternal) updateCanvas();
  return handled;
}

void InteractiveImageView::updateCanvas() {
  if (!appeared_) return;
  const QMargins& m = safeAreaInsets_;
  // The fields are filled by position, and the insets run top, leading, bottom, trailing, unlike
  // the order of QMargins. A widget of 800 × 600 with a top margin of 50 gives a content area of
  // 800 × 550 starting at y = 50.
  const ImageCanvas canvas{{static_cast<double>(width() - m.left() - m.right()),
                            static_cast<double>(height() - m.top() - m.bottom())},
                           {static_cast<double>(m.top()), static_cast<double>(m.left()),
                            static_cast<double>(m.bottom()), static_cast<double>(m.right())},
                           devicePixelRatioF()};
  // setCanvas() always notifies, so an equal canvas is stopped here to avoid a needless layout.
  if (model_->interaction.get().canvas == canvas) return;
  model_->setCanvas(canvas);
}

void InteractiveImageView::applyPreference() { model_->setImageScale(model_->imageScalePreference.get().imageScale()); }

void InteractiveImageView::waitingDidChange() {
  const double target = model_->drawer->service->isWaitingForOutputImage.get() ? 1 : 0;
  loadingAnimation_->stop();
  // Removes the handler of the previous fade, which would otherwise keep writing its own captured
  // start and target.
  loadingAnimation_->disconnect(this);
  if (reducedMotion_) {
    loading_->setOpacity(target);
    return;
  }
  // Starting from the current opacity lets a fade reverse midway without a jump.
  const double start = loading_->opacity();
  const QEasingCurve curve(QEasingCurve::InOutQuad);
  QObject::connect(loadingAnimation_, &QVariantAnimation::valueChanged, this,
                   [this, start, target, curve](const QVariant& value) {
                     const double elapsed = value.toDouble() * (fadeDelayMilliseconds + fadeMilliseconds);
                     // Stays 0 during the delay and then rises to 1: at 425 ms it is clamped to 0,
                     // at 675 ms it is 175 / 350 = 0.5. An image that arrives within the first 500
                     // ms thus finds the spinner still at its starting opacity. The delay applies
                     // to fading out as well.
                     const double u = std::clamp((elapsed - fadeDelayMilliseconds) / fadeMilliseconds, 0.0, 1.0);
                     loading_->setOpacity(start + (target - start) * curve.valueForProgress(u));
                   });
  loadingAnimation_->start();
}

}  // namespace pelora
