/*
 * Steps travel from open_ through file() to undoStack_ or redoStack_, and replay() takes them back
 * off, with mode_ deciding which stack a finished step joins. While actions are being replayed the
 * manager acts as if a group were open, so the opposite step is built by the same path as an
 * ordinary group. Methods that change the stacks do so under the recursive mutex_ and call
 * notifyChange() once their own lock scope has closed. Each beginUndoGrouping() needs an
 * endUndoGrouping() on the same thread, because the lock stays held between them.
 */
#include "UndoManager/UndoManager.h"

#include <cstdint>
#include <exception>
#include <map>
#include <vector>
#include <utility>

namespace pelora {

void UndoManager::beginUndoGrouping() {
  mutex_.lock();  // held until the matching endUndoGrouping
  // Only the outermost call starts a fresh group and uses up the pending name; a nested call just
  // raises the level, so actions already collected stay.
  if (groupingLevel_++ == 0) open_ = Group{std::exchange(pendingName_, {}), {}};
}

void UndoManager::endUndoGrouping() {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    if (groupingLevel_ == 0) return;  // unbalanced: nothing of ours is held
    // A group that collected nothing is not filed, so it neither clears the redo stack nor
    // notifies.
    if (--groupingLevel_ == 0 && !open_.actions.empty()) {
      file(std::exchange(open_, {}));
      changed = true;
    }
    // The guard above still holds its own level of the recursive lock, so other threads get in
    // only when this scope closes.
    mutex_.unlock();  // the lock taken by beginUndoGrouping
  }
  if (changed) notifyChange();
}

int UndoManager::groupingLevel() const {
  std::lock_guard lock(mutex_);
  return groupingLevel_;
}

void UndoManager::setActionName(std::string name) {
  std::lock_guard lock(mutex_);
  if (groupingLevel_ > 0) {
    open_.name = std::move(name);
  } else {
    pendingName_ = std::move(name);
  }
}

void UndoManager::registerUndo(std::shared_ptr<const void> target, std::function<void()> handler) {
  {
    std::lock_guard lock(mutex_);
    Action action{std::move(target), std::move(handler)};
    if (groupingLevel_ > 0) {
      // No notification here: the group counts as one change, reported when it is filed.
      open_.actions.push_back(std::move(action));
      return;
    }
    Group group{std::exchange(pendingName_, {}), {}};
    group.actions.push_back(std::move(action));
    file(std::move(group));
  }
  notifyChange();
}

void UndoManager::file(Group group) {
  switch (mode_) {
    case Mode::undoing:
      redoStack_.push_back(std::move(group));
      // Returns before the trimming below, since undoing adds nothing to the undo stack.
      return;
    case Mode::redoing:
      // Redoing keeps the remaining redo steps, so several redos can follow one another.
      undoStack_.push_back(std::move(group));
      break;
    case Mode::normal:
      undoStack_.push_back(std::move(group));
      redoStack_.clear();
      break;
  }
  if (levels_ > 0 && undoStack_.size() > levels_) {
    // The oldest steps are at the front: with 4 steps and a limit of 3, the first one is erased.
    undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<std::ptrdiff_t>(undoStack_.size() - levels_));
  }
}

bool UndoManager::canUndo() const {
  std::lock_guard lock(mutex_);
  // Actions in a group still open do not count until the group is filed.
  return !undoStack_.empty();
}

bool UndoManager::canRedo() const {
  std::lock_guard lock(mutex_);
  return !redoStack_.empty();
}

std::string UndoManager::undoActionName() const {
  std::lock_guard lock(mutex_);
  return undoStack_.empty() ? std::string() : undoStack_.back().name;
}

std::string UndoManager::redoActionName() const {
  std::lock_guard lock(mutex_);
  return redoStack_.empty() ? std::string() : redoStack_.back().name;
}

std::string UndoManager::undoMenuItemTitle() const {
  auto name = undoActionName();
  return name.empty() ? "Undo" : "Undo " + name;
}

std::string UndoManager::redoMenuItemTitle() const {
  auto name = redoActionName();
  return name.empty() ? "Redo" : "Redo " + name;
}

void UndoManager::undo() { replay(true); }
void UndoManager::redo() { replay(false); }

void UndoManager::replay(bool undoing) {
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    auto& stack = undoing ? undoStack_ : redoStack_;
    // Also stops an action, or code inside an open group, from starting another undo or redo on
    // the thread that already holds the lock.
    if (stack.empty() || groupingLevel_ > 0 || mode_ != Mode::normal) return;
    // Moved out of the stack first, so a handler that clears the stacks cannot disturb the loop
    // below.
    Group group = std::move(stack.back());
    stack.pop_back();
    // What the actions register forms the opposite step, under this name.
    mode_ = undoing ? Mode::undoing : Mode::redoing;
    // Makes registerUndo collect into open_ instead of filing one step per action.
    groupingLevel_ = 1;
    open_ = Group{group.name, {}};
    try {
      // Actions registered as A, B, C run as C, B, A; if each registers its inverse, the opposite
      // step holds them in that order and replays them as A, B, C.
      for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action) action->handler();
    } catch (...) {
      // Kept until the state is reset and the change announced, then rethrown.
      failure = std::current_exception();
    }
    groupingLevel_ = 0;
    // Must precede the reset of mode_, which file() reads to choose the stack.
    if (!open_.actions.empty()) file(std::exchange(open_, {}));
    open_ = {};
    mode_ = Mode::normal;
  }
  notifyChange();
  if (failure) std::rethrow_exception(failure);
}

bool UndoManager::isUndoing() const {
  std::lock_guard lock(mutex_);
  return mode_ == Mode::undoing;
}

bool UndoManager::isRedoing() const {
  std::lock_guard lock(mutex_);
  return mode_ == Mode::redoing;
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
  {
    std::lock_guard lock(mutex_);
    levels_ = levels;
    if (levels_ == 0 || undoStack_.size() <= levels_) return;
    undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<std::ptrdiff_t>(undoStack_.size() - levels_));
  }
  notifyChange();
}

std::size_t UndoManager::levelsOfUndo() const {
  std::lock_guard lock(mutex_);
  return levels_;
}

void UndoManager::removeAllActions() {
  {
    std::lock_guard lock(mutex_);
    undoStack_.clear();
    redoStack_.clear();
  }
  notifyChange();
}

bool UndoManager::removeActionsLocked(const void* target) {
  bool changed = false;
  auto removeFrom = [&](std::vector<Action>& actions) {
    const auto before = actions.size();
    // Matches by address alone.
    std::erase_if(actions, [&](const Action& action) { return action.target.get() == target; });
    changed = changed || actions.size() != before;
  };
  for (auto* stack : {&undoStack_, &redoStack_}) {
    for (auto& group : *stack) removeFrom(group.actions);
    std::erase_if(*stack, [](const Group& group) { return group.actions.empty(); });
  }
  removeFrom(open_.actions);
  return changed;
}

void UndoManager::removeAllActions(const void* target) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    changed = removeActionsLocked(target);
  }
  if (changed) notifyChange();
}

bool UndoManager::tryRemoveAllActions(const void* target) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  // The lock is recursive, so this fails only for other threads; true means the removal ran, even
  // if nothing matched.
  if (!lock.owns_lock()) return false;
  const bool changed = removeActionsLocked(target);
  lock.unlock();
  if (changed) notifyChange();
  return true;
}

void UndoManager::setChangeCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  changeCallback_ = std::move(callback);
}

namespace {

// The observers of every manager. Each is called under its own entry's lock,
// so that ending an observation waits for a call in progress on another
// thread and none starts after it.
struct AllManagersObserver {
  std::recursive_mutex mutex;
  std::function<void(const UndoManager&)> observer;
};
struct AllManagersObservers {
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<AllManagersObserver>> entries;
  std::uint64_t next = 0;
};
AllManagersObservers& allManagersObservers() {
  static auto* observers = new AllManagersObservers;  // never destroyed: may be reached during exit
  return *observers;
}

}  // namespace

ObservationToken UndoManager::observeAllManagers(std::function<void(const UndoManager&)> observer) {
  auto& observers = allManagersObservers();
  auto entry = std::make_shared<AllManagersObserver>();
  entry->observer = std::move(observer);
  std::uint64_t id = 0;
  {
    std::lock_guard lock(observers.mutex);
    id = observers.next++;
    observers.entries.emplace(id, entry);
  }
  return ObservationToken([id, entry] {
    auto& all = allManagersObservers();
    {
      std::lock_guard lock(all.mutex);
      all.entries.erase(id);
    }
    std::lock_guard lock(entry->mutex);
    entry->observer = nullptr;
  });
}

void UndoManager::notifyChange() {
  std::function<void()> callback;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the callback runs without this lock level and may itself replace the
    // callback.
    callback = changeCallback_;
  }
  if (callback) callback();
  std::vector<std::shared_ptr<AllManagersObserver>> observers;
  {
    auto& all = allManagersObservers();
    std::lock_guard lock(all.mutex);
    for (const auto& [id, entry] : all.entries) observers.push_back(entry);
  }
  for (const auto& entry : observers) {
    std::lock_guard lock(entry->mutex);
    // An observation may have ended after the list was copied, which leaves its observer empty.
    if (entry->observer) entry->observer(*this);
  }
}

}  // namespace pelora
