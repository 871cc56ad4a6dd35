/*
 * Shows one of two stacked children according to the store: neither while loading, then the
 * content, or the empty view when the filtered list has no ids. The constructor binds both facts
 * to apply(), and resizes and inset changes meet in layoutChildren().
 */
#include "ProjectFeatureViews/Primary/WorkingSetView.h"

#include <utility>

#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

WorkingSetView::WorkingSetView(Store store, QWidget* content, QWidget* empty, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(content), empty_(empty) {
  setObjectName("workingSet");
  empty_->setParent(this);
  content_->setParent(this);
  content_->raise();  // drawn over the empty view, which it never covers while transparent
  task_ = attachTask(this, store_, WorkingSetFeature::Action{WorkingSetFeature::task{}});
  bindings_.observe(
      store_, this,
      [](const WorkingSetFeature::State& s) {
        // Both facts travel as one pair, so apply() gets them from the same state.
        return std::pair(s.isLoadingWorkingSet.get(),
                         s.items.read([](const WorkingSetRequest::Value& v) { return v.filteredIds->empty(); }));
      },
      [](WorkingSetView* view, const std::pair<bool, bool>& value) { view->apply(value.first, value.second); });
}

void WorkingSetView::apply(bool isLoading, bool isEmpty) {
  if (isLoading) {
    content_->hide();
    empty_->hide();
    return;
  }
  empty_->setVisible(isEmpty);
  setViewOpacity(content_, !isEmpty);
  content_->show();
}

void WorkingSetView::setContentBottomInset(int inset) {
  bottomInset_ = inset;
  layoutChildren();
}

void WorkingSetView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void WorkingSetView::layoutChildren() {
  empty_->setGeometry(rect());
  // Clamped at zero: a height of 40 with an inset of 60 gives 0, not -20.
  content_->setGeometry(0, 0, width(), std::max(0, height() - bottomInset_));
}

}  // namespace pelora
