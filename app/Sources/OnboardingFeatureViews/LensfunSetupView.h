// The lens data panel of the first-run settings: the "Install Lensfun"
// toggle with the installation's state beside it, what the installation
// does, and the alert of a failed installation.
#pragma once

#include <memory>

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "OnboardingFeature/LensfunSetupFeature.h"

class QCheckBox;
class QLabel;
class QProgressBar;

namespace pelora {

using LensfunSetupStore = StoreView<LensfunSetupFeature::State, LensfunSetupFeature::Action>;

class LensfunSetupView : public QWidget {
 public:
  // The icon of a finished installation: the tinted check mark, or the
  // warning-coloured triangle; its accessible name is "Installed" or "Failed".
  class StatusIcon;

  explicit LensfunSetupView(LensfunSetupStore store, QWidget* parent = nullptr);
  ~LensfunSetupView() override;

  QCheckBox* toggle() const { return toggle_; }
  QProgressBar* progressIndicator() const { return progress_; }
  StatusIcon* statusIcon() const { return icon_; }
  QLabel* paragraph() const { return paragraph_; }
  // The failure alert while it shows.
  QWidget* alert() const;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyLinkColor();

  LensfunSetupStore store_;
  WidgetBindings bindings_;
  QCheckBox* toggle_ = nullptr;
  QProgressBar* progress_ = nullptr;
  StatusIcon* icon_ = nullptr;
  QLabel* paragraph_ = nullptr;
  std::unique_ptr<PresentationHost<LensfunSetupFeature::State, LensfunSetupFeature::Action,
                                   AlertState<LensfunSetupFeature::AlertAction>, LensfunSetupFeature::alert,
                                   LensfunSetupFeature::AlertAction>>
      alertHost_;
};

}  // namespace pelora
