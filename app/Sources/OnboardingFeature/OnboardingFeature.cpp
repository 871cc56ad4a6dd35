#include "OnboardingFeature/OnboardingFeature.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelora {

Effect<OnboardingFeature::Action> OnboardingFeature::reduce(State&, const Action& action) const {
  if (const auto* finish = std::get_if<finishButtonTapped>(&action)) {
    return Effect<Action>::send(delegate{Delegate::didFinish{finish->createProject}});
  }
  return Effect<Action>::none();
}

OnboardingWindowController::OnboardingWindowController(View store, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(std::move(store)) {
  setObjectName(QStringLiteral("Onboarding"));
  setWindowTitle(QStringLiteral("Welcome to Pelora"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Welcome to Pelora"), this));
  auto* buttons = new QHBoxLayout;
  auto* skip = new QPushButton(QStringLiteral("Not Now"), this);
  auto* create = new QPushButton(QStringLiteral("Create a Project"), this);
  buttons->addStretch();
  buttons->addWidget(skip);
  buttons->addWidget(create);
  layout->addLayout(buttons);
  connect(skip, &QPushButton::clicked, this, [this] { store_.send(OnboardingFeature::finishButtonTapped{false}); });
  connect(create, &QPushButton::clicked, this, [this] { store_.send(OnboardingFeature::finishButtonTapped{true}); });
}

PELORA_ACTION_DEFINITION(OnboardingFeature)

}  // namespace pelora
