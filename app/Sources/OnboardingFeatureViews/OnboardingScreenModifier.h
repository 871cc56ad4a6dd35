// The background of the first-run window: the dark content scheme, the
// screen's picture scaled to fill and centred, and black over it at the
// screen's opacity. Step views publish the screen they want
// (`publishOnboardingScreen`); the backdrop draws the one published last in
// view order, and cross-fades to a new one: the new picture from 102 % and a
// few points off, over 1 s (0.5 s to a screen without a picture). The first
// screen shows at once, and nothing moves when the platform asks for reduced
// motion.
#pragma once

#include <optional>

#include <QImage>
#include <QPointF>
#include <QWidget>

#include "OnboardingFeature/OnboardingScreen.h"

class QVariantAnimation;

namespace pelora {

// Makes `screen` the screen `view` publishes (replacing what it published
// before) and tells the backdrop above it, if any.
void publishOnboardingScreen(QWidget* view, const OnboardingScreen& screen);

// The picture of the module's resources, loaded once; a null image when the
// resources are missing, which is reported once.
const QImage& onboardingImage(OnboardingImage image);

// The spring the cross-fade follows, critically damped and settled at the
// end of the transition: x(p) = (1 - e^(-2πp)(1 + 2πp)) / (1 - e^(-2π)(1 + 2π)),
// p the elapsed fraction of the duration (the spring's response).
qreal onboardingScreenEasing(qreal progress);

class OnboardingScreenModifier : public QWidget {
 public:
  // One picture layer as it is drawn now.
  struct Layer {
    OnboardingImage image = OnboardingImage::tree;
    qreal opacity = 1;
    qreal scale = 1;
    QPointF offset;
  };

  explicit OnboardingScreenModifier(QWidget* parent = nullptr);

  // The content drawn over the background, filling it.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // The screen drawn (the target of a running transition); none until the
  // first one was published.
  const std::optional<OnboardingScreen>& screen() const { return screen_; }
  // Reads the screens published below again, in view order, and moves to
  // the one that wins (the default screen when none is published).
  void updatePreference();

  // The transition under way, if any.
  QVariantAnimation* transition() const { return transition_; }
  bool isTransitioning() const;
  // What is drawn now: the picture going away and the one coming in (when
  // they show), and the black layer's opacity.
  std::optional<Layer> outgoingLayer() const;
  std::optional<Layer> incomingLayer() const;
  qreal blackOpacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void moveTo(const OnboardingScreen& screen);
  qreal progress() const;

  QWidget* content_ = nullptr;
  std::optional<OnboardingScreen> screen_;
  std::optional<OnboardingScreen> previous_;
  QPointF incomingOffset_;
  QPointF outgoingOffset_;
  QVariantAnimation* transition_ = nullptr;
};

}  // namespace pelora
