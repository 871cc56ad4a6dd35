/*
 * Ties the processor's store to a content widget: a view task carries its work, and an alert host
 * follows the alert in its state.
 */
#include "ImportingFeatureViews/ImportProcessorViewModifier.h"

#include <QWidget>

#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

// Defined here so that the header needs neither the presentation host nor its template arguments.
struct ImportProcessorViewModifier::Hosts {
  std::unique_ptr<PresentationHost<ImportProcessorFeature::State, ImportProcessorFeature::Action,
                                   AlertState<ImportProcessorFeature::AlertAction>, ImportProcessorFeature::alert,
                                   ImportProcessorFeature::AlertAction>>
      alert;
};

ImportProcessorViewModifier::ImportProcessorViewModifier(View store, QWidget* content)
    : QObject(content), store_(std::move(store)), hosts_(std::make_unique<Hosts>()) {
  setObjectName("ImportProcessorViewModifier");
  // The task is attached to the content widget, not to this object, since the content's visibility
  // drives it.
  task_ = attachTask(content, store_, ImportProcessorFeature::Action{ImportProcessorFeature::task{}});
  hosts_->alert =
      makeAlertHost(store_, &ImportProcessorFeature::State::alert, &ImportProcessorFeature::alert::action, content);
}

// Must stay in this file, where Hosts is a complete type that unique_ptr can delete.
ImportProcessorViewModifier::~ImportProcessorViewModifier() = default;

bool ImportProcessorViewModifier::isRunning() const { return task_->isRunning(); }

QWidget* ImportProcessorViewModifier::alert() const { return hosts_->alert->widget(); }

}  // namespace pelora
