#include "ImportingFeatureViews/ImportProcessorViewModifier.h"

#include <QWidget>

#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

using F = ImportProcessorFeature;

struct ImportProcessorViewModifier::Hosts {
  std::unique_ptr<PresentationHost<F::State, F::Action, AlertState<F::AlertAction>, F::alert, F::AlertAction>> alert;
};

ImportProcessorViewModifier::ImportProcessorViewModifier(View store, QWidget* content)
    : QObject(content), store_(std::move(store)), hosts_(std::make_unique<Hosts>()) {
  setObjectName("ImportProcessorViewModifier");
  task_ = attachTask(content, store_, F::Action{F::task{}});
  hosts_->alert = makeAlertHost(store_, &F::State::alert, &F::alert::action, content);
}

ImportProcessorViewModifier::~ImportProcessorViewModifier() = default;

bool ImportProcessorViewModifier::isRunning() const { return task_->isRunning(); }

QWidget* ImportProcessorViewModifier::alert() const { return hosts_->alert->widget(); }

}  // namespace pelora
