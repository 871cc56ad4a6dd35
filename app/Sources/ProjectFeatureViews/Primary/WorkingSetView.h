// The container of the working set's browsing content: nothing while the
// first load runs; then the content, with the empty view beneath it in its
// place while the working set shows no photo. The content stays on screen
// at opacity 0 meanwhile, so it is not rebuilt when photos come back. Runs
// the working set's task while it is on screen.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectFeature/Primary/WorkingSetFeature.h"

namespace pelora {

class ViewTask;

class WorkingSetView : public QWidget {
 public:
  using Store = StoreView<WorkingSetFeature::State, WorkingSetFeature::Action>;

  // Takes ownership of `content` and `empty`.
  WorkingSetView(Store store, QWidget* content, QWidget* empty, QWidget* parent = nullptr);

  // The content ends this far above the bottom edge (a bar laid over the
  // bottom strip); the empty view still covers the whole area.
  void setContentBottomInset(int inset);

  QWidget* content() const { return content_; }
  QWidget* empty() const { return empty_; }
  ViewTask* task() const { return task_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChildren();
  void apply(bool isLoading, bool isEmpty);

  Store store_;
  QWidget* content_;
  QWidget* empty_;
  ViewTask* task_;
  int bottomInset_ = 0;
  WidgetBindings bindings_;
};

}  // namespace pelora
