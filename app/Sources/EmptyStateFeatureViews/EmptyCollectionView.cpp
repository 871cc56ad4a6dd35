/*
 * Fills an empty photo grid with either the import entry or a request view that explains why
 * nothing is shown. The observed project count and the inputs from setInputs are stored in
 * members, and both paths end in refresh(), which picks the content and rebuilds the stack only
 * when the result would look different. At most one of the two child views exists at a time.
 */
#include "EmptyStateFeatureViews/EmptyCollectionView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "EmptyStateFeatureViews/EmptyRequestViews.h"
#include "EmptyStateFeatureViews/EmptyStateStyles.h"
#include "EmptyStateFeatureViews/ImportingView.h"

namespace pelora {

// The import entry wins over an active filter: a count of 0 on All Photos gives importEntry with
// or without one. A count of 5 there gives nothingMatches with a filter and noContent without, as
// does a count of 0 on another sidebar item.
EmptyCollectionView::Content EmptyCollectionView::content(std::int64_t projectItemsCount,
                                                           const SidebarItemID& sidebarItemId,
                                                           bool isAnyFilterActive) {
  if (projectItemsCount == 0 && sidebarItemId == SidebarItemID::allPhotos()) return Content::importEntry;
  return isAnyFilterActive ? Content::nothingMatches : Content::noContent;
}

EmptyCollectionView::EmptyCollectionView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("emptyCollection");
  stack_ = new QWidget;
  stack_->setObjectName("emptyCollectionStack");
  auto* stackLayout = new QVBoxLayout(stack_);
  stackLayout->setContentsMargins(0, 0, 0, 0);
  stackLayout->setSpacing(20);
  applyEmptyViewForeground(stack_);
  background_ = new EmptyViewBackground(stack_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(background_);
  bindings_.observe(store_, this, [](const EmptyStateFeature::State& s) { return s.projectItemsCount.get(); },
                    [](EmptyCollectionView* view, std::int64_t count) {
                      view->projectItemsCount_ = count;
                      view->refresh();
                    });
  // Builds the first content if registering the observer has not already done so.
  if (!built_) refresh();
}

// Both inputs are stored before the single refresh, so no mix of old and new values is shown.
void EmptyCollectionView::setInputs(const SidebarItemID& sidebarItemId, bool isAnyFilterActive) {
  sidebarItemId_ = sidebarItemId;
  isAnyFilterActive_ = isAnyFilterActive;
  refresh();
}

QString EmptyCollectionView::title() const { return request_ ? request_->shown().title : QString(); }
QString EmptyCollectionView::message() const {
  return request_ ? request_->shown().message.value_or(QString()) : QString();
}

void EmptyCollectionView::refresh() {
  const Content next = content(projectItemsCount_, sidebarItemId_, isAnyFilterActive_);
  const auto texts = next == Content::nothingMatches ? EmptyRequestView::filterPlaceholder()
                                                     : EmptyRequestView::texts(sidebarItemId_);
  // shown_ starts as importEntry, so without built_ the first refresh of an empty project would
  // return with nothing built. Equal content is enough for the import entry, but a request view
  // must also match in its texts: moving between two empty sidebar items keeps noContent while the
  // wording may change.
  if (built_ && next == shown_ && (next == Content::importEntry || (request_ && request_->shown() == texts))) return;
  built_ = true;
  shown_ = next;
  auto* layout = static_cast<QVBoxLayout*>(stack_->layout());
  // Deleting a widget also takes it out of its layout, and deleting null does nothing, so neither
  // needs a check. The pointers are cleared because the accessors hand them out and title() and
  // message() test request_.
  delete importing_;
  importing_ = nullptr;
  delete request_;
  request_ = nullptr;
  if (next == Content::importEntry) {
    importing_ = new ImportingView(store_, stack_);
    layout->addWidget(importing_, 0, Qt::AlignCenter);
  } else {
    request_ = new EmptyRequestView(sidebarItemId_, next == Content::nothingMatches, stack_);
    layout->addWidget(request_, 0, Qt::AlignCenter);
  }
}

}  // namespace pelora
