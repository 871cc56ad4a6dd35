// The body of a tool editor: its groups in a tools stack, the whole of it
// disabled while the editor's chain is off. The header pieces of every
// editor are those of EditorHeaderViews.h: the switch over the chain, the
// reset button on `isModified`, the audition of the title over `value`.
#pragma once

#include <vector>

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "EditorPanelsFeature/Editors/EditorHeaderViews.h"
#include "FeatureStore/Store.h"

namespace pelora {

class ToolEditorBody : public QWidget {
 public:
  // `groups` go into a tools stack, in order.
  explicit ToolEditorBody(const std::vector<QWidget*>& groups, QWidget* parent = nullptr);
  QWidget* stack() const { return stack_; }

 protected:
  // Follows the chain: every row inside is disabled with it.
  void setChainEnabled(bool isEnabled);
  ObservationToken enabled_;

 private:
  QWidget* stack_;
};

// The body of editor F over the groups its own view lays out (none for an
// editor that shows no rows yet). An editor's own body derives from it and
// passes the groups of its file's tools view.
template <class F>
class ToolEditorView : public ToolEditorBody {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  explicit ToolEditorView(StoreView<State, Action> store, const std::vector<QWidget*>& groups = {},
                          QWidget* parent = nullptr);
};

// Out of the class, as the header pieces' constructors (EditorHeaderViews.h).
template <class F>
ToolEditorView<F>::ToolEditorView(StoreView<State, Action> store, const std::vector<QWidget*>& groups,
                                  QWidget* parent)
    : ToolEditorBody(groups, parent) {
  enabled_ = store.observe([](const State& s) { return s.isEnabled(); },
                           [this](bool isEnabled) { setChainEnabled(isEnabled); });
}

}  // namespace pelora
