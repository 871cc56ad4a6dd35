/*
 * Assembles the side panel: each child view gets a store narrowed to its own part of the panel's
 * state, with its actions wrapped in the matching case. The child views are built first, then
 * placed in the columns, and the root's task is attached last.
 */
#include "DetailEditorFeature/DetailEditorView.h"

#include "DetailEditorFeature/EditListFeature.h"
#include "DetailEditorFeature/EditListView.h"
#include "DetailEditorFeature/LooksListView.h"
#include "DetailEditorFeature/ScopesHeaderView.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/IndirectScope.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

using DetailEditor = DetailEditorFeature;

QWidget* makeLooksListColumn(const DetailEditorStore& store) {
  return new LooksListView(store.scope(&DetailEditor::State::looksList, &DetailEditor::looksList::action));
}

std::pair<QWidget*, QWidget*> makeEditListColumn(const DetailEditorStore& store) {
  return {new ScopesHeaderView(store.scope(&DetailEditor::State::scopesHeader, &DetailEditor::scopesHeader::action)),
          new EditListView(scopeIndirect(store, &DetailEditor::State::editList, &DetailEditor::editList::action))};
}

// The store is copied into both arguments, not moved: their evaluation order is unspecified, so a
// move could empty it before makeEditListColumn reads it.
DetailEditorView::DetailEditorView(DetailEditorStore store, QWidget* parent)
    : DetailEditorView(store, makeEditListColumn(store), parent) {}

// The base is initialized before store_, so its arguments read the parameter before the move
// empties it.
DetailEditorView::DetailEditorView(DetailEditorStore store, std::pair<QWidget*, QWidget*> editListColumn,
                                   QWidget* parent)
    : DetailEditorColumnsView({makeLooksListColumn(store), editListColumn.first, editListColumn.second},
                              store.state().sidebarWidth, store.state().inspectorWidth,
                              dependency<ContinuousClockKey>(), parent),
      store_(std::move(store)) {
  setObjectName("DetailEditorView");
  task_ = attachTask(this, store_, DetailEditor::Action(DetailEditor::task{}));
}

}  // namespace pelora
