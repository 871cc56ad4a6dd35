/*
 * Splits the importing store between the processor's and the dialog's modifiers, and attaches the
 * feature's own task to the content.
 */
#include "ImportingFeatureViews/ImportingViewModifier.h"

#include <QWidget>

#include "FeatureStore/IndirectScope.h"
#include "FeatureStoreQt/ViewTask.h"
#include "ImportingFeatureViews/ImportDialogViewModifier.h"
#include "ImportingFeatureViews/ImportProcessorViewModifier.h"

namespace pelora {

ImportingViewModifier::ImportingViewModifier(View store, QWidget* content) : QObject(content), store_(std::move(store)) {
  setObjectName("ImportingViewModifier");
  task_ = attachTask(content, store_, ImportingFeature::Action{ImportingFeature::task{}});
  // Both child modifiers are parented to the content, not to this object.
  processor_ = new ImportProcessorViewModifier(
      store_.scope(&ImportingFeature::State::processor, &ImportingFeature::processor::action), content);
  // The dialog's state and action are boxed in Indirect, hence scopeIndirect where the processor
  // uses plain scope.
  dialog_ = new ImportDialogViewModifier(
      scopeIndirect(store_, &ImportingFeature::State::dialog, &ImportingFeature::dialog::action), content);
}

bool ImportingViewModifier::isRunning() const { return task_->isRunning(); }

}  // namespace pelora
