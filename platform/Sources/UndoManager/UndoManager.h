// The undo manager of one window: groups of undo actions, each group one
// step of Undo or Redo with an action name.
//
//   manager->beginUndoGrouping();
//   manager->setActionName("Rename Look");
//   manager->registerUndo(target, [] { renameBack(); });
//   manager->endUndoGrouping();
//   ...
//   manager->undo();   // runs the group's actions, newest first
//
// An action registered while undoing goes to the redo stack, one registered
// while redoing to the undo stack; any other registration empties the redo
// stack. A registration outside a group is a group of its own; groups opened
// inside a group fold into the outermost one.
//
// Thread safety: every operation takes one recursive lock. A registration
// files its step on the calling thread under that lock; it never waits for
// another thread's event loop. An open group and an undo or redo in progress
// hold the lock throughout, so the thread that undoes registers the redo,
// and another thread's registration meanwhile waits and becomes a new step
// after it. The change callback runs after the lock is released, on the
// thread that made the change. Hold managers by shared_ptr; observers keep
// weak_ptrs.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Concurrency/ObservationToken.h"

namespace pelora {

class UndoManager {
 public:
  UndoManager() = default;
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Opens a group (nested groups fold into the outer one). The calling
  // thread holds the manager until the matching endUndoGrouping.
  void beginUndoGrouping();
  void endUndoGrouping();
  int groupingLevel() const;

  // Names the group being built (or, outside a group, the next one).
  void setActionName(std::string name);

  // Files an undo action: `handler` runs when the step is undone (or
  // redone); `target` is kept alive as long as the action is.
  void registerUndo(std::shared_ptr<const void> target, std::function<void()> handler);

  bool canUndo() const;
  bool canRedo() const;
  std::string undoActionName() const;
  std::string redoActionName() const;
  // "Undo <name>" ("Undo" when the step has no name), and the same for Redo.
  std::string undoMenuItemTitle() const;
  std::string redoMenuItemTitle() const;

  // Runs the newest undo group's actions, newest first; what they register
  // becomes the redo step under the same name. An action that throws ends
  // the undo: the step is gone, what was registered so far stays, and the
  // exception passes on.
  void undo();
  void redo();
  bool isUndoing() const;
  bool isRedoing() const;

  // At most this many undo steps are kept, the oldest dropped first; 0 keeps
  // every step.
  void setLevelsOfUndo(std::size_t levels);
  std::size_t levelsOfUndo() const;

  void removeAllActions();
  // Takes every action filed for `target` off both stacks (and the group
  // being built); a step left without actions goes with them.
  void removeAllActions(const void* target);
  // The same unless another thread holds the manager (a group being built,
  // an undo in progress): then it does nothing and answers false.
  bool tryRemoveAllActions(const void* target);

  // Called after every change of the stacks (a step filed, undone, redone,
  // dropped).
  void setChangeCallback(std::function<void()> callback);

  // Calls `observer` after every change of any manager of the process (after
  // that manager's own callback, on the thread that made the change) until
  // the token ends: what menus showing "Undo <name>" follow. Once `cancel`
  // returns, the observer is not called again.
  static ObservationToken observeAllManagers(std::function<void(const UndoManager&)> observer);

 private:
  struct Action {
    std::shared_ptr<const void> target;
    std::function<void()> handler;
  };
  struct Group {
    std::string name;
    std::vector<Action> actions;
  };
  enum class Mode { normal, undoing, redoing };

  void file(Group group);  // lock held
  bool removeActionsLocked(const void* target);
  void replay(bool undoing);
  void notifyChange();

  mutable std::recursive_mutex mutex_;
  std::vector<Group> undoStack_;
  std::vector<Group> redoStack_;
  Group open_;
  int groupingLevel_ = 0;
  std::string pendingName_;
  Mode mode_ = Mode::normal;
  std::size_t levels_ = 0;
  std::function<void()> changeCallback_;
};

}  // namespace pelora
