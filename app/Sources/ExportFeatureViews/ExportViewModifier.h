// The export presentation of a project window's content: when the content
// appears it sends the export feature's `task` (the presets load, and a
// project without a current preset gets the first), cancelled when it
// disappears; and it keeps the rows of the export sessions in the content
// at opacity 0, laid out and shown but never seen or hit, so that each
// row's appearance starts its session and a failed session's alert shows
// over the window. The progress people see is the toolbar's.
#pragma once

#include <QObject>

#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Store.h"

class QWidget;

namespace pelora {

class ExportSessionsToolbarView;
class ViewTask;

class ExportViewModifier : public QObject {
 public:
  using View = StoreView<ExportFeature::State, ExportFeature::Action>;
  // Owned by `content`, which it serves.
  ExportViewModifier(View store, QWidget* content);

  ExportSessionsToolbarView* sessionsView() const { return sessions_; }
  ViewTask* task() const { return task_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  View store_;
  QWidget* content_;
  ExportSessionsToolbarView* sessions_ = nullptr;
  ViewTask* task_ = nullptr;
};

}  // namespace pelora
