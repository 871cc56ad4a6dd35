// What the slider, picker and toggle rows of the editor panels share: the
// control row they show, rebuilt when what it was built from changes, and
// the context menu over the whole row (`ControlActions`), made afresh each
// time it opens so it reads the control as it is.
#pragma once

#include <QWidget>
#include <functional>

#include "EditorControls/ControlBinding.h"
#include "EditorPanelsFeature/ControlActions.h"
#include "FeatureStore/Store.h"

class QVBoxLayout;

namespace pelora {

// What a row's context menu reads and sends.
struct ControlRowActions {
  // Reads the whole enabled chain; a write sends the feature's `isEnabledChanged`.
  ControlBinding<bool> isEnabled;
  std::function<bool()> isModified;
  std::function<void()> copy;
  std::function<void()> reset;
};

// The menu's actions of a control feature F over its store.
template <class F>
ControlRowActions controlRowActions(const StoreView<typename F::State, typename F::Action>& store) {
  using S = typename F::State;
  using A = typename F::Action;
  return {
      ControlBinding<bool>::store(
          store, [](const S& s) { return s.isEnabled(); },
          [](bool isEnabled) { return A(typename F::isEnabledChanged{isEnabled}); }),
      [store] { return store.state().isModified(); },
      [store] { store.send(typename F::copyButtonTapped{}); },
      [store] { store.send(typename F::resetButtonTapped{}); },
  };
}

class ControlRowView : public QWidget {
 public:
  // The context menu as the row reads now; the caller owns it.
  ControlActions* makeContextMenu(QWidget* parent = nullptr) const;
  QWidget* row() const { return row_; }

 protected:
  ControlRowView(ControlRowActions actions, QWidget* parent);

  // Shows `row` in place of the current one. The old row is hidden at once
  // and deleted once the event that replaced it has returned, as that event
  // may be its own.
  void setRow(QWidget* row);
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ControlRowActions actions_;
  QVBoxLayout* layout_;
  QWidget* row_ = nullptr;
};

}  // namespace pelora
