/*
 * Lays out the sources step around a discovery list that works on a scoped part of the page's own
 * store. The page's bindings read that same part: one enables Continue, the other tells the
 * backdrop behind the list whether to be solid. The backdrop turns this into an opacity, faded or
 * set at once, and paints from that value alone.
 */
#include "OnboardingFeatureViews/ImportSourcesSetupView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "CatalogDiscoveryFeatureViews/CatalogDiscoveryPlainView.h"
#include "OnboardingFeatureViews/OnboardingScreenModifier.h"
#include "OnboardingFeatureViews/OnboardingStyle.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace Style = OnboardingStyle;

namespace {

// The ultra-thin material over the darkened picture: a thin veil of light.
const QColor kMaterial = QColor::fromRgbF(0.55f, 0.55f, 0.55f, 0.22f);
constexpr int kFadeMilliseconds = 350;

}  // namespace

ImportSourcesSetupView::BackgroundModifier::BackgroundModifier(QWidget* content, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("discoveryBackground"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The content becomes a child that fills this widget without margins. Children draw over their
  // parent, so what paintEvent fills lies behind the whole panel.
  content->setParent(this);
  layout->addWidget(content);
}

void ImportSourcesSetupView::BackgroundModifier::setSolid(bool solid) {
  // A repeated value returns here, so it cannot restart a fade that is under way.
  if (solid == solid_) return;
  solid_ = solid;
  const qreal target = solid ? 1 : 0;
  // The old animation goes first, so that only one ever writes opacity_. Stopping it leaves
  // opacity_ at the last value shown.
  if (fade_) {
    fade_->stop();
    fade_->deleteLater();
    fade_ = nullptr;
  }
  // While the widget is hidden there is nothing to watch, so it takes the final opacity and
  // appears settled when shown.
  if (!animationsEnabled() || !isVisible()) {
    opacity_ = target;
    update();
    return;
  }
  fade_ = new QVariantAnimation(this);
  // Starts from the present opacity, not from the opposite end. If the value turns back at 0.4,
  // the backdrop runs from 0.4 to 0 without a jump, still over the full duration.
  fade_->setStartValue(opacity_);
  fade_->setEndValue(target);
  fade_->setDuration(kFadeMilliseconds);
  fade_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    opacity_ = value.toReal();
    update();
  });
  fade_->start();
}

void ImportSourcesSetupView::BackgroundModifier::paintEvent(QPaintEvent*) {
  if (opacity_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplies with the alpha of kMaterial: halfway through, 0.22 becomes 0.11.
  painter.setOpacity(opacity_);
  painter.fillPath(continuousRoundedRect(QRectF(rect()), Style::discoveryPanelRadius), kMaterial);
}

ImportSourcesSetupView::ImportSourcesSetupView(ImportSourcesSetupStore store, QWidget* parent)
    : OnboardingStepPage(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("importSourcesSetupView"));
  column()->setSpacing(Style::sourcesSpacing);
  column()->setContentsMargins(Style::pagePadding, Style::pagePadding + Style::sourcesVerticalPadding,
                               Style::pagePadding, Style::pagePadding + Style::sourcesVerticalPadding);

  auto* header = new QVBoxLayout;
  header->setSpacing(Style::headingSpacing);
  auto* title = new QLabel(Style::localized("Sources"), columnWidget());
  title->setObjectName(QStringLiteral("sourcesTitle"));
  title->setFont(Style::titleFont());
  auto* text = new QLabel(Style::localized("Tell Pelora where you currently keep your images. Edit them without "
                                           "changing where they\u2019re stored or how they\u2019re organized."),
                          columnWidget());
  text->setObjectName(QStringLiteral("sourcesText"));
  text->setWordWrap(true);
  text->setFont(Style::bodyFont());
  header->addWidget(title);
  header->addWidget(text);
  column()->addLayout(header);

  // The list sees only the discovery state, and its actions come back to this store wrapped as
  // actions of this feature.
  discovery_ = new CatalogDiscoveryPlainView(
      store_.scope(&ImportSourcesSetupFeature::State::discovery, &ImportSourcesSetupFeature::discovery::action),
      columnWidget());
  // With its own background hidden, the list lets the backdrop show through.
  discovery_->setListBackgroundHidden(true);
  background_ = new BackgroundModifier(discovery_, columnWidget());
  // The stretch gives the panel the height that the heading leaves over.
  column()->addWidget(background_, 1);

  auto* skip = addBarButton(Style::localized("Skip"));
  skip->setObjectName(QStringLiteral("skipButton"));
  bar()->addStretch();
  auto* continueButton = addBarButton(Style::localized("Continue"));
  continueButton->setObjectName(QStringLiteral("continueButton"));
  Style::makeProminent(continueButton);
  // These two calls also serve the accessors: continueButton() returns the default button and
  // skipButton() the cancel button, so a change here changes what they return.
  setDefaultButton(continueButton);
  setCancelButton(skip);

  // Only Continue waits for the search; Skip stays available throughout.
  bindings_.enabled(continueButton, store_,
                    [](const ImportSourcesSetupFeature::State& s) { return !s.discovery.isSearching(); });
  bindings_.observe(
      store_, background_, [](const ImportSourcesSetupFeature::State& s) { return s.discovery.isFound(); },
      [](BackgroundModifier* backdrop, bool found) { backdrop->setSolid(found); });
  connect(skip, &QPushButton::clicked, this, [this] { store_.send(ImportSourcesSetupFeature::skipButtonTapped{}); });
  connect(continueButton, &QPushButton::clicked, this,
          [this] { store_.send(ImportSourcesSetupFeature::continueButtonTapped{}); });

  publishOnboardingScreen(this, OnboardingScreen::setup());
}

}  // namespace pelora
