// The import sources screen of the first-run flow, "Sources": what the step
// is for, the discovery of the computer's sources, "Skip" (Escape) and
// "Continue" (Return), which is disabled while a search runs.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "OnboardingFeature/ImportSourcesSetupFeature.h"
#include "OnboardingFeatureViews/OnboardingStepPage.h"

class QVariantAnimation;

namespace pelora {

class CatalogDiscoveryPlainView;

using ImportSourcesSetupStore = StoreView<ImportSourcesSetupFeature::State, ImportSourcesSetupFeature::Action>;

class ImportSourcesSetupView : public OnboardingStepPage {
 public:
  // Holds the discovery panel over a translucent backdrop in a rounded
  // rectangle, faded in while `solid` (once candidates are listed).
  class BackgroundModifier : public QWidget {
   public:
    BackgroundModifier(QWidget* content, QWidget* parent = nullptr);
    bool solid() const { return solid_; }
    void setSolid(bool solid);
    // The backdrop's opacity now (moving while the fade runs).
    qreal backdropOpacity() const { return opacity_; }

   protected:
    void paintEvent(QPaintEvent*) override;

   private:
    bool solid_ = false;
    qreal opacity_ = 0;
    QVariantAnimation* fade_ = nullptr;
  };

  explicit ImportSourcesSetupView(ImportSourcesSetupStore store, QWidget* parent = nullptr);

  QPushButton* continueButton() const { return defaultButton(); }
  QPushButton* skipButton() const { return cancelButton(); }
  CatalogDiscoveryPlainView* discoveryView() const { return discovery_; }
  BackgroundModifier* backgroundModifier() const { return background_; }

 private:
  ImportSourcesSetupStore store_;
  WidgetBindings bindings_;
  CatalogDiscoveryPlainView* discovery_ = nullptr;
  BackgroundModifier* background_ = nullptr;
};

}  // namespace pelora
