// Everything the import subsystem shows over a project window's content,
// and how it learns that the content is on screen: a view task that sends
// `task` while the content is shown, the processor's task and alert, and,
// outermost, the dialog's open panel, sheets and alerts.
#pragma once

#include <QObject>

#include "FeatureStore/Store.h"
#include "ImportingFeature/ImportingFeature.h"

class QWidget;

namespace pelora {

class ImportDialogViewModifier;
class ImportProcessorViewModifier;
class ViewTask;

class ImportingViewModifier : public QObject {
 public:
  using View = StoreView<ImportingFeature::State, ImportingFeature::Action>;
  // Owned by `content`, over which everything shows; its work runs while
  // `content` is shown.
  ImportingViewModifier(View store, QWidget* content);

  // Whether the relay of the root's `task` still runs.
  bool isRunning() const;
  ImportProcessorViewModifier* processor() const { return processor_; }
  ImportDialogViewModifier* dialog() const { return dialog_; }

 private:
  View store_;
  ViewTask* task_;
  ImportProcessorViewModifier* processor_;
  ImportDialogViewModifier* dialog_;
};

}  // namespace pelora
