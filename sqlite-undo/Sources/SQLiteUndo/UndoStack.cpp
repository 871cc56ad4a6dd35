/*
 * Turns barriers into undo manager steps and passes events to subscribers, with closures stored in
 * an UndoStack over shared state. A live stack shares one UndoTarget, which holds the name lists,
 * the weak manager pointer and the step tokens, and one broadcaster. Registering files an action
 * that calls performUndo; that files performRedo before it runs the replay, and performRedo files
 * performUndo again, so a step can go back and forth for as long as its replays succeed. The
 * in-memory stack keeps the same lists but has no manager and runs no replay.
 */
#include "SQLiteUndo/UndoStack.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "UndoManager/UndoManager.h"

namespace pelora {

namespace {

const Logger& stackLog() {
  static const Logger logger("UndoStack", "SQLiteUndo");
  return logger;
}

constexpr const char* noManagerIssue =
    "No UndoManager set. Call setUndoManager(), or install the stack with installDefaultUndoStack(undoManager)";

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Gives each subscriber a stream of its own, filed under a random key so that its termination
// removes just that entry. It must be owned by a shared_ptr, because subscribe() calls
// weak_from_this().
class UndoEventBroadcaster : public std::enable_shared_from_this<UndoEventBroadcaster> {
 public:
  AsyncStream<UndoEvent> subscribe() {
    auto [stream, continuation] = AsyncStream<UndoEvent>::makeStream();
    auto key = UUID::random();
    {
      std::lock_guard lock(mutex_);
      subscribers_.emplace(key, continuation);
    }
    // The handler holds the broadcaster weakly, so a stream that outlives the stack neither keeps
    // it alive nor touches a destroyed map.
    continuation.onTermination([weak = weak_from_this(), key](AsyncStreamTermination) {
      if (auto self = weak.lock()) {
        std::lock_guard lock(self->mutex_);
        self->subscribers_.erase(key);
      }
    });
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(stream);
  }

  void emit(const UndoEvent& event) {
    std::vector<AsyncStream<UndoEvent>::Continuation> snapshot;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [key, continuation] : subscribers_) snapshot.push_back(continuation);
    }
    // Yields run on a snapshot after the lock is released: the termination handler takes the same
    // non-recursive mutex, and a subscriber may come or go meanwhile.
    for (const auto& continuation : snapshot) continuation.yield(event);
  }

 private:
  std::mutex mutex_;
  std::map<UUID, AsyncStream<UndoEvent>::Continuation> subscribers_;
};

// The state lists are kept oldest first.
UndoStackState newestFirst(UndoStackState state) {
  // The state came in by value, so the reversal leaves the stored lists oldest first: undo [A, B]
  // is reported as [B, A].
  std::reverse(state.undo.begin(), state.undo.end());
  std::reverse(state.redo.begin(), state.redo.end());
  return state;
}

void removeLast(std::vector<std::string>& names, const std::string& name) {
  // Names may repeat, so the search runs from the newest end. In [A, B, A], removing A finds index
  // 2; the base of the next reverse iterator is the forward iterator to that same element, so [A,
  // B] remains. An unknown name changes nothing.
  auto found = std::find(names.rbegin(), names.rend(), name);
  if (found != names.rend()) names.erase(std::next(found).base());
}

// Removes the last `name` from the undo list, else from the redo list.
void removeLastStep(UndoStackState& lists, const std::string& name) {
  if (std::find(lists.undo.begin(), lists.undo.end(), name) != lists.undo.end()) {
    removeLast(lists.undo, name);
  } else {
    removeLast(lists.redo, name);
  }
}

// The target of every registration with the undo manager.
struct UndoTarget : std::enable_shared_from_this<UndoTarget> {
  LockIsolated<UndoStackState> state;
  // Weak because the manager's actions own this target through `self`; a strong pointer back would
  // close a cycle and neither would be freed.
  LockIsolated<std::weak_ptr<UndoManager>> manager;
  // Each step's actions are filed under a token of its own, so that one step
  // can leave the manager's stacks by itself; the manager's actions own the
  // tokens, so one ends with the last action of its step.
  LockIsolated<std::map<UUID, std::weak_ptr<const UUID>>> tokens;

  // Answers the same token for as long as some action of the step holds it, so the undo and redo
  // actions of one barrier share a target and can be removed together.
  std::shared_ptr<const UUID> tokenOf(const UUID& id) {
    return tokens.withValue([&](auto& all) {
      if (auto found = all.find(id); found != all.end()) {
        if (auto token = found->second.lock()) return token;
      }
      // The map holds weak pointers only, so entries of ended steps stay behind until this sweep,
      // which runs when a new token is made.
      std::erase_if(all, [](const auto& entry) { return entry.second.expired(); });
      auto token = std::make_shared<const UUID>(id);
      all[id] = token;
      return token;
    });
  }

  // Takes the step off the manager's stacks; when another thread holds the
  // manager, off the calling thread: the caller may be the writer that an
  // undo in progress waits for.
  void forget(const UndoBarrier& barrier) {
    state.withValue([&](UndoStackState& lists) { removeLastStep(lists, barrier.name); });
    logState(LogLevel::info, "forget " + inQuotes(barrier.name));
    // The entry leaves the map while the returned pointer keeps the token alive for the removal
    // below. Null means that no action of the step is left, and then the manager is not asked.
    auto token = tokens.withValue([&](auto& all) -> std::shared_ptr<const UUID> {
      auto found = all.find(barrier.id);
      if (found == all.end()) return nullptr;
      auto kept = found->second.lock();
      all.erase(found);
      return kept;
    });
    auto current = token ? manager.value().lock() : nullptr;
    if (!current || current->tryRemoveAllActions(token.get())) return;
    // The task owns the token, so the address it passes as the target cannot be freed and reused
    // by another step before the removal runs. The manager is held weakly, so a waiting task does
    // not prolong its life.
    Task<void>::detached([weak = std::weak_ptr<UndoManager>(current), target = token.get(), token] {
      if (auto held = weak.lock()) held->removeAllActions(target);
    });
  }

  void logState(LogLevel level, const std::string& label) {
    stackLog().log(level, undoStateText(label, newestFirst(state.value())));
  }

  // Answers false, with nothing filed, when the manager is gone; registerBarrier then leaves the
  // name lists alone.
  bool registerUndoStep(const UndoBarrier& barrier, const UndoStack::Action& undo, const UndoStack::Action& redo) {
    auto current = manager.value().lock();
    if (!current) {
      reportIssue(noManagerIssue);
      logState(LogLevel::error, inQuotes(barrier.name) + " — undoManager is nil, registration dropped");
      return false;
    }
    stackLog().debug("Registering undo: %s", barrier.name.c_str());
    // The explicit group makes the barrier one named step; the begin and end calls must stay
    // paired around the registration.
    current->beginUndoGrouping();
    current->setActionName(barrier.name);
    // The action owns copies of the barrier and both closures, so it can run, and file its
    // opposite, long after the registering call returned.
    current->registerUndo(tokenOf(barrier.id), [self = shared_from_this(), barrier, undo, redo] {
      self->performUndo(barrier, undo, redo);
    });
    current->endUndoGrouping();
    return true;
  }

  // Files the redo step; answers its token (null without a manager).
  std::shared_ptr<const UUID> registerRedoStep(const UndoBarrier& barrier, const UndoStack::Action& undo,
                                               const UndoStack::Action& redo) {
    auto current = manager.value().lock();
    if (!current) {
      reportIssue(noManagerIssue);
      logState(LogLevel::error, "redo " + inQuotes(barrier.name) + " — undoManager is nil");
      return nullptr;
    }
    stackLog().debug("Registering redo: %s", barrier.name.c_str());
    auto token = tokenOf(barrier.id);
    // Called from performUndo while the manager is undoing, which is what puts this registration
    // on the redo side.
    current->registerUndo(token, [self = shared_from_this(), barrier, undo, redo] {
      self->performRedo(barrier, undo, redo);
    });
    return token;
  }

  // Moves the step's name from one list to the other; answers the lists before.
  UndoStackState move(const std::string& name, std::vector<std::string> UndoStackState::*from,
                      std::vector<std::string> UndoStackState::*to) {
    return state.withValue([&](UndoStackState& lists) {
      // The copy is taken under the same lock as the change, for withdraw() to put back. With undo
      // [A, B] and redo [], moving B gives undo [A] and redo [B] and answers the first pair.
      UndoStackState before = lists;
      removeLast(lists.*from, name);
      (lists.*to).push_back(name);
      return before;
    });
  }

  // Takes back the step just filed for a replay that failed at once, the
  // lists as they were; the manager is held by this thread, which is undoing
  // or redoing.
  void withdraw(const std::shared_ptr<const UUID>& token, UndoStackState before) {
    state.setValue(std::move(before));
    // A null token means that no step was filed, so only the lists are restored.
    if (auto current = token ? manager.value().lock() : nullptr) current->tryRemoveAllActions(token.get());
  }

  void performUndo(const UndoBarrier& barrier, const UndoStack::Action& undo, const UndoStack::Action& redo) {
    stackLog().debug("Performing undo: %s", barrier.name.c_str());
    // The redo goes first: a replay queued on the writer may fail before
    // this returns, and then takes it off again.
    UndoStackState before = move(barrier.name, &UndoStackState::undo, &UndoStackState::redo);
    auto token = registerRedoStep(barrier, undo, redo);
    try {
      undo();
    } catch (...) {
      // The exception ends here: it is logged and does not reach the undo manager that called the
      // action.
      stackLog().error("Undo failed for \"%s\": %s", barrier.name.c_str(),
                       describeError(std::current_exception()).c_str());
      withdraw(token, std::move(before));
      return;
    }
    logState(LogLevel::info, "undo " + inQuotes(barrier.name));
  }

  void performRedo(const UndoBarrier& barrier, const UndoStack::Action& undo, const UndoStack::Action& redo) {
    stackLog().debug("Performing redo: %s", barrier.name.c_str());
    UndoStackState before = move(barrier.name, &UndoStackState::redo, &UndoStackState::undo);
    std::shared_ptr<const UUID> token;
    // A missing manager is reported but does not stop the redo; the token then stays null.
    if (auto current = manager.value().lock()) {
      stackLog().debug("Registering undo: %s", barrier.name.c_str());
      token = tokenOf(barrier.id);
      // Inside the redo in progress: the manager files it as the undo step.
      current->registerUndo(token, [self = shared_from_this(), barrier, undo, redo] {
        self->performUndo(barrier, undo, redo);
      });
    } else {
      reportIssue(noManagerIssue);
      logState(LogLevel::error, "undo " + inQuotes(barrier.name) + " — undoManager is nil");
    }
    try {
      redo();
    } catch (...) {
      stackLog().error("Redo failed for \"%s\": %s", barrier.name.c_str(),
                       describeError(std::current_exception()).c_str());
      withdraw(token, std::move(before));
      return;
    }
    logState(LogLevel::info, "redo " + inQuotes(barrier.name));
  }
};

// Joins in the order given: [A, B] becomes "A, B", and no names become "(empty)".
std::string joinedNames(const std::vector<std::string>& names) {
  if (names.empty()) return "(empty)";
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

std::string undoStateText(std::string_view label, const UndoStackState& state) {
  return "SQLiteUndo state after " + std::string(label) + "\n  Undo: " + joinedNames(state.undo) +
         "\n  Redo: " + joinedNames(state.redo);
}

UndoStack UndoStack::live(std::shared_ptr<UndoManager> manager, bool queuesReplays) {
  // The closures below share this target and the broadcaster, so copies of the stack act on the
  // same lists, manager and subscribers.
  auto target = std::make_shared<UndoTarget>();
  target->manager.setValue(manager);
  auto broadcaster = std::make_shared<UndoEventBroadcaster>();
  UndoStack stack;
  stack.registerBarrier = [target](const UndoBarrier& barrier, Action undo, Action redo) {
    // The name is added only after the manager took the step; a refused one leaves both lists as
    // they were, redo names included.
    if (!target->registerUndoStep(barrier, undo, redo)) return false;
    target->state.withValue([&](UndoStackState& lists) {
      lists.undo.push_back(barrier.name);
      // A new step ends what could be redone: with undo [A] and redo [B], registering C gives undo
      // [A, C] and an empty redo.
      lists.redo.clear();
    });
    target->logState(LogLevel::info, "register " + inQuotes(barrier.name));
    return true;
  };
  stack.forgetBarrier = [target](const UndoBarrier& barrier) { target->forget(barrier); };
  stack.currentState = [target] { return newestFirst(target->state.value()); };
  stack.setUndoManager = [target](std::shared_ptr<UndoManager> manager) {
    bool conflict = target->manager.withValue([&](std::weak_ptr<UndoManager>& stored) {
      auto previous = stored.lock();
      // A conflict needs two different managers that are both alive. Setting the same one again,
      // passing null, or replacing one already released is none. The new pointer is stored in
      // every case, and the report waits until the lock is released.
      bool isConflict = previous && manager && previous != manager;
      stored = manager;
      return isConflict;
    });
    if (conflict) {
      reportIssue(
          "This UndoStack is being handed a second UndoManager while the first is\n"
          "still in use, so undo will only ever reach whichever window registered\n"
          "last. Give each window its own stack by calling installDefaultUndoStack()\n"
          "in the dependency overrides that build that window's store.");
    }
    if (manager) {
      stackLog().info("setUndoManager: set");
    } else {
      stackLog().error("setUndoManager: nil");
    }
  };
  stack.events = [broadcaster] { return broadcaster->subscribe(); };
  stack.emit = [broadcaster](UndoEvent event) { broadcaster->emit(event); };
  stack.queuesReplays = queuesReplays;
  return stack;
}

UndoStack UndoStack::inMemory() {
  auto state = std::make_shared<LockIsolated<UndoStackState>>();
  auto broadcaster = std::make_shared<UndoEventBroadcaster>();
  UndoStack stack;
  // Accepts every barrier and drops both actions, so callers see a successful registration and the
  // lists change as on a live stack.
  stack.registerBarrier = [state](const UndoBarrier& barrier, Action, Action) {
    state->withValue([&](UndoStackState& lists) {
      lists.undo.push_back(barrier.name);
      lists.redo.clear();
    });
    return true;
  };
  stack.forgetBarrier = [state](const UndoBarrier& barrier) {
    state->withValue([&](UndoStackState& lists) { removeLastStep(lists, barrier.name); });
  };
  stack.currentState = [state] { return newestFirst(state->value()); };
  stack.setUndoManager = [](std::shared_ptr<UndoManager>) {};
  stack.events = [broadcaster] { return broadcaster->subscribe(); };
  stack.emit = [broadcaster](UndoEvent event) { broadcaster->emit(event); };
  return stack;
}

void installDefaultUndoStack(DependencyValues& values, std::shared_ptr<UndoManager> manager, bool queuesReplays) {
  // Each call builds a new target and broadcaster, so stores set up by separate calls share
  // neither steps nor events.
  values.set<UndoStack>(UndoStack::live(std::move(manager), queuesReplays));
}

}  // namespace pelora
