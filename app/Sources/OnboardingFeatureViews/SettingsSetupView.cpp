/*
 * Builds the settings step on the shared page frame: a title, the projects panel and the lens data
 * panel in the column, and Continue in the bar. The two panels work on their own scopes of this
 * step's store, so their actions pass through it and canContinue can be judged from the whole
 * state. Continue only sends an action; the change of step comes from the store.
 */
#include "OnboardingFeatureViews/SettingsSetupView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "OnboardingFeatureViews/LensfunSetupView.h"
#include "OnboardingFeatureViews/OnboardingScreenModifier.h"
#include "OnboardingFeatureViews/OnboardingStyle.h"
#include "OnboardingFeatureViews/ProjectSetupView.h"

namespace pelora {

namespace Style = OnboardingStyle;

SettingsSetupView::SettingsSetupView(SettingsSetupStore store, QWidget* parent)
    : OnboardingStepPage(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("settingsSetupView"));
  column()->setSpacing(Style::settingsSpacing);
  // With the matching stretch after the panels, this centres the content vertically in the column.
  column()->addStretch();

  auto* header = new QVBoxLayout;
  header->setSpacing(Style::headingSpacing);
  auto* title = new QLabel(Style::localized("Setup"), columnWidget());
  title->setObjectName(QStringLiteral("setupTitle"));
  title->setFont(Style::titleFont());
  header->addWidget(title);
  column()->addLayout(header);

  auto* panels = new QVBoxLayout;
  panels->setSpacing(Style::settingsPanelSpacing);
  // The child gets a view of the project part of the state, and its actions are wrapped in this
  // feature's project case.
  project_ = new ProjectSetupView(
      store_.scope(&SettingsSetupFeature::State::project, &SettingsSetupFeature::project::action), columnWidget());
  lensfun_ = new LensfunSetupView(
      store_.scope(&SettingsSetupFeature::State::lensfun, &SettingsSetupFeature::lensfun::action), columnWidget());
  panels->addWidget(project_);
  panels->addWidget(Style::divider(columnWidget()));
  panels->addWidget(lensfun_);
  column()->addLayout(panels);
  column()->addStretch();

  // The stretch comes first and pushes Continue to the trailing end of the bar.
  bar()->addStretch();
  auto* continueButton = addBarButton(Style::localized("Continue"));
  continueButton->setObjectName(QStringLiteral("continueButton"));
  Style::makeProminent(continueButton);
  setDefaultButton(continueButton);
  // This also governs the Return key, since the page presses its default button only while that is
  // enabled.
  bindings_.enabled(continueButton, store_, [](const SettingsSetupFeature::State& s) { return s.canContinue(); });
  connect(continueButton, &QPushButton::clicked, this,
          [this] { store_.send(SettingsSetupFeature::continueButtonTapped{}); });

  // OnboardingView creates this page without a parent and hands it to the backdrop afterwards, so
  // the screen is already published on the page by the time it becomes the content.
  publishOnboardingScreen(this, OnboardingScreen::setup());
}

}  // namespace pelora
