/*
 * Draws the picture behind the first-run pages and crossfades when a page asks for another. Each
 * page leaves its screen on a small child object; updatePreference reduces those found under the
 * backdrop to one value and calls moveTo if it differs from the current one. moveTo keeps the old
 * screen beside the new one and starts an animation. Every paint works out the layers afresh from
 * the two screens, the offsets and the animation's progress, so a change of state needs only an
 * update().
 */
#include "OnboardingFeatureViews/OnboardingScreenModifier.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>
#include <cmath>
#include <mutex>

#include "IssueReporting/IssueReporting.h"
#include "ApplicationResources/ApplicationResources.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

constexpr const char* kModule = "OnboardingFeatureViews";
// Publishing and collecting both find the publisher by this name and then confirm it with
// dynamic_cast, as the class has no Q_OBJECT for Qt to search by type.
constexpr const char* kPublisherName = "onboardingScreenPublisher";
// The new picture shrinks from this scale to 1 and the old one grows from 1 towards it. In an area
// 1000 wide the extra 2% overhangs by 10 on each side, more than the largest offset of 3. Scale
// and offset change in proportion, so no edge is bared on the way, as long as the area measures at
// least 300 in both directions.
constexpr qreal kIncomingScale = 1.02;
constexpr qreal kMaximumOffset = 3;

// The screen one view publishes, kept on the view as a child.
class ScreenPublisher final : public QObject {
 public:
  explicit ScreenPublisher(QWidget* view) : QObject(view) { setObjectName(QString::fromLatin1(kPublisherName)); }
  OnboardingScreen screen;
};

// bounded(6.0) gives 0 up to but not including 6, so the result lies from -3 to just under 3.
qreal randomOffset() { return QRandomGenerator::global()->bounded(2 * kMaximumOffset) - kMaximumOffset; }

QPainter::CompositionMode compositionMode(OnboardingBlendMode mode) {
  switch (mode) {
    case OnboardingBlendMode::normal: return QPainter::CompositionMode_SourceOver;
    case OnboardingBlendMode::multiply: return QPainter::CompositionMode_Multiply;
    case OnboardingBlendMode::screen: return QPainter::CompositionMode_Screen;
    case OnboardingBlendMode::overlay: return QPainter::CompositionMode_Overlay;
  }
  // Reached only by a value outside the enumeration.
  return QPainter::CompositionMode_SourceOver;
}

// The black layer shows only over a picture.
qreal blackOpacityOf(const std::optional<OnboardingScreen>& screen) {
  return screen && screen->image ? screen->opacity : 0;
}

// The picture scaled to fill `area`, centred, then scaled about the centre
// and moved as the layer says.
void drawLayer(QPainter& painter, const OnboardingScreenModifier::Layer& layer, const QRectF& area) {
  const QImage& image = onboardingImage(layer.image);
  // A picture that failed to load is skipped here, which also keeps the division below from
  // meeting a width or height of zero.
  if (image.isNull() || layer.opacity <= 0) return;
  // The larger ratio covers the area and lets the rest overhang: a picture of 200 by 100 in an
  // area of 300 by 300 has ratios 1.5 and 3, so it is drawn at 600 by 300 and loses its sides.
  const qreal fill = std::max(area.width() / image.width(), area.height() / image.height()) * layer.scale;
  const QSizeF size(image.width() * fill, image.height() * fill);
  const QRectF target(area.center().x() - size.width() / 2 + layer.offset.x(),
                      area.center().y() - size.height() / 2 + layer.offset.y(), size.width(), size.height());
  painter.save();
  painter.setOpacity(layer.opacity);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.restore();
}

}  // namespace

void publishOnboardingScreen(QWidget* view, const OnboardingScreen& screen) {
  // A view has one publisher, and publishing again replaces its screen. Looking at direct children
  // only keeps the publisher of a nested view from being taken for this one.
  auto* publisher = dynamic_cast<ScreenPublisher*>(
      view->findChild<QObject*>(QString::fromLatin1(kPublisherName), Qt::FindDirectChildrenOnly));
  if (!publisher) publisher = new ScreenPublisher(view);
  publisher->screen = screen;
  // Stops at the nearest backdrop, counting the view itself. If there is none yet, the screen
  // waits on the view until setContent brings it under one.
  for (QWidget* ancestor = view; ancestor; ancestor = ancestor->parentWidget()) {
    if (auto* backdrop = dynamic_cast<OnboardingScreenModifier*>(ancestor)) {
      backdrop->updatePreference();
      return;
    }
  }
}

const QImage& onboardingImage(OnboardingImage image) {
  // Loaded at the first call and kept for the life of the process, so missing pictures are also
  // reported just once.
  static const std::array<QImage, 2> images = [] {
    std::array<QImage, 2> loaded;
    const auto folder = ApplicationResources::optionalModuleResources(kModule);
    // The enumeration's values serve as indices, so they must be 0 and 1, and a further picture
    // needs a larger array.
    for (OnboardingImage which : {OnboardingImage::tree, OnboardingImage::moab}) {
      if (!folder) break;
      const auto file = *folder / (std::string(enumText(which)) + ".png");
      loaded[static_cast<std::size_t>(which)].load(QString::fromStdString(file.string()));
    }
    // A packaging slip must not end the first launch: the screens show
    // without their pictures.
    if (!folder || loaded[0].isNull() || loaded[1].isNull())
      reportIssue("The pictures of the first-run screens are missing from the resources of " + std::string(kModule) +
                  "; the screens show without them.");
    return loaded;
  }();
  return images[static_cast<std::size_t>(image)];
}

qreal onboardingScreenEasing(qreal progress) {
  constexpr qreal omega = 2 * M_PI;
  // The curve is that of a critically damped spring, which reaches only about 0.986 at the end.
  // Dividing by that value makes it end at exactly 1. It moves early: at half the time it is
  // already at about 0.83.
  static const qreal settled = 1 - std::exp(-omega) * (1 + omega);
  const qreal p = std::clamp(progress, qreal(0), qreal(1));
  return (1 - std::exp(-omega * p) * (1 + omega * p)) / settled;
}

OnboardingScreenModifier::OnboardingScreenModifier(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("onboardingScreenModifier"));
  peloraContentColorScheme(this, PeloraContentColorScheme::dark);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void OnboardingScreenModifier::setContent(QWidget* content) {
  if (content_) {
    // Out of the tree at once, so that its screen no longer counts; deleted
    // later, since the change may come from one of its own buttons.
    layout()->removeWidget(content_);
    content_->hide();
    // From here on no parent owns the old content, so the deleteLater below is what frees it.
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  // Null is allowed and leaves the backdrop empty; updatePreference then falls back to the default
  // screen.
  content_ = content;
  if (content_) {
    content_->setParent(this);
    layout()->addWidget(content_);
    // A child added to a shown widget stays hidden until shown itself.
    if (isVisible()) content_->show();
  }
  // Runs after the old content has left the tree and the new one has joined it, so only the new
  // page's screen is counted.
  updatePreference();
}

void OnboardingScreenModifier::updatePreference() {
  OnboardingScreen value = OnboardingScreenPreferenceKey::defaultValue();
  for (QObject* object : findChildren<QObject*>(QString::fromLatin1(kPublisherName))) {
    if (auto* publisher = dynamic_cast<ScreenPublisher*>(object))
      OnboardingScreenPreferenceKey::reduce(value, publisher->screen);
  }
  // An unchanged value must not restart a transition. The first call always goes on, because
  // screen_ is still empty.
  if (screen_ && *screen_ == value) return;
  moveTo(value);
}

void OnboardingScreenModifier::moveTo(const OnboardingScreen& screen) {
  // Has to be read before screen_ is assigned below.
  const bool first = !screen_;
  // A change in the middle of a transition ends it, and the screen it was heading for becomes the
  // previous one.
  if (transition_) {
    transition_->stop();
    transition_->deleteLater();
    transition_ = nullptr;
  }
  previous_ = screen_;
  screen_ = screen;
  // Without a transition, progress() is 1 and the new screen is drawn in its final state at once.
  if (first || !animationsEnabled()) {
    previous_.reset();
    update();
    return;
  }
  incomingOffset_ = QPointF(randomOffset(), randomOffset());
  outgoingOffset_ = QPointF(randomOffset(), randomOffset());
  transition_ = new QVariantAnimation(this);
  transition_->setStartValue(0.0);
  transition_->setEndValue(1.0);
  // A second when a picture comes in, half a second when the new screen has none.
  transition_->setDuration(screen.image ? 1000 : 500);
  QEasingCurve easing;
  easing.setCustomType(&onboardingScreenEasing);
  transition_->setEasingCurve(easing);
  connect(transition_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // The animation is still emitting this signal, so it may only be deleted later. Clearing both
  // pointers returns the layers to their resting state.
  connect(transition_, &QVariantAnimation::finished, this, [this] {
    previous_.reset();
    if (transition_) transition_->deleteLater();
    transition_ = nullptr;
    update();
  });
  transition_->start();
}

bool OnboardingScreenModifier::isTransitioning() const {
  return transition_ && transition_->state() == QAbstractAnimation::Running;
}

qreal OnboardingScreenModifier::progress() const {
  if (!transition_) return 1;
  // The easing curve is already applied to this value, so the layers use it as it is.
  return transition_->currentValue().toReal();
}

std::optional<OnboardingScreenModifier::Layer> OnboardingScreenModifier::outgoingLayer() const {
  if (!transition_ || !previous_ || !previous_->image) return std::nullopt;
  // A picture that stays is not a layer going away.
  if (screen_ && screen_->image == previous_->image) return std::nullopt;
  const qreal p = progress();
  // Halfway the old picture has opacity 0.5, scale 1.01 and half of its offset.
  return Layer{*previous_->image, 1 - p, 1 + (kIncomingScale - 1) * p, outgoingOffset_ * p};
}

std::optional<OnboardingScreenModifier::Layer> OnboardingScreenModifier::incomingLayer() const {
  if (!screen_ || !screen_->image) return std::nullopt;
  // When both screens have the same picture it stays still at full opacity, and only the black
  // over it changes.
  if (!transition_ || (previous_ && previous_->image == screen_->image)) return Layer{*screen_->image, 1, 1, {}};
  const qreal p = progress();
  // The reverse of the outgoing layer: at 0.25 the opacity is 0.25, the scale 1.015 and three
  // quarters of the offset remain. At 1 the picture is exactly in place.
  return Layer{*screen_->image, p, kIncomingScale - (kIncomingScale - 1) * p, incomingOffset_ * (1 - p)};
}

qreal OnboardingScreenModifier::blackOpacity() const {
  const qreal target = blackOpacityOf(screen_);
  if (!transition_) return target;
  const qreal from = blackOpacityOf(previous_);
  // Going from 0.2 to 0.6, the black is at 0.4 halfway.
  return from + (target - from) * progress();
}

void OnboardingScreenModifier::paintEvent(QPaintEvent*) {
  const QRectF area = rect();
  // The picture and the black over it are made as one layer, so the black's
  // blend mode acts on the picture alone, not on the background.
  QImage group(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  // The image has device pixels, but is painted in the widget's coordinates: 800 by 600 at a ratio
  // of 2 makes an image of 1600 by 1200.
  group.setDevicePixelRatio(devicePixelRatioF());
  group.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the finished image is drawn onto the widget.
    QPainter layer(&group);
    if (auto outgoing = outgoingLayer()) drawLayer(layer, *outgoing, area);
    if (auto incoming = incomingLayer()) drawLayer(layer, *incoming, area);
    if (const qreal opacity = blackOpacity(); opacity > 0) {
      // The new screen's blend mode applies from the first frame, while the opacity is still on
      // its way from the old screen's value.
      layer.setCompositionMode(compositionMode(screen_ ? screen_->blendMode : OnboardingBlendMode::normal));
      layer.setOpacity(opacity);
      layer.fillRect(area, Qt::black);
    }
  }
  QPainter painter(this);
  painter.drawImage(area, group);
}

void OnboardingScreenModifier::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The picture's scale and position depend on the whole size, so the newly exposed strip alone is
  // not enough to repaint.
  update();
}

}  // namespace pelora
