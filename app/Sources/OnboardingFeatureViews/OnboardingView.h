// The first-run flow's root view: the current step's view over the
// backdrop that draws the screen the step publishes. A change of step swaps
// the step view; the backdrop stays and moves to the new screen.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "OnboardingFeature/OnboardingFeature.h"
#include "OnboardingFeatureViews/FinishedView.h"

namespace pelora {

class OnboardingScreenModifier;

using OnboardingStore = StoreView<OnboardingFeature::State, OnboardingFeature::Action>;

class OnboardingView : public QWidget {
 public:
  explicit OnboardingView(OnboardingStore store, OpenURLAction openURL = {}, QWidget* parent = nullptr);
  ~OnboardingView() override;

  OnboardingScreenModifier* backdrop() const { return backdrop_; }
  // The view of the step on screen.
  QWidget* stepView() const;

 private:
  void showStep(std::size_t step);

  OnboardingStore store_;
  OpenURLAction openURL_;
  OnboardingScreenModifier* backdrop_ = nullptr;
  ObservationToken token_;
};

}  // namespace pelora
