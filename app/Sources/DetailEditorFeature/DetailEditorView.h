// The develop side panel of a photo: the two columns over the photo display
// on the store of the panel's root feature, the looks list on the left, the
// edit list under the scopes header on the right. While it is shown it runs
// the root's `task` (the observation of the photo); hiding or destroying it
// ends that. Like the columns, it takes only the clicks on what they occupy.
#pragma once

#include <utility>

#include "DetailEditorFeature/DetailEditorColumnsView.h"
#include "DetailEditorFeature/DetailEditorFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

class ViewTask;

using DetailEditorStore = StoreView<DetailEditorFeature::State, DetailEditorFeature::Action>;

// The looks column's content: the looks list on the store scoped to
// `looksList`.
QWidget* makeLooksListColumn(const DetailEditorStore& store);
// The edit-list column's header and content: the scopes header on the store
// scoped to `scopesHeader`, the edit list on the store scoped to `editList`.
std::pair<QWidget*, QWidget*> makeEditListColumn(const DetailEditorStore& store);

class DetailEditorView : public DetailEditorColumnsView {
 public:
  explicit DetailEditorView(DetailEditorStore store, QWidget* parent = nullptr);

  ViewTask* task() const { return task_; }

 private:
  DetailEditorView(DetailEditorStore store, std::pair<QWidget*, QWidget*> editListColumn, QWidget* parent);

  DetailEditorStore store_;
  ViewTask* task_;
};

}  // namespace pelora
