// Hands a window's undo manager to its store: when the window's root widget
// is shown, and again whenever the window's manager changes while it is
// shown, the hook sends `set` with the manager (through `sendSet`); when the
// widget is hidden or destroyed it cancels what the last `set` started (the
// store's subscription to undo events).
//
//   auto* hook = new UndoManagerHook(root, [store](auto manager) {
//     return store.send(Action(undoManager{UndoManagingAction{UndoManagingAction::set{manager}}}));
//   });
//   hook->setUndoManager(windowUndoManager);
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "FeatureStore/Store.h"

class QWidget;

namespace pelora {

class UndoManager;

class UndoManagerHook : public QObject {
 public:
  using SendSet = std::function<StoreTask(std::shared_ptr<UndoManager>)>;

  // Owned by `root`.
  UndoManagerHook(QWidget* root, SendSet sendSet);
  ~UndoManagerHook() override;

  // The window's undo manager now; sent at once when it differs from the one
  // sent last and the widget is shown.
  void setUndoManager(std::shared_ptr<UndoManager> manager);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void send();
  void cancel();

  QWidget* root_;
  SendSet sendSet_;
  std::shared_ptr<UndoManager> manager_;
  bool sent_ = false;
  std::shared_ptr<UndoManager> sentManager_;
  StoreTask task_;
};

}  // namespace pelora
