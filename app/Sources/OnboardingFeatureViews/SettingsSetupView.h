// The first screen of the first-run flow, "Setup": the projects folder
// panel over the lens data panel, and "Continue", which is disabled while
// the lens data installs.
#pragma once

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "OnboardingFeature/SettingsSetupFeature.h"
#include "OnboardingFeatureViews/OnboardingStepPage.h"

namespace pelora {

class LensfunSetupView;
class ProjectSetupView;

using SettingsSetupStore = StoreView<SettingsSetupFeature::State, SettingsSetupFeature::Action>;

class SettingsSetupView : public OnboardingStepPage {
 public:
  explicit SettingsSetupView(SettingsSetupStore store, QWidget* parent = nullptr);

  QPushButton* continueButton() const { return defaultButton(); }
  ProjectSetupView* projectView() const { return project_; }
  LensfunSetupView* lensfunView() const { return lensfun_; }

 private:
  SettingsSetupStore store_;
  WidgetBindings bindings_;
  ProjectSetupView* project_ = nullptr;
  LensfunSetupView* lensfun_ = nullptr;
};

}  // namespace pelora
