// The rows of a project window's export sessions. The export presentation
// keeps them in the window at opacity 0: a row's first appearance starts its
// session's run and a failed session shows its alert from its row, while
// the progress people see is the toolbar's.
#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "Coding/UUID.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QProgressBar;
class QToolButton;

namespace pelora {

using ExportSessionStore = StoreView<ExportSessionFeature::State, ExportSessionFeature::Action>;
using ExportSessionsStore = StoreView<ExportSessionsFeature::State, ExportSessionsFeature::Action>;

// One session: its progress (indeterminate while none) and a cancel button.
class ExportSessionView : public QWidget {
 public:
  ExportSessionView(ExportSessionStore store, UUID id, QWidget* parent = nullptr);
  ~ExportSessionView() override;

  const UUID& id() const { return id_; }
  QProgressBar* progressBar() const { return progress_; }
  QToolButton* cancelButton() const { return cancel_; }
  // The failure alert while it shows.
  QWidget* alert() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  using AlertHost = PresentationHost<ExportSessionFeature::State, ExportSessionFeature::Action,
                                     AlertState<ExportSessionFeature::AlertAction>, ExportSessionFeature::alert,
                                     ExportSessionFeature::AlertAction>;
  ExportSessionStore store_;
  UUID id_;
  WidgetBindings bindings_;
  QProgressBar* progress_ = nullptr;
  QToolButton* cancel_ = nullptr;
  std::unique_ptr<AlertHost> alertHost_;
};

class ExportSessionsToolbarView : public QWidget {
 public:
  explicit ExportSessionsToolbarView(ExportSessionsStore store, QWidget* parent = nullptr);
  const std::vector<ExportSessionView*>& rows() const { return rows_; }

 private:
  void rebuild(const std::vector<UUID>& ids);

  ExportSessionsStore store_;
  WidgetBindings bindings_;
  std::vector<ExportSessionView*> rows_;
};

}  // namespace pelora
