// Runs the import processor while a project window's content is on screen
// (its rows follow the database and the import engine runs), and shows its
// stop-confirmation alert over the content.
#pragma once

#include <memory>

#include <QObject>

#include "FeatureStore/Store.h"
#include "ImportingFeature/ImportProcessorFeature/ImportProcessorFeature.h"

class QWidget;

namespace pelora {

class ViewTask;

class ImportProcessorViewModifier : public QObject {
 public:
  using View = StoreView<ImportProcessorFeature::State, ImportProcessorFeature::Action>;
  // Owned by `content`: `task` is sent when it is shown, and its effects end
  // when it is hidden.
  ImportProcessorViewModifier(View store, QWidget* content);
  ~ImportProcessorViewModifier() override;

  // Whether the processor's work runs; the alert's message box while shown.
  bool isRunning() const;
  QWidget* alert() const;

 private:
  struct Hosts;
  View store_;
  ViewTask* task_;
  std::unique_ptr<Hosts> hosts_;
};

}  // namespace pelora
