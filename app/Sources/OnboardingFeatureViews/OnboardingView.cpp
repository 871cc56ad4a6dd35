/*
 * Shows the view that belongs to the store's current destination inside one lasting backdrop. The
 * constructor observes the index of the destination's case, so showStep runs for a change of case
 * and not for changes within a step. showStep then scopes the store to that case, builds the
 * matching view and gives it to the backdrop.
 */
#include "OnboardingFeatureViews/OnboardingView.h"

#include <QVBoxLayout>

#include "OnboardingFeatureViews/ImportSourcesSetupView.h"
#include "OnboardingFeatureViews/OnboardingScreenModifier.h"
#include "OnboardingFeatureViews/SettingsSetupView.h"

namespace pelora {

namespace {

using D = OnboardingFeature::Destination;

}  // namespace

OnboardingView::OnboardingView(OnboardingStore store, OpenURLAction openURL, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), openURL_(std::move(openURL)) {
  setObjectName(QStringLiteral("onboardingView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  backdrop_ = new OnboardingScreenModifier(this);
  layout->addWidget(backdrop_);
  // The step is its case: a fresh state of the same step reaches the view
  // through the step view's own bindings.
  token_ = store_.observe([](const OnboardingFeature::State& s) { return s.destination.index(); },
                          [this](std::size_t step) { showStep(step); });
}

// The observer captures this, so it is cancelled before any member it uses is destroyed.
OnboardingView::~OnboardingView() { token_.cancel(); }

QWidget* OnboardingView::stepView() const { return backdrop_->content(); }

// The index only signals the change; the case is read again from the store. The first scope that
// yields a value decides the view, and if none does, the backdrop is given a null content.
void OnboardingView::showStep(std::size_t) {
  const auto destination =
      store_.scope(&OnboardingFeature::State::destination, &OnboardingFeature::destination::action);
  QWidget* view = nullptr;
  if (auto settings = destination.scopeCase<SettingsSetupFeature::State>(&D::settings::action))
    view = new SettingsSetupView(std::move(*settings));
  else if (auto sources = destination.scopeCase<ImportSourcesSetupFeature::State>(&D::importSources::action))
    view = new ImportSourcesSetupView(std::move(*sources));
  else if (auto finished = destination.scopeCase<FinishedFeature::State>(&D::finished::action))
    view = new FinishedView(std::move(*finished), openURL_);
  backdrop_->setContent(view);
  // Focus brings key presses to the new page, whose Return and Escape handling depends on them. It
  // is skipped while this view is not on screen.
  if (view && isVisible()) view->setFocus();
}

}  // namespace pelora
