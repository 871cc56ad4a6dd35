#include "ImportingFeatureViews/ImportingViewModifier.h"

#include <QWidget>

#include "FeatureStoreQt/ViewTask.h"
#include "ImportingFeatureViews/ImportDialogViewModifier.h"
#include "ImportingFeatureViews/ImportProcessorViewModifier.h"

namespace pelora {

using F = ImportingFeature;

ImportingViewModifier::ImportingViewModifier(View store, QWidget* content) : QObject(content), store_(std::move(store)) {
  setObjectName("ImportingViewModifier");
  task_ = attachTask(content, store_, F::Action{F::task{}});
  processor_ = new ImportProcessorViewModifier(store_.scope(&F::State::processor, &F::processor::action), content);
  dialog_ = new ImportDialogViewModifier(store_.scope(&F::State::dialog, &F::dialog::action), content);
}

bool ImportingViewModifier::isRunning() const { return task_->isRunning(); }

}  // namespace pelora
